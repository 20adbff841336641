#pragma once

#include "builder/BlocksPanelController.h"
#include "builder/BuildingGameHelpController.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Template.h"
#include "engine/kit/OnScreenButton.h"
#include "engine/ui/Button.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Text.h"
#include "game/SceneTransitionController.h"
#include "ui/MessageAlertController.h"
#include "ui/SettingsController.h"
#include "ui/YesNoAlertController.h"

namespace Skyhop::BuildingGame {

// The building scene's widgets, set by the scene layout, on its root canvas. BuildLevelContoller does all
// the wiring; this only drops its buttons' listeners when it goes.
class BuildLevelCanvasController : public engine::Behaviour {
public:
    engine::Ref<engine::SceneObject> PlayerControlsPanel;
    engine::Ref<engine::SceneObject> PausePanel;
    engine::Ref<engine::SceneObject> BuildingMenuPanel;
    engine::Ref<engine::SceneObject> GameMenuPanel;
    engine::Ref<Skyhop::SceneTransitionController> SceneTransitionController;
    engine::Ref<engine::Image> CrossImage;
    engine::Ref<engine::Button> PauseButton;
    engine::Ref<engine::Button> ResumeButton;
    engine::Ref<engine::Button> ExitAndSaveButton;
    engine::Ref<engine::Button> ExitButton;
    engine::Ref<engine::Button> ToStartingPositionButton;
    engine::Ref<engine::Button> ToggleGameModeButton;
    engine::Ref<engine::Button> SetStartingPositionButton;
    engine::Ref<engine::Button> HelpButton;
    engine::Ref<engine::Button> SettingsButton;
    // Shows the chosen kind (a raw image among its children); a press opens the palette.
    engine::Ref<engine::Button> CurrentBlockButton;
    engine::Ref<engine::OnScreenButton> PlaceBlockButton;
    engine::Ref<engine::OnScreenButton> DestroyBlockButton;
    engine::Ref<Skyhop::BuildingGame::BlocksPanelController> BlocksPanelController;
    engine::Ref<Skyhop::BuildingGame::BuildingGameHelpController> BuildingGameHelpController;
    engine::Ref<engine::Text> GameModeText;
    engine::Ref<engine::Text> LoadingText;
    engine::Template<YesNoAlertController> YesNoAlertTemplate;
    engine::Template<MessageAlertController> MessageAlertTemplate;
    engine::Ref<Skyhop::SettingsController> SettingsController;
    // Undo and redo of block edits, shown while building.
    engine::Ref<engine::Button> UndoButton;
    engine::Ref<engine::Button> RedoButton;
    // The desktop's key hints: a strip along the bottom of the screen and its text.
    engine::Ref<engine::SceneObject> KeyHints;
    engine::Ref<engine::Text> KeyHintsText;
    // In the pause menu: how far the map is from the upload minimum, as a text and a bar's fill.
    engine::Ref<engine::Text> UploadSizeText;
    engine::Ref<engine::RectTransform> UploadSizeFill;

    // Removes the listeners of the pause, resume, exit-and-save, exit, to-start, mode, set-start, help and
    // settings buttons, in this order, then of undo and redo.
    void OnDestroy() override;
};

}  // namespace Skyhop::BuildingGame
