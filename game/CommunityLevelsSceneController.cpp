/*
 * Runs the screen that lists a pack's levels page by page. Awake takes the pack from the static
 * hand-over fields, splits it into pages and wires the buttons; Start then uncovers the screen and
 * sizes the list. Clicking an item remembers its panel in _lastClickedLevelInfo, and both the play
 * button and the finished-video handler take their level from there. An available level is opened
 * through the transition, while a locked one leads to the video panel, whose finished event
 * unlocks it.
 */
#include "game/CommunityLevelsSceneController.h"

#include "engine/core/Log.h"
#include "engine/core/StaticReset.h"
#include "engine/data/Format.h"
#include "engine/ui/Button.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiSystem.h"
#include "game/LevelsListUtils.h"
#include "game/LevelsManagerUtils.h"
#include "game/SceneUtils.h"
#include "game/ScreenChange.h"
#include "services/analytics/AnalyticsUtils.h"
#include "services/video/RewardedVideo.h"
#include "ui/ButtonExtentions.h"
#include "ui/Shown.h"

namespace Skyhop {

// Static because the pack is handed over before this screen's object exists; the shared pointer
// keeps the list alive across the scene change.
std::shared_ptr<ILevelsList> CommunityLevelsSceneController::currentLevels;
std::string CommunityLevelsSceneController::currentPackName;

namespace {

// Each test starts with nothing handed over, as a fresh run of the game does.
const engine::ResetHook resetHook("CommunityLevelsSceneController.currentLevels", [] {
    CommunityLevelsSceneController::currentLevels.reset();
    CommunityLevelsSceneController::currentPackName.clear();
});

}  // namespace

void CommunityLevelsSceneController::Awake() {
    // The button callbacks hold this Ref instead of a bare `this` and test it first, so a click
    // that arrives after the screen is destroyed does nothing.
    const engine::Ref<CommunityLevelsSceneController> self(this);
    SetShown(ErrorText, false);

    RewardedVideo& video = RewardedVideo::Instance();
    // The video SDK may report on a thread of its own.
    ListenOnMainThread(video.ShowResultFailedEvent, [this] { ShowResultFailedHandle(); });
    ListenOnMainThread(video.ShowResultFinishedEvent, [this] { ShowResultFinishedHandle(); });

    if (TitleText && !currentPackName.empty()) TitleText->SetText(currentPackName);
    if (currentLevels) {
        // With nine to a page, 20 levels make pages of 9, 9 and 2. Loading page 0 matches the
        // initial _currentSlide, which LoadPage itself does not set.
        _pagesBundle = LevelsPagesBundle::Split(currentLevels->levels(), LevelsPerPage);
        LoadPage(0);
    } else {
        SetShown(PreviousButton, false);
        SetShown(NextButton, false);
        SetShown(PageText, false);
        SetShown(ErrorText, true);
    }

    SetShown(DetailCommunityLevelController, false);

    HideWatchVideoPanel();
    if (WatchVideoPanelController) {
        // One callback fills the first two slots of Wire, so both simply hide the panel.
        auto hide = [self] {
            if (self) self->HideWatchVideoPanel();
        };
        WatchVideoPanelController->Wire({hide,
                                         hide,
                                         [self](const std::string& message) {
                                             return self ? self->CreateAndShowAlert(message) : nullptr;
                                         },
                                         {},
                                         {}});
    } else {
        engine::Log::Error("CommunityLevelsSceneController: no watch-video panel", sceneObject());
    }

    if (BackButton)
        BackButton->onClick.AddListener([self] {
            if (self) self->LeaveTo(SceneUtils::MainScene);
        });
    if (BuildYourLevelButton)
        BuildYourLevelButton->onClick.AddListener([self] {
            if (self) self->LeaveTo(SceneUtils::BuildingGameMyLevelsScene);
        });
    if (PreviousButton)
        PreviousButton->onClick.AddListener([self] {
            if (self) self->ChangePage(-1);
        });
    if (NextButton)
        NextButton->onClick.AddListener([self] {
            if (self) self->ChangePage(+1);
        });

    // The detail panel's buttons are wired here because this screen knows the clicked item and
    // decides between playing and offering a video.
    if (DetailCommunityLevelController) {
        if (DetailCommunityLevelController->BackButton)
            DetailCommunityLevelController->BackButton->onClick.AddListener([self] {
                if (!self) return;
                // Forgetting the item on the way back means that a play click or a finished video
                // has no level to act on until another item is clicked.
                self->_lastClickedLevelInfo = nullptr;
                SetShown(self->DetailCommunityLevelController, false);
            });
        if (DetailCommunityLevelController->PlayButton)
            DetailCommunityLevelController->PlayButton->onClick.AddListener([self] {
                if (self) self->OnPlayClick();
            });
    } else {
        engine::Log::Error("CommunityLevelsSceneController: no detail panel", sceneObject());
    }
}

void CommunityLevelsSceneController::Start() {
    // Comes before the scroll view check, so the screen is uncovered even when there is no list to
    // size.
    if (SceneTransitionController) SceneTransitionController->PlayDisappearAnimation();
    if (!ScrollRect || !ScrollRect->content) return;
    // The sizes come from a layout pass; the first frame has not had one yet.
    engine::UiSystem::UpdateLayout();
    engine::SceneObject* content = ScrollRect->content->sceneObject();
    engine::LayoutElement* element = content->GetComponent<engine::LayoutElement>();
    if (!element) element = content->AddComponent<engine::LayoutElement>();
    // The scroll view's height is a lower bound for the content: a page with few items still fills
    // the view, and a longer one can grow past it.
    element->minHeight = ScrollRect->rectTransform()->rect().height;
}

// Lists one page, counted from 0. It leaves _currentSlide alone, so a caller that changes page
// must set that first, as ChangePage does.
void CommunityLevelsSceneController::LoadPage(std::int32_t page) {
    if (!ScrollRect) {
        engine::Log::Error("CommunityLevelsSceneController: no scroll view for the levels", sceneObject());
        return;
    }
    if (page < 0 || page >= _pagesBundle.PagesCount()) {
        // A pack without levels: nothing to list and nowhere to page to.
        LevelsListUtils::CreateItemsAndFill(ScrollRect.get(), LevelItemTemplate, {}, nullptr);
        SetShown(PreviousButton, false);
        SetShown(NextButton, false);
        SetShown(PageText, false);
        SetShown(ErrorText, true);
        return;
    }
    const engine::Ref<CommunityLevelsSceneController> self(this);
    LevelsListUtils::CreateItemsAndFill(
        ScrollRect.get(), LevelItemTemplate, _pagesBundle.Pages[std::size_t(page)],
        [self](LevelInfoPanel* item, const std::shared_ptr<ICommunityLevelInfo>& level) {
            // Items get this callback anew whenever a page is filled; it passes on both the panel,
            // to be remembered, and its level, to be shown in detail.
            if (self) self->OnItemClick(item, level);
        });
    // Pages count from 0 inside and from 1 on the label: page 1 of 3 reads "2 / 3".
    if (PageText) PageText->SetText(engine::FormatPattern("{0} / {1}", page + 1, _pagesBundle.PagesCount()));
}

void CommunityLevelsSceneController::ChangePage(std::int32_t direction) {
    const std::int32_t count = _pagesBundle.PagesCount();
    _currentSlide += direction;
    // Paging wraps at both ends. With 3 pages, going back from 0 gives -1 and then 2, and going on
    // from 2 gives 3 and then 0. With no pages the result is -1 or 0, both of which LoadPage
    // treats as out of range.
    if (_currentSlide < 0) _currentSlide = count - 1;
    if (_currentSlide > count - 1) _currentSlide = 0;
    LoadPage(_currentSlide);
}

void CommunityLevelsSceneController::OnItemClick(LevelInfoPanel* item,
                                                 const std::shared_ptr<ICommunityLevelInfo>& level) {
    // Held as a Ref to the panel, not as the level, so it becomes empty when the panel is
    // destroyed; users must check it each time.
    _lastClickedLevelInfo = item;
    if (DetailCommunityLevelController) DetailCommunityLevelController->Show(level);
}

void CommunityLevelsSceneController::OnPlayClick() {
    if (!_lastClickedLevelInfo || !_lastClickedLevelInfo->LevelInfo) return;
    // Copying the shared pointer keeps the level alive for the transition, even if its item goes
    // away meanwhile.
    std::shared_ptr<ILevelInfo> level = _lastClickedLevelInfo->LevelInfo;
    if (LevelsManagerUtils::HasAvailable(*level)) {
        ScreenChange::LoadLevelAfterTransition(SceneTransitionController, LoadingText, level, sceneObject());
        return;
    }
    // Reached for a locked level. Nothing is unlocked here: the panel asks first, and the
    // unlocking waits for ShowResultFinishedHandle.
    if (!WatchVideoPanelController) return;
    SetShown(WatchVideoPanelController, true);
    WatchVideoPanelController->SetQuestionState();
}

void CommunityLevelsSceneController::LeaveTo(const char* sceneName) {
    ScreenChange::LoadSceneAfterTransition(SceneTransitionController, LoadingText, sceneName, sceneObject());
}

void CommunityLevelsSceneController::ShowResultFinishedHandle() {
    // The panel changes state before the item is checked, so it reports the result even when no
    // item is remembered; in that case nothing is unlocked or tracked.
    if (WatchVideoPanelController) WatchVideoPanelController->SetLevelPassedState();
    if (!_lastClickedLevelInfo || !_lastClickedLevelInfo->LevelInfo) return;
    const std::shared_ptr<ILevelInfo> level = _lastClickedLevelInfo->LevelInfo;
    LevelsManagerUtils::UnlockLevel(level.get());
    // Must follow UnlockLevel, since the item and the detail panel both show the level's
    // availability and would otherwise refresh to the old status.
    _lastClickedLevelInfo->UpdateAvailableStatusText();
    if (DetailCommunityLevelController) DetailCommunityLevelController->UpdateAvailableStatusText();
    AnalyticsUtils::TrackLevelComplete(level, AnalyticsUtils::RewardedVideoFromMenu);
}

void CommunityLevelsSceneController::HideWatchVideoPanel() {
    SetShown(WatchVideoPanelController, false);
}

MessageAlertController* CommunityLevelsSceneController::CreateAndShowAlert(const std::string& message) {
    // The Skyhop:: qualifier picks the free function; without it the name would find this member,
    // which takes just the message.
    return Skyhop::CreateAndShowAlert(MessageAlertTemplate, *this, SceneTransitionController.get(), message,
                                      "CommunityLevelsSceneController");
}

void CommunityLevelsSceneController::OnDestroy() {
    ButtonExtentions::DisposeOnClick(BackButton);
    ButtonExtentions::DisposeOnClick(BuildYourLevelButton);
    ButtonExtentions::DisposeOnClick(PreviousButton);
    ButtonExtentions::DisposeOnClick(NextButton);
    // The static fields outlive the screen, so the pack is released here; otherwise it would stay
    // in memory and a later visit without a hand-over would show it again.
    currentLevels = nullptr;
    currentPackName.clear();
}

}  // namespace Skyhop
