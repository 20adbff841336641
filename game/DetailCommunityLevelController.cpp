/*
 * Fills a panel from one community level and makes it visible, while the logo arrives later
 * through a callback. Show stores the level first, because the logo callback and the status text
 * both read that stored pointer afterwards. A null level is logged and leaves the widgets as they
 * were.
 */
#include "game/DetailCommunityLevelController.h"

#include <utility>

#include "engine/core/Log.h"
#include "engine/data/Format.h"
#include "engine/ui/Button.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Text.h"
#include "game/LevelInfoPanel.h"
#include "ui/ButtonExtentions.h"

namespace Skyhop {

void DetailCommunityLevelController::Show(std::shared_ptr<ICommunityLevelInfo> level) {
    mCommunityLevel = std::move(level);
    if (!mCommunityLevel) {
        engine::Log::Error("DetailCommunityLevelController: Show without a level", sceneObject());
        return;
    }
    // Comes before the request: a callback that fires at once would otherwise have its sprite
    // overwritten by this null.
    LevelInfoPanel::SetLogo(LogoImage.get(), nullptr);
    const engine::Ref<DetailCommunityLevelController> self(this);
    // The answer may come after the panel has moved on, so it counts only while the level captured
    // here is still the stored one. Otherwise a slow logo for one level would land on the next.
    mCommunityLevel->RequestLogo([self, shown = mCommunityLevel](std::shared_ptr<engine::Sprite> sprite) {
        if (self && self->mCommunityLevel == shown)
            LevelInfoPanel::SetLogo(self->LogoImage.get(), std::move(sprite));
    });
    if (TitleText)
        TitleText->SetText(
            engine::FormatPattern("{0} {1}", LevelInfoPanel::Localised("level"), mCommunityLevel->number()));
    if (LevelNameText)
        LevelNameText->SetText(engine::FormatPattern(
            "{0}: {1}", LevelInfoPanel::Localised("level_name_short"), mCommunityLevel->levelName()));
    if (CreatorNameText)
        CreatorNameText->SetText(engine::FormatPattern("{0}: {1}", LevelInfoPanel::Localised("creator"),
                                                       mCommunityLevel->creatorName()));
    sceneObject()->SetActive(true);
    UpdateAvailableStatusText();
}

void DetailCommunityLevelController::UpdateAvailableStatusText() {
    if (!mCommunityLevel) return;
    LevelInfoPanel::SetAvailableStatus(AvailableStatusText.get(), *mCommunityLevel);
}

void DetailCommunityLevelController::OnDestroy() {
    ButtonExtentions::DisposeOnClick(BackButton);
    ButtonExtentions::DisposeOnClick(PlayButton);
}

}  // namespace Skyhop
