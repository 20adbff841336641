/*
 * Builds a clickable item per level and routes each click by whether the level is unlocked: an
 * unlocked one loads its scene, a locked one is remembered and opens the watch-video panel. The
 * rewarded video is one shared object whose events reach each list that has woken, so _videoAsked
 * decides which list takes the result. The finish handler then unlocks the remembered level and
 * refreshes its item. Awake wires the panel and Start makes the items.
 */
#include "game/LevelsSceneController.h"

#include "engine/core/Log.h"
#include "engine/ui/Button.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Text.h"
#include "game/LevelsManagerUtils.h"
#include "game/SceneUtils.h"
#include "game/ScreenChange.h"
#include "game/ScrollRectUtils.h"
#include "services/analytics/AnalyticsUtils.h"
#include "services/video/RewardedVideo.h"
#include "ui/ButtonExtentions.h"
#include "ui/Shown.h"

namespace Skyhop {

void LevelsSceneController::Awake() {
    RewardedVideo& video = RewardedVideo::Instance();
    // The video SDK may report on a thread of its own.
    ListenOnMainThread(video.ShowResultFailedEvent, [this] { ShowResultFailedHandle(); });
    ListenOnMainThread(video.ShowResultFinishedEvent, [this] { ShowResultFinishedHandle(); });
    const engine::Ref<LevelsSceneController> self(this);

    HideWatchVideoPanel();
    if (!WatchVideoPanelController) {
        engine::Log::Error("LevelsSceneController: no watch-video panel", sceneObject());
        return;
    }
    auto hide = [self] {
        if (self) self->HideWatchVideoPanel();
    };
    // The last callback sets _videoAsked; without it ShowResultFinishedHandle would ignore the
    // finished video and unlock nothing.
    WatchVideoPanelController->Wire(
        {hide,
         hide,
         [self](const std::string& message) { return self ? self->CreateAndShowAlert(message) : nullptr; },
         {},
         [self] {
             if (self) self->_videoAsked = true;
         }});
}

void LevelsSceneController::Start() {
    const engine::Ref<LevelsSceneController> self(this);
    // A missing scroll view or list is logged but does not end Start, because the back button must
    // still be wired and the screen uncovered for the player to leave.
    if (!ScrollRect || !ScrollRect->content) {
        engine::Log::Error("LevelsSceneController: no scroll view for the levels", sceneObject());
    } else if (!Levels) {
        engine::Log::Error("LevelsSceneController: no levels list", sceneObject());
    } else {
        engine::SceneObject* content = ScrollRect->content->sceneObject();
        for (const std::shared_ptr<ICommunityLevelInfo>& level : Levels->levels()) {
            LevelInfoPanel* item = LevelItem.Instantiate(content);
            if (!item) {
                engine::Log::Error("LevelsSceneController: the level item template made nothing",
                                   sceneObject());
                // The same template would be used for the remaining levels, so one error is logged
                // instead of one per level.
                break;
            }
            item->Init(level);
            // An item without a button stays visible in the list but gets no click handler.
            if (!item->Button) continue;
            const engine::Ref<LevelInfoPanel> ref(item);
            item->Button->onClick.AddListener([self, ref] {
                if (self && ref) self->OnItemClick(ref.get());
            });
        }
    }

    if (BackButton)
        BackButton->onClick.AddListener([self] {
            if (!self) return;
            ScreenChange::LoadSceneAfterTransition(self->SceneTransitionController, self->LoadingText,
                                                   SceneUtils::MainScene, self->sceneObject());
        });

    ScrollRectUtils::ScrollToTop(ScrollRect.get());
    // Comes after the items are made, since PointAt searches them, and after the scroll to the
    // top, so that the scroll to the chosen level is the later request.
    if (!PointAtLevel.empty()) PointAt(PointAtLevel);
    if (UncoverOnStart && SceneTransitionController) SceneTransitionController->PlayDisappearAnimation();
}

// Searches the items by level id and stops at the first match; an id with no item only logs a
// warning.
void LevelsSceneController::PointAt(const std::string& levelId) {
    if (!ScrollRect || !ScrollRect->content) return;
    for (LevelInfoPanel* item :
         ScrollRect->content->sceneObject()->GetComponentsInChildren<LevelInfoPanel>()) {
        if (!item->LevelInfo || item->LevelInfo->id() != levelId) continue;
        if (auto* rect = item->GetComponent<engine::RectTransform>()) ScrollRect->ScrollIntoView(*rect);
        // Only a locked level is passed on as a click. For an unlocked one OnItemClick would leave
        // for the level scene at once, when the list was only meant to point at it.
        if (!LevelsManagerUtils::HasAvailable(*item->LevelInfo)) OnItemClick(item);
        return;
    }
    engine::Log::Warning("LevelsSceneController: level " + levelId + " is not in this list", sceneObject());
}

void LevelsSceneController::OnItemClick(LevelInfoPanel* item) {
    if (!item || !item->LevelInfo) return;
    std::shared_ptr<ILevelInfo> level = item->LevelInfo;
    if (LevelsManagerUtils::HasAvailable(*level)) {
        ScreenChange::LoadLevelAfterTransition(SceneTransitionController, LoadingText, level, sceneObject());
        return;
    }
    // Remembered because the finish event brings no level with it: ShowResultFinishedHandle
    // unlocks whatever item was stored here last.
    _lastClickedLevelInfo = item;
    if (!WatchVideoPanelController) return;
    SetShown(WatchVideoPanelController->sceneObject(), true);
    WatchVideoPanelController->SetQuestionState();
}

void LevelsSceneController::ShowResultFinishedHandle() {
    if (!_videoAsked) return;  // another list's video
    // Spent on the first result, so a later finish event unlocks nothing here until this list asks
    // for a video again.
    _videoAsked = false;
    if (WatchVideoPanelController) WatchVideoPanelController->SetLevelPassedState();
    // The item may have been destroyed while the video played, which empties the reference.
    if (!_lastClickedLevelInfo || !_lastClickedLevelInfo->LevelInfo) return;
    const std::shared_ptr<ILevelInfo> level = _lastClickedLevelInfo->LevelInfo;
    LevelsManagerUtils::UnlockLevel(level.get());
    _lastClickedLevelInfo->UpdateAvailableStatusText();
    AnalyticsUtils::TrackLevelComplete(level, AnalyticsUtils::RewardedVideoFromMenu);
}

void LevelsSceneController::HideWatchVideoPanel() {
    if (WatchVideoPanelController) SetShown(WatchVideoPanelController->sceneObject(), false);
}

MessageAlertController* LevelsSceneController::CreateAndShowAlert(const std::string& message) {
    // The qualifier is needed to reach the free function, since the bare name would find this
    // member instead.
    return Skyhop::CreateAndShowAlert(MessageAlertTemplate, *this, SceneTransitionController.get(), message,
                                      "LevelsSceneController");
}

void LevelsSceneController::OnDestroy() {
    ButtonExtentions::DisposeOnClick(BackButton);
}

}  // namespace Skyhop
