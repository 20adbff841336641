/*
 * Switches one screen between a group chooser and a list per group by activating one panel's
 * object and deactivating the others. Awake wires the buttons and fills the tile counts, and Start
 * then takes the static LevelToShow, which can be set before this screen exists, and looks for the
 * list holding that level. Chooser, Lists, ListBackButtons and GroupPassedTexts share one group
 * order, so an index means the same group in each.
 */
#include "game/Levels2018Navigation.h"

#include <utility>

#include "engine/core/Log.h"
#include "engine/core/StaticReset.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "game/BestTimes.h"
#include "game/SceneUtils.h"
#include "game/ScreenChange.h"
#include "ui/ButtonExtentions.h"

namespace Skyhop {

void Levels2018Navigation::Awake() {
    // The screen uncovers once, at its Start; a list wakes only when its group is first opened.
    for (const engine::Ref<LevelsSceneController>& list : Lists)
        if (list) list->UncoverOnStart = false;
    // The counts come from the lists' level assets, not from items on the panels, so a tile is
    // right even though its list has not been opened yet.
    for (std::size_t i = 0; i < GroupPassedTexts.size(); ++i) {
        engine::Text* text = GroupPassedTexts[i].get();
        const LevelsSceneController* list = Lists[i].get();
        if (!text || !list || !list->Levels) continue;
        const auto& levels = list->Levels->Levels;
        text->SetText(BestTimes::PassedOfTotal(BestTimes::PassedCount(levels), int(levels.size())));
    }
    // The listeners hold this reference and test it before use, so a click that arrives after the
    // component is gone does nothing.
    const engine::Ref<Levels2018Navigation> self(this);
    if (Chooser) {
        const auto buttons = Chooser->GroupButtons();
        for (int i = 0; i < GroupsLevelsController::GroupCount; ++i)
            if (buttons[std::size_t(i)])
                buttons[std::size_t(i)]->onClick.AddListener([self, i] {
                    if (self) self->ShowList(i);
                });
        if (Chooser->BackButton)
            Chooser->BackButton->onClick.AddListener([self] {
                if (!self) return;
                ScreenChange::LoadSceneAfterTransition(self->SceneTransitionController, self->LoadingText,
                                                       SceneUtils::MainScene, self->sceneObject());
            });
    } else {
        engine::Log::Error("Levels2018Navigation: no group chooser", sceneObject());
    }
    for (const engine::Ref<engine::Button>& back : ListBackButtons)
        if (back)
            back->onClick.AddListener([self] {
                if (self) self->ShowChooser();
            });
}

std::string Levels2018Navigation::LevelToShow;

namespace {
// A static outlives the scene, so the hook clears it on a reset and a request nobody consumed does
// not carry over.
const engine::ResetHook resetHook("Levels2018Navigation.LevelToShow",
                                  [] { Levels2018Navigation::LevelToShow.clear(); });
}  // namespace

void Levels2018Navigation::Start() {
    if (SceneTransitionController) SceneTransitionController->PlayDisappearAnimation();
    // Taken and cleared in one step, before the search, so a level found in no list is not asked
    // for again at the next opening.
    const std::string level = std::exchange(LevelToShow, std::string());
    if (level.empty()) return;
    for (int i = 0; i < GroupsLevelsController::GroupCount; ++i) {
        LevelsSceneController* list = Lists[std::size_t(i)].get();
        if (!list || !list->Levels) continue;
        for (const auto& listed : list->Levels->Levels)
            if (listed && listed->id() == level) {
                // Must be set before ShowList activates the panel, because the list reads
                // PointAtLevel once, in its own Start.
                list->PointAtLevel = level;
                ShowList(i);
                return;
            }
    }
    engine::Log::Warning("Levels2018Navigation: level " + level + " is in no group's list", sceneObject());
}

void Levels2018Navigation::ShowList(int index) {
    // A bad index or a group without a list returns before anything is hidden, so the current
    // panel stays up instead of an empty screen.
    if (index < 0 || index >= GroupsLevelsController::GroupCount || !Lists[std::size_t(index)]) return;
    if (Chooser) Chooser->sceneObject()->SetActive(false);
    for (int i = 0; i < GroupsLevelsController::GroupCount; ++i)
        if (Lists[std::size_t(i)]) Lists[std::size_t(i)]->sceneObject()->SetActive(i == index);
    _shown = index;
}

void Levels2018Navigation::ShowChooser() {
    for (const engine::Ref<LevelsSceneController>& list : Lists)
        if (list) list->sceneObject()->SetActive(false);
    if (Chooser) Chooser->sceneObject()->SetActive(true);
    _shown = -1;
}

void Levels2018Navigation::OnDestroy() {
    for (const engine::Ref<engine::Button>& back : ListBackButtons) ButtonExtentions::DisposeOnClick(back);
}

}  // namespace Skyhop
