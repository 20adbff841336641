/*
 * Builds a scrollable list with one item per entry of Packs and turns a click on an item into a
 * change to the community levels scene. Start fills the list and then plays the transition that
 * opens the screen. OpenPack hands the chosen levels and name over through static fields of
 * CommunityLevelsSceneController, because the next scene gets no reference to this object.
 */
#include "packs/CommunityLevelsPacksController.h"

#include "engine/core/Log.h"
#include "engine/ui/Button.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Text.h"
#include "game/BestTimes.h"
#include "game/CommunityLevelsSceneController.h"
#include "game/SceneUtils.h"
#include "game/ScreenChange.h"
#include "game/ScrollRectUtils.h"
#include "ui/ButtonExtentions.h"

namespace Skyhop {

void CommunityLevelsPacksController::Awake() {
    // The handler captures this Ref and tests it first, so a click does nothing once the Ref reads
    // as empty.
    const engine::Ref<CommunityLevelsPacksController> self(this);
    if (BackButton)
        BackButton->onClick.AddListener([self] {
            if (!self) return;
            ScreenChange::LoadSceneAfterTransition(self->SceneTransitionController, self->LoadingText,
                                                   SceneUtils::MainScene, self->sceneObject());
        });
}

void CommunityLevelsPacksController::Start() {
    if (!ScrollRect || !ScrollRect->content) {
        engine::Log::Error("CommunityLevelsPacksController: no scroll view for the packs", sceneObject());
    } else {
        engine::SceneObject* content = ScrollRect->content->sceneObject();
        // Clears whatever the content already holds before items are added. Counting down keeps
        // the remaining indexes valid even if a child leaves the list as it is destroyed.
        for (int i = content->childCount() - 1; i >= 0; --i)
            if (engine::SceneObject* child = content->GetChild(i); child && !child->IsDestroyed())
                engine::Object::Destroy(child);
        const engine::Ref<CommunityLevelsPacksController> self(this);
        for (std::size_t index = 0; index < Packs.size(); ++index) {
            LocalPackItem* item = ItemTemplate.Instantiate(content);
            if (!item) {
                engine::Log::Error("CommunityLevelsPacksController: the pack item template made nothing",
                                   sceneObject());
                // Later packs would use the same template, so the loop ends here; the scrolling
                // and the animation below still run.
                break;
            }
            if (item->TitleText) item->TitleText->SetText(Packs[index].Name);
            if (item->PassedText && Packs[index].Levels) {
                const auto& levels = Packs[index].Levels->Levels;
                item->PassedText->SetText(
                    BestTimes::PassedOfTotal(BestTimes::PassedCount(levels), int(levels.size())));
            }
            // Captures the index, not a reference to the element, and checks it against the size
            // at click time, so a change to Packs in between cannot leave the handler with a
            // dangling reference.
            if (item->Button)
                item->Button->onClick.AddListener([self, index] {
                    if (self && index < self->Packs.size()) self->OpenPack(self->Packs[index]);
                });
        }
    }
    ScrollRectUtils::ScrollToTop(ScrollRect.get());
    if (SceneTransitionController) SceneTransitionController->PlayDisappearAnimation();
}

void CommunityLevelsPacksController::OpenPack(const LevelsPackInfo& pack) {
    // The lambda may run after this call has returned, so it owns a share of the levels and a copy
    // of the name instead of using the pack reference.
    std::shared_ptr<LevelsList> levels = pack.Levels;
    auto enter = [levels, name = pack.Name] {
        // Both fields must be set before LoadScene, so that the new scene finds them.
        CommunityLevelsSceneController::currentLevels = levels;
        CommunityLevelsSceneController::currentPackName = name;
        SceneUtils::LoadScene(SceneUtils::CommunityLevelsScene);
    };
    ScreenChange::LeaveAfterTransition(SceneTransitionController, LoadingText, sceneObject(), enter);
}

void CommunityLevelsPacksController::OnDestroy() {
    ButtonExtentions::DisposeOnClick(BackButton);
}

}  // namespace Skyhop
