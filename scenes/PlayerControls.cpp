/*
 * Builds the kit's on-screen controls and then goes through the kit's buttons by index, tying each
 * label it finds to a localisation key.
 */
#include "scenes/PlayerControls.h"

#include "engine/ui/Text.h"
#include "scenes/CommonTemplates.h"

namespace Skyhop {

engine::OnScreenControls BuildPlayerControls(engine::SceneObject* parent, engine::KitInput* input) {
    // The order must match the numeric values of engine::KitButton, because the loop below casts
    // the index to that type. Swapping two keys would put the wrong words on two buttons.
    static constexpr const char* Keys[engine::KitButtonCount] = {"run",      "jump",        "fly_up",
                                                                 "fly_down", "place_block", "destroy_block"};
    engine::OnScreenControls controls = engine::BuildOnScreenControls(parent, input, {});
    // A button the kit did not create comes back as null and is skipped.
    for (std::size_t i = 0; i < engine::KitButtonCount; ++i)
        if (engine::SceneObject* button = controls.buttonObject(engine::KitButton(i)))
            CommonTemplates::Localize(button->GetComponentInChildren<engine::Text>(true), Keys[i]);
    return controls;
}

}  // namespace Skyhop
