/*
 * Fills a scrolling list from the configured entries and ties its buttons to a scene change or to
 * the store bridge. The back button works from Awake on, while the rows are made in Start. Unset
 * widgets are skipped, and a missing list or item template is only logged, so Start still goes on
 * to uncover the screen.
 */
#include "game/AnotherGamesSceneController.h"

#include <string>

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "game/SceneUtils.h"
#include "game/ScreenChange.h"
#include "game/ScrollRectUtils.h"
#include "services/bridge/AndroidUtils.h"
#include "services/bridge/NativeBridge.h"
#include "ui/ButtonExtentions.h"

namespace Skyhop {

void AnotherGamesSceneController::Awake() {
    // The listener captures this, so it must be gone before the controller is; OnDestroy sees to
    // that. The overlay and the loading text are read at the press, not here.
    if (BackButton)
        BackButton->onClick.AddListener([this] {
            ScreenChange::LoadSceneAfterTransition(SceneTransitionController, LoadingText,
                                                   SceneUtils::MainScene, sceneObject());
        });
}

void AnotherGamesSceneController::Start() {
    engine::RectTransform* content = ScrollRect ? ScrollRect->content.get() : nullptr;
    if (!content) {
        engine::Log::Error("AnotherGamesSceneController: no list to fill", sceneObject());
    } else {
        engine::SceneObject* list = content->sceneObject();
        // Goes from the last child down, so the indexes still to be visited stay right even if a
        // child leaves the list at once.
        for (int i = list->childCount() - 1; i >= 0; --i) engine::Object::Destroy(list->GetChild(i));
        for (const AnotherGameData& game : Games) {
            // The package is what the store page is opened by, so an entry without one gets no
            // row.
            if (game.AndroidPackage.empty()) continue;
            AnotherGameItem* item = ItemTemplate.Instantiate(list);
            if (!item) {
                engine::Log::Error("AnotherGamesSceneController: no item template", sceneObject());
                // The same template serves all entries, so one failure ends the loop with a single
                // log line.
                break;
            }
            if (item->LogoImage) item->LogoImage->sprite = game.GameLogo;
            if (item->GameNameText) item->GameNameText->SetText(game.GameName);
            if (item->Button) {
                // The listener holds its own copy of the package and a Ref to the row, and so
                // depends on neither the loop variable nor the controller.
                engine::Ref<engine::SceneObject> owner(item->sceneObject());
                item->Button->onClick.AddListener([package = game.AndroidPackage, owner] {
                    // A missing plug-in raises in the bridge; one press must not take the frame with it.
                    try {
                        AndroidUtils::OpenInGooglePlay(package);
                    } catch (const NativeBridgeError& e) {
                        engine::Log::Error("Could not open the store page of " + package + ": " + e.what(),
                                           owner.get());
                    }
                });
            }
        }
    }
    // Comes after the rows are made, so that the scroll applies to the new content.
    ScrollRectUtils::ScrollToTop(ScrollRect.get());
    if (SceneTransitionController) SceneTransitionController->PlayDisappearAnimation();
}

void AnotherGamesSceneController::OnDestroy() {
    ButtonExtentions::DisposeOnClick(BackButton);
}

}  // namespace Skyhop
