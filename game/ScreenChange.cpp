/*
 * Builds the function that leaves a screen and gives it to the transition overlay to run once the
 * screen is covered. Both loading functions go through LeaveAfterTransition and differ in the load
 * step they pass. The scene variant checks the name inside that step, so an unknown scene has to
 * undo the loading text and the cover.
 */
#include "game/ScreenChange.h"

#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "game/SceneUtils.h"

namespace Skyhop::ScreenChange {

void LeaveAfterTransition(const engine::Ref<SceneTransitionController>& transition,
                          const engine::Ref<engine::Text>& loadingText, engine::SceneObject* context,
                          std::function<void()> load) {
    const engine::Ref<engine::SceneObject> from(context);
    // An empty Ref alone cannot tell a context that was never given from one that has been
    // destroyed. With a null context the load goes ahead.
    const bool hadContext = context != nullptr;
    auto leave = [loadingText, from, hadContext, load = std::move(load)] {
        if (hadContext && !from) return;
        if (loadingText) loadingText->sceneObject()->SetActive(true);
        load();
    };
    if (transition)
        transition->PlayAppearAnimation(std::move(leave));
    else
        leave();
}

void LoadSceneAfterTransition(const engine::Ref<SceneTransitionController>& transition,
                              const engine::Ref<engine::Text>& loadingText, const std::string& sceneName,
                              engine::SceneObject* context) {
    // The step may run frames later, so it keeps a Ref for the log instead of the raw pointer.
    const engine::Ref<engine::SceneObject> from(context);
    LeaveAfterTransition(transition, loadingText, context, [transition, loadingText, sceneName, from] {
        if (!engine::SceneManager::HasScene(sceneName)) {
            // The builder and the download screens come later; until then the screen stays usable.
            engine::Log::Warning("The scene '" + sceneName + "' is not in this build yet; staying here",
                                 from.get());
            if (loadingText) loadingText->sceneObject()->SetActive(false);
            if (transition) transition->PlayDisappearAnimation();
            return;
        }
        SceneUtils::LoadScene(sceneName);
    });
}

void LoadLevelAfterTransition(const engine::Ref<SceneTransitionController>& transition,
                              const engine::Ref<engine::Text>& loadingText, std::shared_ptr<ILevelInfo> level,
                              engine::SceneObject* context) {
    // The lambda owns a share of the level, which keeps it alive until the animation ends.
    LeaveAfterTransition(transition, loadingText, context,
                         [level = std::move(level)] { SceneUtils::LoadLevelScene(level); });
}

}  // namespace Skyhop::ScreenChange
