/*
 * Runs the screen that lists the player's levels and leads from there to building, deleting or
 * uploading one. Awake wires the buttons and Start fills the list; a press on an item stores it as
 * the selection, which the play, delete and upload handlers then read. HideAll followed by showing
 * one panel is how the screen changes state, and SetMainState returns to the list and clears the
 * selection. Work that answers later holds a Ref to the screen or the mAlive token, and copies
 * what it needs, because the selection or the screen itself may have changed by then.
 */
#include "builder/BuildingGameMyLevelsSceneController.h"

#include <exception>
#include <filesystem>
#include <utility>
#include <vector>

#include "builder/BuildLevelContoller.h"
#include "builder/BuildingLevelUtils.h"
#include "builder/LevelValidationUtils.h"
#include "builder/MyLevelNumbers.h"
#include "builder/MyLevelUpload.h"
#include "builder/MyLevelsUtils.h"
#include "builder/WayCheck.h"
#include "engine/core/Log.h"
#include "engine/data/Format.h"
#include "engine/data/Prefs.h"
#include "game/SceneUtils.h"
#include "game/ScreenChange.h"
#include "game/StringsManager.h"
#include "services/bridge/UploadLevelInfo.h"
#include "services/remoteconfig/RemoteConfig.h"
#include "ui/ButtonExtentions.h"
#include "ui/Shown.h"
#include "voxel/MapFile.h"
#include "voxel/VoxelUtils.h"

