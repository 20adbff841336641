#pragma once

#include <memory>
#include <string>

#include "builder/HelpPanelController.h"
#include "builder/LevelActionsController.h"
#include "builder/MyLevelInfo.h"
#include "builder/MyLevelItem.h"
#include "builder/TermsOfUseBuildingGameController.h"
#include "builder/UploadLevelController.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Task.h"
#include "engine/core/Template.h"
#include "engine/ui/Button.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Text.h"
#include "game/SceneTransitionController.h"
#include "ui/MessageAlertController.h"

namespace Skyhop::BuildingGame {

// The my-levels screen, the entrance to the builder: the player's levels (at most ten) with their
// previews; create, open in the builder, delete, and upload for review through the upload form.
class BuildingGameMyLevelsSceneController : public engine::Behaviour {
public:
    engine::Ref<engine::Button> BackButton;
    engine::Ref<engine::Button> CreateLevelButton;
    engine::Ref<engine::Button> HelpButton;
    engine::Ref<Skyhop::SceneTransitionController> SceneTransitionController;
    engine::Ref<engine::Text> LoadingText;
    engine::Ref<engine::Text> EmplyLevelsHelpText;
    engine::Ref<engine::ScrollRect> ScrollRect;
    engine::Template<MyLevelItem> LevelItem;
    engine::Ref<BuildingGame::LevelActionsController> LevelActionsController;
    engine::Ref<BuildingGame::HelpPanelController> HelpPanelController;
    engine::Ref<BuildingGame::UploadLevelController> UploadLevelController;
    engine::Ref<TermsOfUseBuildingGameController> TermsOfUseController;
    engine::Template<MessageAlertController> MessageAlertTemplate;

    // Hides the panels and the hint and wires every button.
    void Awake() override;
    // Uncovers the screen and lists the levels (or shows the hint, or an alert when listing fails).
    void Start() override;
    // Removes the listeners of every button it wired.
    void OnDestroy() override;

    // The level whose actions panel was opened last (null after SetMainState).
    const std::shared_ptr<MyLevelInfo>& selectedLevel() const { return _selectedLevel; }
    // True from the upload button's press until the upload's answer.
    bool uploading() const { return _uploading; }

private:
    void SetMainState();
    void HideAll();
    void CreateLevelItem(const std::shared_ptr<MyLevelInfo>& level);
    MessageAlertController* CreateAndShowAlert(const std::string& message);
    void ShowAlertClosedOnOk(const std::string& message);
    engine::Task CheckLevelsCountIfNeedDisplayHelp();
    engine::Task StartUploadLevel(std::string levelname, std::string nickname, std::string shortDescription);
    int LevelItemsCount() const;
    void OnCreateLevel();
    void OnItemClick(const std::shared_ptr<MyLevelInfo>& level, MyLevelItem* item);
    void OnPlay();
    void OnDelete();
    void OnUploadToServer();
    void OpenUploadForm();
    // Says in the form when the solver is sure the level has no way to a finish.
    void CheckTheWay(const MyLevelInfo& level);
    void OnUpload();
    void Leave(std::function<void()> then);

    std::shared_ptr<MyLevelInfo> _selectedLevel;
    engine::Ref<MyLevelItem> _selectedLevelItem;
    bool _uploading = false;
    // Expires with the screen: a way check answering after it is dropped.
    std::shared_ptr<int> mAlive = std::make_shared<int>(0);
    int mWayCheck = 0;
};

}  // namespace Skyhop::BuildingGame
