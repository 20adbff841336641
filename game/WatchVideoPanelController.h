#pragma once

#include <string>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace engine {
class Button;
class Text;
}  // namespace engine

namespace Skyhop {

// The panel that offers a rewarded video (question with yes/no) and confirms it was watched (with OK).
// It only shows texts and switches its widgets; the owning screen wires the buttons and runs the video.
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

    // Fills both texts from their keys.
    void Start() override;
    // Removes every click listener of the three buttons.
    void OnDestroy() override;

private:
    void HideAll();
};

}  // namespace Skyhop
