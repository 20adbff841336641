#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Template.h"
#include "game/LevelInfoPanel.h"
#include "game/LevelsList.h"
#include "game/SceneTransitionController.h"
#include "game/WatchVideoPanelController.h"
#include "ui/MessageAlertController.h"

namespace engine {
class Button;
class ScrollRect;
class Text;
}  // namespace engine

namespace Skyhop {

// One level list of the main series' selection screen: an item per level of its LevelsList. An
// unlocked level opens the level scene; a locked one offers a rewarded video that unlocks it (the player
// then opens it with another click).
class LevelsSceneController : public engine::Behaviour {
public:
    engine::Ref<engine::Button> BackButton;
    engine::Ref<Skyhop::SceneTransitionController> SceneTransitionController;
    engine::Ref<engine::Text> LoadingText;
    std::shared_ptr<LevelsList> Levels;
    engine::Template<MessageAlertController> MessageAlertTemplate;
    engine::Template<LevelInfoPanel> LevelItem;
    engine::Ref<engine::ScrollRect> ScrollRect;
    engine::Ref<Skyhop::WatchVideoPanelController> WatchVideoPanelController;
    // False for a list shown inside a screen that uncovers itself (the main series' groups): its first
    // showing must not play the uncover again, with the cover taking the clicks meanwhile.
    bool UncoverOnStart = true;
    // A level this list points the player at when it first shows (a link to a level not yet unlocked):
    // its item is scrolled into view and, while locked, offered for a video as a click on it does.
    std::string PointAtLevel;

    // Subscribes to the rewarded video, hides the watch-video panel and wires its buttons.
    void Awake() override;
    // Makes the items, wires BackButton to the main menu, scrolls to the top and uncovers the screen
    // (when UncoverOnStart).
    void Start() override;
    // Drops BackButton's listeners.
    void OnDestroy() override;

    // Instantiates the message alert under the screen's canvas (below the transition overlay) with
    // `message`; null when there is no template or canvas.
    MessageAlertController* CreateAndShowAlert(const std::string& message);

    // The locked item clicked last (empty at first, or once that item is gone).
    LevelInfoPanel* lastClickedLevelInfo() const { return _lastClickedLevelInfo.get(); }

private:
    void OnItemClick(LevelInfoPanel* item);
    void PointAt(const std::string& levelId);
    void ShowResultFailedHandle() {}
    void ShowResultFinishedHandle();
    void HideWatchVideoPanel();

    engine::Ref<LevelInfoPanel> _lastClickedLevelInfo;

    // This list's Yes asked for the video now playing: the lists opened before stay awake and must

    // leave the answer to the one that asked.

    bool _videoAsked = false;
};

}  // namespace Skyhop
