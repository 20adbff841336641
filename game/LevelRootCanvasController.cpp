/*
 * Clears the click listeners of the level canvas's buttons on destruction; each button is named by
 * hand, so one added to the class needs its own line here.
 */
#include "game/LevelRootCanvasController.h"

#include "ui/ButtonExtentions.h"

namespace Skyhop::Level {

void LevelRootCanvasController::OnDestroy() {
    ButtonExtentions::DisposeOnClick(NextLevelButton);
    ButtonExtentions::DisposeOnClick(ResumeButton);
    ButtonExtentions::DisposeOnClick(RateGameButton);
    ButtonExtentions::DisposeOnClick(RestartButton);
    ButtonExtentions::DisposeOnClick(ShareButton);
    ButtonExtentions::DisposeOnClick(MainMenuButton);
    ButtonExtentions::DisposeOnClick(PauseButton);
    ButtonExtentions::DisposeOnClick(CanNotPassLevelButton);
    ButtonExtentions::DisposeOnClick(SettingsButton);
}

}  // namespace Skyhop::Level
