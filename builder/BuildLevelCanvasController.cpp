/*
 * Drops the click listeners of eleven canvas buttons on destruction; BuildLevelContoller adds them
 * as lambdas holding its own pointer, so a button that lives longer must not keep calling them.
 */
#include "builder/BuildLevelCanvasController.h"

#include "ui/ButtonExtentions.h"

namespace Skyhop::BuildingGame {

void BuildLevelCanvasController::OnDestroy() {
    ButtonExtentions::DisposeOnClick(PauseButton);
    ButtonExtentions::DisposeOnClick(ResumeButton);
    ButtonExtentions::DisposeOnClick(ExitAndSaveButton);
    ButtonExtentions::DisposeOnClick(ExitButton);
    ButtonExtentions::DisposeOnClick(ToStartingPositionButton);
    ButtonExtentions::DisposeOnClick(ToggleGameModeButton);
    ButtonExtentions::DisposeOnClick(SetStartingPositionButton);
    ButtonExtentions::DisposeOnClick(HelpButton);
    ButtonExtentions::DisposeOnClick(SettingsButton);
    ButtonExtentions::DisposeOnClick(UndoButton);
    ButtonExtentions::DisposeOnClick(RedoButton);
}

}  // namespace Skyhop::BuildingGame
