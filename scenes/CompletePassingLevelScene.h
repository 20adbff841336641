#pragma once

#include "engine/core/Scene.h"

namespace Skyhop {

// "CompletePassingLevelScene": the end of a series.
//   Canvas                       CompletePassingLevelSceneController; Background under everything
//   Canvas/SafeArea/Panel        TitleText ("all_levels_passed_title"), MessageText, ContinueButton,
//                                BuildYourLevelButton
//   Canvas/SceneTransition       the overlay; Canvas/LoadingText above it
void BuildCompletePassingLevelScene(engine::Scene& scene);

}  // namespace Skyhop
