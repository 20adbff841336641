// The game's scenes join the command's registry the way the Demo scene does.
#include "scenes/SceneRegistry.h"
#include "services/ui/ShareToast.h"

namespace skyhop::cli {
namespace {
const bool registered = (Skyhop::RegisterAllScenes(), true);
// Ads, videos and the share toast draw with the UI in the app (tests keep the log presenter).
const bool serviceUi = (Skyhop::InstallServiceUi(), true);
}  // namespace
}  // namespace skyhop::cli
