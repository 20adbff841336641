#pragma once

#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Template.h"
#include "game/SceneTransitionController.h"
#include "packs/LevelsPackInfo.h"
#include "packs/LocalPackItem.h"

namespace engine {
class Button;
class ScrollRect;
class Text;
}  // namespace engine

namespace Skyhop {

// The built-in packs screen: one item per pack shipped with the game; choosing one hands its levels to
// the community levels screen and opens it.
class CommunityLevelsPacksController : public engine::Behaviour {
public:
    engine::Ref<engine::Button> BackButton;
    engine::Ref<Skyhop::SceneTransitionController> SceneTransitionController;
    engine::Ref<engine::Text> LoadingText;
    engine::Ref<engine::ScrollRect> ScrollRect;
    engine::Template<LocalPackItem> ItemTemplate;
    std::vector<LevelsPackInfo> Packs;

    // Wires BackButton to the main menu.
    void Awake() override;
    // Lists the packs, scrolls to the top and uncovers the screen.
    void Start() override;
    // Drops BackButton's listeners.
    void OnDestroy() override;

private:
    void OpenPack(const LevelsPackInfo& pack);
};

}  // namespace Skyhop
