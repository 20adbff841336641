#pragma once

#include <functional>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/ui/Button.h"
#include "ui/SettingsController.h"
#include "ui/YesNoAlertController.h"

namespace Skyhop {

// The desktop's additions to the main menu: Settings opens the settings panel (saved and applied on its
// back button, as in the level's pause menu), Quit ends the game, and AskToQuit puts the question (Esc on
// the menu with nothing else to close).
class MainMenuDesktop : public engine::Behaviour {
public:
    // Set by the scene layout.
    engine::Ref<engine::Button> SettingsButton;
    engine::Ref<engine::Button> QuitButton;
    engine::Ref<SettingsController> Settings;
    // Makes the yes/no alert over the menu (below the transition overlay).
    std::function<YesNoAlertController*()> MakeAlert;

    // Asks "quit_question"; yes quits, no closes the alert. Nothing when the question is already up.
    void AskToQuit();
    // True while the question is up.
    bool asking() const { return bool(mAlert); }

    // Wires the buttons.
    void Awake() override;
    // Drops the listeners of its buttons.
    void OnDestroy() override;

private:
    engine::Ref<YesNoAlertController> mAlert;
};

}  // namespace Skyhop
