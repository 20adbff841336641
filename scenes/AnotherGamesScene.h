#pragma once

#include "engine/core/Scene.h"
#include "engine/core/Template.h"
#include "services/anothergames/AnotherGameItem.h"

namespace Skyhop {

// "AnotherGamesScene": the makers' other games.
//   Canvas                       AnotherGamesSceneController (entries from Settings/another_games);
//                                Background under everything
//   Canvas/SafeArea              TitleText, BackButton, Games (the scroll view; its content holds the items)
//   Canvas/SceneTransition       the overlay; Canvas/LoadingText above it
void BuildAnotherGamesScene(engine::Scene& scene);

// One list row: a button named "AnotherGameItem" with LogoImage, GameNameText and a "Store" hint.
engine::Template<AnotherGameItem> AnotherGameItemTemplate();

}  // namespace Skyhop
