#pragma once

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Text.h"

namespace Skyhop::BuildingGame {

// The upload form of the my-levels screen; the screen wires its buttons.
class UploadLevelController : public engine::Behaviour {
public:
    engine::Ref<engine::Button> BackButton;
    engine::Ref<engine::Button> UploadButton;
    engine::Ref<engine::Button> TermsOfUseButton;
    // The busy overlay over the form while an upload runs.
    engine::Ref<engine::SceneObject> LevelUploadingPanel;
    engine::Ref<engine::Text> LevelVerifyProbabilityText;
    // Shown when the solver finds no way to a finish in the level about to be sent.
    engine::Ref<engine::Text> NoWayText;
    engine::Ref<engine::InputField> LevelNameInputField;
    engine::Ref<engine::InputField> YourNameInputField;
    engine::Ref<engine::InputField> ShortDescriptionInputField;

    // Hidden: the nickname, level name and description are cleared, in this order.
    void OnDisable() override;
};

}  // namespace Skyhop::BuildingGame
