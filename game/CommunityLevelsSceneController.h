#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Template.h"
#include "game/DetailCommunityLevelController.h"
#include "game/LevelInfo.h"
#include "game/LevelInfoPanel.h"
#include "game/LevelsPagesBundle.h"
#include "game/SceneTransitionController.h"
#include "game/WatchVideoPanelController.h"
#include "ui/MessageAlertController.h"

namespace engine {
class Button;
class ScrollRect;
class Text;
}  // namespace engine

namespace Skyhop {

// The levels of one community pack, nine to a page. A level's item opens the detail panel, whose play
// button opens an unlocked level or offers a rewarded video that unlocks a locked one. The pack screens
// hand the pack over in `currentLevels` just before they load this scene.
class CommunityLevelsSceneController : public engine::Behaviour {
public:
    // The pack to show; read at creation, cleared when the screen is destroyed.
    static std::shared_ptr<ILevelsList> currentLevels;
    // The pack's name, handed over with it; the screen's title shows it (empty: the title stays).
    static std::string currentPackName;
    // Levels on one page.
    static constexpr std::int32_t LevelsPerPage = 9;

    engine::Ref<engine::Button> BackButton;
    engine::Ref<engine::Button> BuildYourLevelButton;
    engine::Ref<engine::Button> PreviousButton;
    engine::Ref<engine::Button> NextButton;
    engine::Ref<engine::Text> LoadingText;
    engine::Ref<engine::Text> ErrorText;
    engine::Ref<Skyhop::SceneTransitionController> SceneTransitionController;
    engine::Template<LevelInfoPanel> LevelItemTemplate;
    engine::Template<MessageAlertController> MessageAlertTemplate;
    engine::Ref<engine::ScrollRect> ScrollRect;
    engine::Ref<Skyhop::WatchVideoPanelController> WatchVideoPanelController;
    engine::Ref<Skyhop::DetailCommunityLevelController> DetailCommunityLevelController;
    // Optional "2 / 3" label of the page shown (a layout addition; unset is fine).
    engine::Ref<engine::Text> PageText;
    // Optional title of the screen, which shows currentPackName when one is given.
    engine::Ref<engine::Text> TitleText;

    // Takes the pack, loads page 0 (or shows ErrorText), hides both panels and wires every button.
    void Awake() override;
    // Uncovers the screen and makes the content at least as tall as the scroll view.
    void Start() override;
    // Drops the listeners of the four screen buttons and clears currentLevels and currentPackName.
    void OnDestroy() override;

    // Instantiates the message alert under the screen's canvas (below the transition overlay) with
    // `message`; null when there is no template or canvas.
    MessageAlertController* CreateAndShowAlert(const std::string& message);

    // Index of the page shown.
    std::int32_t currentSlide() const { return _currentSlide; }
    // Number of pages of the pack (0 without a pack).
    std::int32_t pagesCount() const { return _pagesBundle.PagesCount(); }
    // The item clicked last (empty at first, after the detail panel's back, or once it is destroyed).
    LevelInfoPanel* lastClickedLevelInfo() const { return _lastClickedLevelInfo.get(); }

private:
    void LoadPage(std::int32_t page);
    void ChangePage(std::int32_t direction);
    void OnItemClick(LevelInfoPanel* item, const std::shared_ptr<ICommunityLevelInfo>& level);
    void OnPlayClick();
    void LeaveTo(const char* sceneName);
    void ShowResultFailedHandle() {}
    void ShowResultFinishedHandle();
    void HideWatchVideoPanel();

    LevelsPagesBundle _pagesBundle;
    std::int32_t _currentSlide = 0;
    engine::Ref<LevelInfoPanel> _lastClickedLevelInfo;
};

}  // namespace Skyhop
