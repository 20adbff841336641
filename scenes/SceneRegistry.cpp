#include "scenes/SceneRegistry.h"

#include "engine/core/Scene.h"
#include "scenes/ControlsGalleryScene.h"
#include "scenes/UiGalleryScene.h"

namespace Skyhop {

void RegisterAllScenes() {
    engine::SceneManager::RegisterScene("UiGallery", BuildUiGallery);
    engine::SceneManager::RegisterScene("ControlsGallery", BuildControlsGallery);
}

}  // namespace Skyhop
