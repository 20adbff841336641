#pragma once

#include <functional>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace engine {
class Button;
class Text;
}  // namespace engine

namespace Skyhop {

class MessageAlertController;

// What a screen does around the watch-video panel; Wire hooks it to the buttons.
struct WatchVideoWiring {
    // No pressed on the question.
    std::function<void()> onNo;
    // OK pressed on the confirmation.
    std::function<void()> onOk;
    // Shows a message alert saying `message` on the screen; null when none could be made.
    std::function<MessageAlertController*(const std::string& message)> showAlert;
    // Runs after the no-video alert's OK closed it (may be empty).
    std::function<void()> onAlertClosed;
    // Runs when Yes has started the video, so the screen knows the answer is its own (may be empty).
    std::function<void()> onVideoShown;
};

// The panel that offers a rewarded video (question with yes/no) and confirms it was watched (with OK).
// It shows texts and switches its widgets; the owning screen wires the buttons through Wire.
class WatchVideoPanelController : public engine::Behaviour {
public:
    engine::Ref<engine::Text> WatchVideoQuestionText;
    engine::Ref<engine::Text> VideoHasBeenWatched;
    engine::Ref<engine::Button> YesButton;
    engine::Ref<engine::Button> NoButton;
    engine::Ref<engine::Button> OkButton;
    // String keys of the two texts, set per screen in the scene layout.
    std::string WatchVideoQuestionStringId;
    std::string VideoHasBeenWatchedStringId;

    // Shows the question with the yes and no buttons, nothing else.
    void SetQuestionState();
    // Shows the confirmation with the OK button, nothing else.
    void SetLevelPassedState();
    // No and OK run the screen's handlers; Yes shows the rewarded video when one is ready, otherwise the
    // "rewarded_video_unavailable" alert (its OK closes it, then onAlertClosed) and hides the panel.
    void Wire(WatchVideoWiring wiring);

    // Fills both texts from their keys.
    void Start() override;
    // Removes every click listener of the three buttons.
    void OnDestroy() override;

private:
    void HideAll();
};

}  // namespace Skyhop
