// The game's scenes join the command's registry the way the Demo scene does.
#include "scenes/SceneRegistry.h"

namespace skyhop::cli {
namespace {
const bool registered = (Skyhop::RegisterAllScenes(), true);
}  // namespace
}  // namespace skyhop::cli
