#pragma once

#include <memory>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "game/LevelInfo.h"

namespace engine {
class Button;
class Image;
class Text;
}  // namespace engine

namespace Skyhop {

// The detail panel of the community levels screen: the level's preview, number, name, creator and
// status, with a play button. The screen wires both buttons.
class DetailCommunityLevelController : public engine::Behaviour {
public:
    engine::Ref<engine::Button> BackButton;
    engine::Ref<engine::Button> PlayButton;
    engine::Ref<engine::Text> TitleText;
    engine::Ref<engine::Text> LevelNameText;
    engine::Ref<engine::Text> CreatorNameText;
    engine::Ref<engine::Text> AvailableStatusText;
    engine::Ref<engine::Image> LogoImage;

    // Fills the panel with `level` and shows it.
    void Show(std::shared_ptr<ICommunityLevelInfo> level);
    // Sets the status text from the shown level's progress entry (nothing when none is shown).
    void UpdateAvailableStatusText();
    // Removes every click listener of BackButton and PlayButton.
    void OnDestroy() override;

private:
    std::shared_ptr<ICommunityLevelInfo> mCommunityLevel;
};

}  // namespace Skyhop
