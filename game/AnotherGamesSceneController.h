#pragma once

#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Template.h"
#include "engine/ui/Button.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Text.h"
#include "game/SceneTransitionController.h"
#include "services/anothergames/AnotherGameData.h"
#include "services/anothergames/AnotherGameItem.h"

namespace Skyhop {

// The other-games screen ("AnotherGamesScene"): the makers' other games, each opening its store page.
// The screen change goes through the transition overlay (game/), so the screen lives here while its entry
// and item classes sit with the services.
class AnotherGamesSceneController : public engine::Behaviour {
public:
    engine::Ref<engine::Button> BackButton;
    engine::Ref<engine::Text> LoadingText;
    engine::Ref<Skyhop::SceneTransitionController> SceneTransitionController;
    engine::Ref<engine::ScrollRect> ScrollRect;
    engine::Template<AnotherGameItem> ItemTemplate;
    // The entries, in the order they are listed.
    std::vector<AnotherGameData> Games;

    // BackButton covers the screen and loads "MainScene".
    void Awake() override;
    // Replaces the list's items with one per entry that has an Android package, scrolls to the top and
    // uncovers the screen.
    void Start() override;
    // Removes every click listener of BackButton.
    void OnDestroy() override;
};

}  // namespace Skyhop
