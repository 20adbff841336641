// Every scene joins the command's registry from the one list in AppScenes.
#include "app/AppScenes.h"
#include "services/ui/ShareToast.h"

namespace Skyhop::Cli {
namespace {
const bool registered = (RegisterAppScenes(), true);
// Ads, videos and the share toast draw with the UI in the app (tests keep the log presenter).
const bool serviceUi = (Skyhop::InstallServiceUi(), true);
}  // namespace
}  // namespace Skyhop::Cli
