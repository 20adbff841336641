#pragma once

#include <functional>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"

namespace Skyhop {

// The keyboard's stand-ins for the pointer on every screen, found by the buttons' names so every screen
// gets them without wiring: Esc takes the way out of the top panel or alert, Enter its default button.
// "Top" is draw order: canvases by sorting order, then the hierarchy; only buttons on screen and
// interactable count, and only where a pointer at the button's centre would reach it (a busy overlay or a panel
// drawn over a button keeps keys from it as it keeps the pointer).
class KeyboardNavigation {
public:
    // The top alert's button for a key: OK of a message alert for both keys, No (Esc) or Yes (Enter) of a
    // yes/no alert; null when no alert is up.
    static engine::Button* AlertButton(bool confirm);
    // The way out of the top panel: the topmost BackButton, CloseButton, NoButton, CancelButton or
    // CloseLevelsAlertButton on screen; null when none.
    static engine::Button* CancelButton();
    // The default button: the first of OkButton, YesButton, PlayButton, NextLevelButton, ResumeButton,
    // ContinueButton, RestartButton, LocalLevelsButton, LevelsButton with one on screen (the topmost).
    static engine::Button* DefaultButton();
    // Presses the alert's button or the panel's way out; true when a button took Esc.
    static bool Escape();
    // Presses the alert's button or the default button; true when a button took Enter.
    static bool Enter();
};

// On a screen's canvas: Esc and Enter through KeyboardNavigation, not while the transition overlay covers
// the screen. Esc with nothing to close runs onNothingToClose (the main menu asks to quit).
class MenuKeys : public engine::Behaviour {
public:
    // The screen's transition overlay (keys wait while it is up); unset: never covered.
    engine::Ref<engine::CanvasGroup> overlay;
    std::function<void()> onNothingToClose;

    // True while the overlay covers the screen (a scene is being left or entered).
    bool covered() const;
    void Update() override;
};

}  // namespace Skyhop
