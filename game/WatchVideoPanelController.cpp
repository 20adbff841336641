/*
 * Switches a panel between a question with Yes and No and a notice with OK, and connects the
 * buttons to the callbacks in WatchVideoWiring. Start fills the two texts; both states hide all
 * five widgets before showing their own, so they can be set in either order. Yes shows the
 * rewarded video or, when none is ready, raises an alert and hides the panel.
 */
#include "game/WatchVideoPanelController.h"

#include <exception>

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "game/StringsManager.h"
#include "services/video/RewardedVideo.h"
#include "ui/ButtonExtentions.h"
#include "ui/MessageAlertController.h"

namespace Skyhop {

namespace {

// An unset widget is skipped, so a panel may lack some of them.
template <class T>
void Show(const engine::Ref<T>& widget, bool visible) {
    if (widget) widget->sceneObject()->SetActive(visible);
}

// The first use of the strings table can throw; that is logged and gives an empty text, so the
// panel still opens.
std::string Localised(const std::string& key, const engine::SceneObject* context) {
    try {
        return StringsManager::Instance().GetString(key);
    } catch (const std::exception& e) {
        engine::Log::Error(std::string("Strings could not be read: ") + e.what(), context);
        return {};
    }
}

}  // namespace

void WatchVideoPanelController::Start() {
    if (WatchVideoQuestionText)
        WatchVideoQuestionText->SetText(Localised(WatchVideoQuestionStringId, sceneObject()));
    if (VideoHasBeenWatched)
        VideoHasBeenWatched->SetText(Localised(VideoHasBeenWatchedStringId, sceneObject()));
}

void WatchVideoPanelController::HideAll() {
    Show(WatchVideoQuestionText, false);
    Show(VideoHasBeenWatched, false);
    Show(YesButton, false);
    Show(NoButton, false);
    Show(OkButton, false);
}

void WatchVideoPanelController::SetQuestionState() {
    HideAll();
    Show(WatchVideoQuestionText, true);
    Show(NoButton, true);
    Show(YesButton, true);
}

void WatchVideoPanelController::SetLevelPassedState() {
    HideAll();
    Show(VideoHasBeenWatched, true);
    Show(OkButton, true);
}

void WatchVideoPanelController::Wire(WatchVideoWiring wiring) {
    // An empty callback is not added, because calling an empty std::function throws.
    if (NoButton && wiring.onNo) NoButton->onClick.AddListener(wiring.onNo);
    if (OkButton && wiring.onOk) OkButton->onClick.AddListener(wiring.onOk);
    if (!YesButton) return;
    const engine::Ref<WatchVideoPanelController> self(this);
    YesButton->onClick.AddListener(
        [self, showAlert = std::move(wiring.showAlert), closed = std::move(wiring.onAlertClosed),
         shown = std::move(wiring.onVideoShown)] {
            if (!self) return;
            RewardedVideo& video = RewardedVideo::Instance();
            if (video.IsReady()) {
                // Runs before Show(), so whatever the callback prepares is in place when the video
                // is asked for.
                if (shown) shown();
                video.Show();
                return;
            }
            const std::string message = Localised("rewarded_video_unavailable", self->sceneObject());
            // Without showAlert, or when it returns null, there is no alert to attach the closed
            // callback to and the panel is just hidden.
            if (MessageAlertController* alert = showAlert ? showAlert(message) : nullptr)
                alert->CloseOnOk(closed);
            // Checked again because showAlert runs outside code that may have destroyed the panel.
            if (self) self->sceneObject()->SetActive(false);
        });
}

void WatchVideoPanelController::OnDestroy() {
    ButtonExtentions::DisposeOnClick(YesButton);
    ButtonExtentions::DisposeOnClick(NoButton);
    ButtonExtentions::DisposeOnClick(OkButton);
}

}  // namespace Skyhop
