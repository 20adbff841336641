#include "scenes/InitialScene.h"

#include "engine/render/MeshComponents.h"
#include "engine/render/SceneRenderer.h"
#include "engine/ui/Theme.h"
#include "game/InitialSceneController.h"

namespace Skyhop {

void BuildInitialScene(engine::Scene& scene) {
    // The menu opens covered by its overlay, so this frame shows the same colour and nothing flashes.
    engine::SceneObject* cameraObject = scene.CreateObject("Main Camera");
    cameraObject->tag = "MainCamera";
    auto* camera = cameraObject->AddComponent<engine::Camera>();
    camera->backgroundColor = engine::Theme::Get().colors.overlay;
    auto* look = cameraObject->AddComponent<engine::RenderSettings>();
    look->environment.sky = false;

    scene.CreateObject("InitialSceneController")->AddComponent<InitialSceneController>();
}

}  // namespace Skyhop
