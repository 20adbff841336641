#pragma once

#include <array>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "game/GroupsLevelsController.h"
#include "game/LevelsSceneController.h"
#include "game/SceneTransitionController.h"

namespace engine {
class Button;
class Text;
}  // namespace engine

namespace Skyhop {

// How the selection screen moves between its panels: a group button hides the chooser and shows that
// group's list; a list's back button returns to the chooser; the chooser's back button leaves for the
// main menu behind the transition overlay.
class Levels2018Navigation : public engine::Behaviour {
public:
    engine::Ref<GroupsLevelsController> Chooser;
    // One list per group, in group order; each list panel is the object of its controller.
    std::array<engine::Ref<LevelsSceneController>, GroupsLevelsController::GroupCount> Lists;
    // Each list's button back to the chooser.
    std::array<engine::Ref<engine::Button>, GroupsLevelsController::GroupCount> ListBackButtons;
    engine::Ref<Skyhop::SceneTransitionController> SceneTransitionController;
    engine::Ref<engine::Text> LoadingText;
    // On each group tile: how many of its levels the player has passed ("12 / 99 passed").
    std::array<engine::Ref<engine::Text>, GroupsLevelsController::GroupCount> GroupPassedTexts;

    // A level the next opening of the screen shows in its group's list instead of the chooser (a link to
    // it while it is still locked); read and cleared by that opening. Empty: the chooser.
    static std::string LevelToShow;

    // Shows group `index`'s list (0..7) and hides the chooser.
    void ShowList(int index);
    // Shows the chooser and hides every list.
    void ShowChooser();
    // The list shown (0..7), or -1 while the chooser is shown.
    int shownList() const { return _shown; }

    // Wires the group buttons, the lists' back buttons and the chooser's back button; fills the tiles'
    // passed counts.
    void Awake() override;
    // Uncovers the screen; opens LevelToShow's list pointed at it when one is asked for.
    void Start() override;
    // Drops the listeners of the lists' back buttons (the chooser drops its own).
    void OnDestroy() override;

private:
    int _shown = -1;
};

}  // namespace Skyhop
