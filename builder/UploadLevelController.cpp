/*
 * Blanks the form's text fields on disable through pointers to the members, skipping unset
 * references.
 */
#include "builder/UploadLevelController.h"

namespace Skyhop::BuildingGame {

void UploadLevelController::OnDisable() {
    for (const engine::Ref<engine::InputField>* field :
         {&YourNameInputField, &LevelNameInputField, &ShortDescriptionInputField})
        if (*field) (*field)->SetText("");
}

}  // namespace Skyhop::BuildingGame
