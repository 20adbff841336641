/*
 * Fills one list item from a level and keeps its progress texts current. Init stores the level,
 * blanks the picture, asks for the real one and then sets the title and status, while
 * UpdateAvailableStatusText can run again alone when progress changes. The static helpers take
 * their widgets and level as arguments, so a screen without an item can use them too.
 */
#include "game/LevelInfoPanel.h"

#include <exception>
#include <optional>
#include <utility>

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/data/Format.h"
#include "engine/render/Sprite.h"
#include "engine/ui/Button.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Text.h"
#include "game/BestTimes.h"
#include "game/LevelsManagerUtils.h"
#include "game/StringsManager.h"
#include "ui/ButtonExtentions.h"

namespace Skyhop {

std::string LevelInfoPanel::Localised(const std::string& key) {
    try {
        return StringsManager::Instance().GetString(key);
    } catch (const std::exception& e) {
        // A broken strings file must not take the list screens down with it.
        engine::Log::Error(std::string("Strings could not be read: ") + e.what());
        return {};
    }
}

void LevelInfoPanel::SetAvailableStatus(engine::Text* text, const ILevelInfo& level) {
    if (!text) return;
    const bool available = LevelsManagerUtils::HasAvailable(level);
    text->SetText(Localised(available ? "available" : "not_available"));
    text->color = available ? AvailableColor : NotAvailableColor;
}

// The stored best time is the sign of a finished level: 12.4 seconds gives the check mark and that
// time, and no entry gives an empty string, which hides the text in UpdateAvailableStatusText.
std::string LevelInfoPanel::PassedMark(const ILevelInfo& level) {
    const std::optional<float> best = BestTimes::Get(level.id());
    return best ? "\u2713 " + BestTimes::Format(*best) : std::string();
}

void LevelInfoPanel::SetLogo(engine::Image* image, std::shared_ptr<engine::Sprite> sprite) {
    if (!image) return;
    // Read before the move below, which leaves the parameter empty.
    const bool shown = sprite != nullptr;
    image->sprite = std::move(sprite);
    image->color = shown ? engine::Color::white() : engine::Color(1, 1, 1, 0);
    // The drawn stand-in under the picture would show around a preview that keeps its aspect.
    if (engine::SceneObject* frame = image->sceneObject()->parent())
        if (engine::SceneObject* blocks = frame->Find("Blocks")) blocks->SetActive(!shown);
}

void LevelInfoPanel::Init(std::shared_ptr<ILevelInfo> level) {
    LevelInfo = std::move(level);
    // LevelInfo is already null here, so later status updates do nothing, and the widgets keep
    // what they showed before.
    if (!LevelInfo) {
        engine::Log::Error("LevelInfoPanel: Init without a level", sceneObject());
        return;
    }
    // The drawn stand-in shows while the picture is on its way.
    SetLogo(LogoImage.get(), nullptr);
    // The picture may arrive after this item is gone or has been given another level. The Ref
    // covers the first case and the captured level the second, so a late picture never lands on
    // the wrong item.
    const engine::Ref<LevelInfoPanel> self(this);
    LevelInfo->RequestLogo([self, shown = LevelInfo](std::shared_ptr<engine::Sprite> sprite) {
        if (self && self->LevelInfo == shown) SetLogo(self->LogoImage.get(), std::move(sprite));
    });
    if (TitleText)
        TitleText->SetText(engine::FormatPattern("{0} {1}", Localised("level"), LevelInfo->number()));
    UpdateAvailableStatusText();
}

void LevelInfoPanel::UpdateAvailableStatusText() {
    if (!LevelInfo) return;
    SetAvailableStatus(AvailableStatusText.get(), *LevelInfo);
    if (PassedText) {
        const std::string mark = PassedMark(*LevelInfo);
        PassedText->SetText(mark);
        // Set both ways, because a reused item may go from a finished level to an unfinished one.
        PassedText->sceneObject()->SetActive(!mark.empty());
    }
}

void LevelInfoPanel::OnDestroy() {
    ButtonExtentions::DisposeOnClick(Button);
}

}  // namespace Skyhop
