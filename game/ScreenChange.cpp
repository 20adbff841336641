#include "game/ScreenChange.h"

#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "game/SceneUtils.h"

namespace Skyhop::ScreenChange {

void LoadSceneAfterTransition(const engine::Ref<SceneTransitionController>& transition,
                              const engine::Ref<engine::Text>& loadingText, const std::string& sceneName,
                              engine::SceneObject* context) {
    if (!transition) {
        engine::Log::Error("No transition overlay to change the screen to '" + sceneName + "'", context);
        return;
    }
    engine::Ref<engine::SceneObject> from(context);
    transition->PlayAppearAnimation([transition, loadingText, sceneName, from] {
        if (!engine::SceneManager::HasScene(sceneName)) {
            // The builder and the download screens come later; until then the menu stays usable.
            engine::Log::Warning("The scene '" + sceneName + "' is not in this build yet; staying here",
                                 from.get());
            if (transition) transition->PlayDisappearAnimation();
            return;
        }
        if (loadingText) loadingText->sceneObject()->SetActive(true);
        SceneUtils::LoadScene(sceneName);
    });
}

}  // namespace Skyhop::ScreenChange
