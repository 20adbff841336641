#pragma once

#include <memory>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "game/LevelInfo.h"

namespace engine {
class Button;
class Image;
class Sprite;
class Text;
}  // namespace engine

namespace Skyhop {

// One level item of the list screens (an object template): the level's picture, "Level 12" and whether
// it is available (green) or locked (red). The whole item is a button; its screen adds the listener.
class LevelInfoPanel : public engine::Behaviour {
public:
    engine::Ref<engine::Button> Button;
    engine::Ref<engine::Text> TitleText;
    engine::Ref<engine::Text> AvailableStatusText;
    engine::Ref<engine::Image> LogoImage;
    // Beside the status: a check mark and the best time once the player has finished the level.
    engine::Ref<engine::Text> PassedText;
    // The level shown; set by Init.
    std::shared_ptr<ILevelInfo> LevelInfo;

    // Status colours: pure green for an unlocked level, pure red for a locked one.
    static constexpr engine::Color AvailableColor{0, 1, 0, 1};
    static constexpr engine::Color NotAvailableColor{1, 0, 0, 1};

    // Shows `level`: its picture, "{0} {1}" of the word "level" and its number, then its status.
    void Init(std::shared_ptr<ILevelInfo> level);
    // Sets the status text from the level's progress entry and the passed mark from its best time
    // (nothing when no level is set).
    void UpdateAvailableStatusText();
    // Removes every click listener of Button.
    void OnDestroy() override;

    // The status rule both the items and the community detail panel use: "available" in green when the
    // level is unlocked, "not_available" in red otherwise.
    static void SetAvailableStatus(engine::Text* text, const ILevelInfo& level);
    // The passed mark of a level: "✓ 0:12.40" once finished, empty before.
    static std::string PassedMark(const ILevelInfo& level);
    // Puts a level's picture into an image; without one the image turns see-through so the placeholder
    // drawn under it ("Blocks", a sibling) shows, and with one that placeholder is hidden.
    static void SetLogo(engine::Image* image, std::shared_ptr<engine::Sprite> sprite);
    // The localised text of `key`; empty (and logged) when the strings cannot be read.
    static std::string Localised(const std::string& key);
};

}  // namespace Skyhop
