#pragma once

#include "engine/core/Scene.h"
#include "engine/core/Template.h"

namespace Skyhop {
namespace BuildingGame {
class MyLevelItem;
}

// Builds "BuildingGameMyLevelsScene": the header (back, title, help), the list of the player's levels
// with their previews, the create button, the empty-list hint, the actions panel, the help panel, the
// upload form with its busy overlay, the terms of use, the alert template, the loading text and the
// transition overlay.
void BuildBuildingGameMyLevelsScene(engine::Scene& scene);

// The list entry: the preview image on the item's own button, the title on a strip along the bottom and
// the "sent for review" mark at the top.
engine::Template<BuildingGame::MyLevelItem> MyLevelItemTemplate();

}  // namespace Skyhop