namespace Skyhop::BuildingGame {

namespace {

// Lets the busy overlay show before the upload starts.
constexpr float kUploadStartDelaySeconds = 0.2f;

// A failed lookup is logged and becomes an empty string, so a strings problem costs a caption and
// not the whole screen. Callers that need some text must supply their own fallback, as
// DamagedTitleOf does.
std::string Localised(const std::string& key) {
    try {
        return StringsManager::Instance().GetString(key);
    } catch (const std::exception& e) {
        engine::Log::Error(std::string("Strings could not be read: ") + e.what());
        return {};
    }
}

std::string TitleOf(const MyLevelInfo& level) {
    return Localised("my_level") + " " + std::to_string(level.LevelNumber);
}

// A level whose map is gone (a save killed before it was written): listed so it can be deleted.
std::string DamagedTitleOf(const MyLevelInfo& level) {
    std::string damaged = Localised("my_level_damaged");
    if (damaged.empty()) damaged = "damaged";
    return TitleOf(level) + " (" + damaged + ")";
}

// Buttons that the layout left unset are skipped, so Awake can wire them without testing each one.
void OnClick(const engine::Ref<engine::Button>& button, std::function<void()> action) {
    if (button) button->onClick.AddListener(std::move(action));
}

// An unset field reads as empty, which OnUpload then refuses for the nickname and the level name
// but accepts for the description.
std::string InputText(const engine::Ref<engine::InputField>& field) {
    return field ? field->text() : std::string();
}

}  // namespace

void BuildingGameMyLevelsSceneController::Awake() {
    // The terms panel is hidden here but is not part of HideAll; it opens over the upload form and
    // has its own back button.
    SetShown(LevelActionsController, false);
    SetShown(HelpPanelController, false);
    SetShown(UploadLevelController, false);
    SetShown(EmplyLevelsHelpText, false);
    SetShown(TermsOfUseController, false);

    const engine::Ref<BuildingGameMyLevelsSceneController> self(this);
    // Turns a member function into a listener that does nothing once the screen is gone. The
    // listeners sit on buttons of other components, so they test a Ref instead of relying on this.
    auto on = [self](void (BuildingGameMyLevelsSceneController::*action)()) {
        return [self, action] {
            if (self) (self.get()->*action)();
        };
    };
    OnClick(BackButton, [self] {
        if (self)
            ScreenChange::LoadSceneAfterTransition(self->SceneTransitionController, self->LoadingText,
                                                   SceneUtils::MainScene, self->sceneObject());
    });
    OnClick(HelpButton, [self] {
        if (!self) return;
        // HideAll also hides the help panel, so it has to run before the panel is shown.
        self->HideAll();
        SetShown(self->HelpPanelController, true);
    });
    OnClick(CreateLevelButton, on(&BuildingGameMyLevelsSceneController::OnCreateLevel));
    if (HelpPanelController)
        OnClick(HelpPanelController->BackButton, on(&BuildingGameMyLevelsSceneController::SetMainState));
    if (LevelActionsController) {
        // Cancel closes only the actions panel. The selection stays set until SetMainState, or
        // until another item is pressed.
        OnClick(LevelActionsController->CancelButton, [self] {
            if (self) SetShown(self->LevelActionsController, false);
        });
        OnClick(LevelActionsController->PlayButton, on(&BuildingGameMyLevelsSceneController::OnPlay));
        OnClick(LevelActionsController->DeleteLevelButton,
                on(&BuildingGameMyLevelsSceneController::OnDelete));
        OnClick(LevelActionsController->UploadToServerButton,
                on(&BuildingGameMyLevelsSceneController::OnUploadToServer));
    } else {
        engine::Log::Error("BuildingGameMyLevelsSceneController: no actions panel", sceneObject());
    }
    if (UploadLevelController) {
        OnClick(UploadLevelController->BackButton, on(&BuildingGameMyLevelsSceneController::SetMainState));
        OnClick(UploadLevelController->UploadButton, on(&BuildingGameMyLevelsSceneController::OnUpload));
        // The form stays open beneath the terms, so closing them returns the player to it with the
        // typed text still there.
        OnClick(UploadLevelController->TermsOfUseButton, [self] {
            if (self) SetShown(self->TermsOfUseController, true);
        });
    } else {
        engine::Log::Error("BuildingGameMyLevelsSceneController: no upload form", sceneObject());
    }
    if (TermsOfUseController)
        OnClick(TermsOfUseController->BackButton, [self] {
            if (self) SetShown(self->TermsOfUseController, false);
        });
}

void BuildingGameMyLevelsSceneController::Start() {
    if (SceneTransitionController) SceneTransitionController->PlayDisappearAnimation();
    const engine::Ref<BuildingGameMyLevelsSceneController> self(this);
    // Both answers may find the screen closed, hence the test in each. An empty list is not an
    // error: it shows the hint, while a failed listing shows an alert.
    MyLevelsUtils::MyLevels(
        [self](std::vector<MyLevelsUtils::LevelPtr> levels) {
            if (!self) return;
            if (levels.empty()) SetShown(self->EmplyLevelsHelpText, true);
            for (const MyLevelsUtils::LevelPtr& level : levels) self->CreateLevelItem(level);
        },
        [self] {
            if (self) self->ShowAlertClosedOnOk(Localised("error_has_occurred"));
        });
}

void BuildingGameMyLevelsSceneController::OnDestroy() {
    ButtonExtentions::DisposeOnClick(BackButton);
    ButtonExtentions::DisposeOnClick(HelpButton);
    ButtonExtentions::DisposeOnClick(CreateLevelButton);
    if (HelpPanelController) ButtonExtentions::DisposeOnClick(HelpPanelController->BackButton);
    // The inner buttons are reached through their panels, so a panel that was never set must be
    // skipped here just as it was in Awake.
    if (LevelActionsController) {
        ButtonExtentions::DisposeOnClick(LevelActionsController->CancelButton);
        ButtonExtentions::DisposeOnClick(LevelActionsController->PlayButton);
        ButtonExtentions::DisposeOnClick(LevelActionsController->DeleteLevelButton);
        ButtonExtentions::DisposeOnClick(LevelActionsController->UploadToServerButton);
    }
    if (UploadLevelController) {
        ButtonExtentions::DisposeOnClick(UploadLevelController->BackButton);
        ButtonExtentions::DisposeOnClick(UploadLevelController->UploadButton);
        ButtonExtentions::DisposeOnClick(UploadLevelController->TermsOfUseButton);
    }
    if (TermsOfUseController) ButtonExtentions::DisposeOnClick(TermsOfUseController->BackButton);
}

// Back to the plain list from any panel. Whoever needs the selection must use it before this call,
// as OnDelete does with the list item.
void BuildingGameMyLevelsSceneController::SetMainState() {
    HideAll();
    SetShown(BackButton, true);
    SetShown(HelpButton, true);
    SetShown(CreateLevelButton, true);
    SetShown(ScrollRect, true);
    // HideAll has just hidden the hint; the task brings it back at the end of the frame if no item
    // is left.
    StartTask(CheckLevelsCountIfNeedDisplayHelp());
    _selectedLevel = nullptr;
    _selectedLevelItem = nullptr;
}

// Leaves the selection alone, which lets OpenUploadForm clear the screen and still know which
// level the form is for.
void BuildingGameMyLevelsSceneController::HideAll() {
    SetShown(BackButton, false);
    SetShown(HelpButton, false);
    SetShown(CreateLevelButton, false);
    SetShown(ScrollRect, false);
    SetShown(LevelActionsController, false);
    SetShown(HelpPanelController, false);
    SetShown(UploadLevelController, false);
    SetShown(EmplyLevelsHelpText, false);
}

// The list items themselves are the count used for the level limit and for the hint. Without a
// list the answer is 0.
int BuildingGameMyLevelsSceneController::LevelItemsCount() const {
    if (!ScrollRect || !ScrollRect->content) return 0;
    // An item deleted this frame is still a child until the frame ends; it no longer counts.
    engine::SceneObject* content = ScrollRect->content->sceneObject();
    int count = 0;
    // With ten items of which one was deleted this frame, childCount() is still 10 but the result
    // is 9, so a new level can be created at once.
    for (int i = 0; i < content->childCount(); ++i)
        if (engine::SceneObject* child = content->GetChild(i); child && !child->IsDestroyed()) ++count;
    return count;
}

void BuildingGameMyLevelsSceneController::CreateLevelItem(const std::shared_ptr<MyLevelInfo>& level) {
    if (!ScrollRect || !ScrollRect->content || !LevelItem) {
        engine::Log::Error("BuildingGameMyLevelsSceneController: no list or item template", sceneObject());
        return;
    }
    MyLevelItem* item = LevelItem.Instantiate(ScrollRect->content->sceneObject());
    if (!item) return;
    // A level without its map still gets an item, with a title that says so; OnItemClick then
    // offers neither play nor upload for it.
    const bool damaged = MyLevelsUtils::MapIsMissing(*level);
    if (item->TitleText) item->TitleText->SetText(damaged ? DamagedTitleOf(*level) : TitleOf(*level));
    SetShown(item->UploadedMark, level->Uploaded);
    // With no preview to show, the image keeps the template's sprite and colour.
    if (std::shared_ptr<engine::Sprite> preview = BuildingLevelUtils::GetSpriteOfLevel(*level)) {
        if (engine::Image* image = item->Image()) {
            image->sprite = std::move(preview);
            image->color = engine::Color::white();
        }
    }
    const engine::Ref<BuildingGameMyLevelsSceneController> self(this);
    const engine::Ref<MyLevelItem> itemRef(item);
    if (engine::Button* button = item->Button())
        button->onClick.AddListener([self, itemRef, level] {
            if (self && itemRef) self->OnItemClick(level, itemRef.get());
        });
}

void BuildingGameMyLevelsSceneController::OnItemClick(const std::shared_ptr<MyLevelInfo>& level,
                                                      MyLevelItem* item) {
    _selectedLevel = level;
    _selectedLevelItem = item;
    if (!LevelActionsController) return;
    // Checked again on each press: the map may have gone (or come back) since the list was made.
    const bool damaged = MyLevelsUtils::MapIsMissing(*level);
    if (LevelActionsController->LevelNameText)
        LevelActionsController->LevelNameText->SetText(damaged ? DamagedTitleOf(*level) : TitleOf(*level));
    SetShown(LevelActionsController->PlayButton, !damaged);
    // Upload is offered only for a level that has its map and has not gone up yet; a level already
    // uploaded can still be played and deleted.
    SetShown(LevelActionsController->UploadToServerButton, !level->Uploaded && !damaged);
    SetShown(LevelActionsController, true);
}

// May return null, so callers test the result before they attach anything to the alert.
MessageAlertController* BuildingGameMyLevelsSceneController::CreateAndShowAlert(const std::string& message) {
    return Skyhop::CreateAndShowAlert(MessageAlertTemplate, *this, SceneTransitionController.get(), message,
                                      "BuildingGameMyLevelsSceneController");
}

void BuildingGameMyLevelsSceneController::ShowAlertClosedOnOk(const std::string& message) {
    if (MessageAlertController* alert = CreateAndShowAlert(message)) alert->CloseOnOk();
}

engine::Task BuildingGameMyLevelsSceneController::CheckLevelsCountIfNeedDisplayHelp() {
    // The count is taken after the rest of the frame's work. The task only ever shows the hint;
    // hiding it is left to HideAll and OnCreateLevel.
    co_await engine::EndOfFrame{};
    if (LevelItemsCount() == 0) SetShown(EmplyLevelsHelpText, true);
}

void BuildingGameMyLevelsSceneController::OnCreateLevel() {
    // The limit is tested before a number is asked for, so a refused press has no effect on the
    // numbering.
    if (LevelItemsCount() >= MyLevelNumbers::MaxLevels) {
        ShowAlertClosedOnOk(MyLevelNumbers::MaxLevelsText);
        return;
    }
    const int number = MyLevelNumbers::Next();
    const engine::Ref<BuildingGameMyLevelsSceneController> self(this);
    MyLevelsUtils::CreateLevel(
        number,
        [self, number](MyLevelsUtils::LevelPtr level) {
            // Reported only once the level exists, so a failed creation does not use up the
            // number, and ahead of the screen test, so it counts even when the player has already
            // left.
            MyLevelNumbers::Used(number);
            if (!self) return;
            self->CreateLevelItem(level);
            SetShown(self->EmplyLevelsHelpText, false);
        },
        [self] {
            if (self) self->ShowAlertClosedOnOk(Localised("error_has_occurred"));
        });
}

void BuildingGameMyLevelsSceneController::OnPlay() {
    // The map is looked for again, because it may have gone since the actions panel was opened.
    if (!_selectedLevel || !SceneTransitionController || MyLevelsUtils::MapIsMissing(*_selectedLevel)) return;
    // The level to edit is the one chosen when Play was pressed.
    const std::shared_ptr<MyLevelInfo> level = _selectedLevel;
    ScreenChange::LeaveAfterTransition(SceneTransitionController, LoadingText, sceneObject(), [level] {
        // The builder scene learns its level from this static, so it must be set before the scene
        // is loaded. Doing it after the transition leaves the old value in place until the screen
        // is really being left.
        BuildLevelContoller::CurrentLEvelInfo = level;
        SceneUtils::LoadScene(BuildLevelContoller::SceneName);
    });
}

void BuildingGameMyLevelsSceneController::OnDelete() {
    if (!_selectedLevel) return;
    // A delete that failed part-way stays listed, so it can be tried again.
    if (!MyLevelsUtils::DeleteLevel(*_selectedLevel)) {
        ShowAlertClosedOnOk(Localised("error_has_occurred"));
        return;
    }
    // Must come before SetMainState, which clears _selectedLevelItem. The files are already
    // deleted at this point, so the list follows what is on disk.
    if (_selectedLevelItem) engine::Object::Destroy(_selectedLevelItem->sceneObject());
    SetMainState();
}

void BuildingGameMyLevelsSceneController::OnUploadToServer() {
    if (!_selectedLevel) return;
    const engine::Ref<BuildingGameMyLevelsSceneController> self(this);
    // The form opens only when validation passes; otherwise its message is shown and the actions
    // panel stays as it was.
    LevelValidationUtils::Validate(
        *_selectedLevel,
        [self] {
            if (self) self->OpenUploadForm();
        },
        [self](const std::string& message) {
            if (self) self->ShowAlertClosedOnOk(message);
        });
}

void BuildingGameMyLevelsSceneController::OpenUploadForm() {
    HideAll();
    SetShown(UploadLevelController, true);
    if (!UploadLevelController || !_selectedLevel) return;
    // The overlay belongs to the form and is not covered by HideAll, so one left from an earlier
    // upload is cleared here.
    SetShown(UploadLevelController->LevelUploadingPanel, false);
    const std::string t = Localised("level_verify_probability");
    const engine::Ref<engine::Text> text = UploadLevelController->LevelVerifyProbabilityText;
    // The text is held by its own Ref, so an answer arriving after the form is gone is ignored. A
    // p of 80 is written as the caption followed by " : 80%"; on failure the text is left
    // untouched.
    LevelValidationUtils::VerifyProbability(
        *_selectedLevel,
        [text, t](int p) {
            if (text) text->SetText(engine::FormatPattern("{0} : {1}%", t, p));
        },
        [] {});
    // Starts from the nickname stored under LastNickNameKey, or from an empty field when none is
    // stored.
    if (UploadLevelController->YourNameInputField)
        UploadLevelController->YourNameInputField->SetText(
            engine::PlayerPrefs::GetString(MyLevelUpload::LastNickNameKey, ""));
    CheckTheWay(*_selectedLevel);
}

// The caller must have made sure that UploadLevelController is set, as it is used here without a
// test.
void BuildingGameMyLevelsSceneController::CheckTheWay(const MyLevelInfo& level) {
    // Counted up before the early returns, so even a level whose map cannot be read makes older
    // answers void. If one level's check is number 1 and the next level's is 2, a late answer to 1
    // is dropped.
    const int check = ++mWayCheck;
    // Hidden until the new answer comes, so a warning about the level opened before does not stand
    // over this one.
    SetShown(UploadLevelController->NoWayText, false);
    engine::Result<std::filesystem::path> path = MyLevelsUtils::MapFilePath(level);
    engine::Result<std::string> text =
        path.ok() ? Cubist::ReadMapText(path.value()) : engine::Result<std::string>::Failure(path.error());
    if (!text.ok()) return;  // the upload itself says what is wrong with the file
    Cubist::MapFileObject map;
    try {
        map = Cubist::VoxelUtils::ReadMapFileObject(text.value());
    } catch (const std::exception&) {
        // A map that cannot be parsed gives no verdict, so the form simply stays without the
        // warning.
        return;
    }
    engine::Ref<Skyhop::BuildingGame::UploadLevelController> form(UploadLevelController.get());
    CheckForNoWay(std::move(map), mAlive, [this, check, form](bool noWay) {
        // Only for the form still open on that level.
        if (check != mWayCheck || !form || !form->sceneObject()->activeInHierarchy()) return;
        SetShown(form->NoWayText, noWay);
    });
}

void BuildingGameMyLevelsSceneController::OnUpload() {
    // The busy overlay takes the presses from here on; two presses in one frame still start one upload.
    if (_uploading || !UploadLevelController || !_selectedLevel) return;
    // The texts are copied now, before the delay, so what is sent is what the form held at the
    // press.
    const std::string levelName = InputText(UploadLevelController->LevelNameInputField);
    const std::string description = InputText(UploadLevelController->ShortDescriptionInputField);
    const std::string nickName = InputText(UploadLevelController->YourNameInputField);
    // The nickname is tested first, so with both fields empty only its alert appears. Both
    // refusals come before _uploading is set, and the button can be pressed again.
    if (nickName.empty()) {
        ShowAlertClosedOnOk(Localised("your_nickname_is_empty"));
        return;
    }
    if (levelName.empty()) {
        ShowAlertClosedOnOk(Localised("level_name_is_empty"));
        return;
    }
    // Set before the task starts, so a second press is refused even during the delay. Each way out
    // of StartUploadLevel with the screen still there has to clear it again.
    _uploading = true;
    SetShown(UploadLevelController->LevelUploadingPanel, true);
    StartTask(StartUploadLevel(levelName, nickName, description));
}

// The strings are taken by value because the coroutine outlives OnUpload's locals; references
// would dangle after the first co_await.
engine::Task BuildingGameMyLevelsSceneController::StartUploadLevel(std::string levelname,
                                                                   std::string nickname,
                                                                   std::string shortDescription) {
    co_await engine::Seconds{kUploadStartDelaySeconds};
    UploadLevelInfo info;
    info.LevelName = levelname;
    info.NickName = nickname;
    info.ShortDescription = shortDescription;
    const std::string folderName = RemoteConfig::instance()->LevelUploadFolderName();
    // The answer belongs to the level chosen now, whatever is selected when it comes.
    const std::shared_ptr<MyLevelInfo> level = _selectedLevel;
    const engine::Ref<MyLevelItem> item = _selectedLevelItem;
    // SetMainState may have cleared the selection during the delay. The flag and the overlay are
    // then released, or the form would stay blocked.
    if (!level) {
        _uploading = false;
        if (UploadLevelController) SetShown(UploadLevelController->LevelUploadingPanel, false);
        co_return;
    }
    const engine::Ref<BuildingGameMyLevelsSceneController> self(this);
    MyLevelUpload::Start(
        *level, info, folderName,
        [self](const std::string& message) {
            if (!self) return;
            // Cleared before the alert, so the player can correct the form and press upload again.
            self->_uploading = false;
            if (self->UploadLevelController)
                SetShown(self->UploadLevelController->LevelUploadingPanel, false);
            self->ShowAlertClosedOnOk(message);
        },
        [self, level, item, nickname](const MyLevelInfo& uploaded) {
            // Recorded even when the screen is gone: the level did go up.
            MyLevelUpload::RecordSuccess(uploaded, nickname);
            // This is the record shared with the list item, so the actions panel stops offering
            // the upload for it.
            level->Uploaded = true;
            if (!self) return;
            self->_uploading = false;
            if (self->UploadLevelController)
                SetShown(self->UploadLevelController->LevelUploadingPanel, false);
            // The item may have been deleted in the meantime, while the level record is kept alive
            // by the capture.
            if (item) SetShown(item->UploadedMark, true);
            const engine::Ref<BuildingGameMyLevelsSceneController> screen = self;
            // On success the form closes when the player confirms the alert. If no alert could be
            // made there is nothing to confirm, so the list is restored directly.
            if (MessageAlertController* alert = self->CreateAndShowAlert(Localised("succesfull_uploading")))
                alert->CloseOnOk([screen] {
                    if (screen) screen->SetMainState();
                });
            else
                self->SetMainState();
        });
}

}  // namespace Skyhop::BuildingGame
