#pragma once

#include <string>

#include "engine/core/Template.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/SceneTransitionController.h"
#include "ui/KeyboardNavigation.h"
#include "ui/MessageAlertController.h"
#include "ui/SafeAreaController.h"
#include "ui/YesNoAlertController.h"

// The object templates every screen uses: the two alerts and the transition overlay, and a screen canvas
// that holds them in the right order.
namespace Skyhop::CommonTemplates {

// Seconds each transition clip takes.
inline constexpr float TransitionSeconds = 0.3f;

// A full-screen alert: a dimmed backdrop that swallows presses, a panel with MessageText and OkButton
// (labelled with the "ok" string). Instantiate it under the screen's canvas.
engine::Template<MessageAlertController> MessageAlert();
// The same with YesButton and NoButton ("yes" / "no").
engine::Template<YesNoAlertController> YesNoAlert();
// The transition cover: a full-screen opaque image with a CanvasGroup, an Animator with the states
// "Appear" (alpha 0 to 1) and "Disappear" (1 to 0), each TransitionSeconds long and ending with the event
// that calls OnDoneAppearAnimation / OnDoneDisappearAnimation, and the SceneTransitionController.
// Authored active and covering. Make it the canvas's last child so it draws above everything.
engine::Template<SceneTransitionController> TransitionOverlay();

// Gives the text widget a LocalizedText with `key`: it shows its authored (English) text until the
// localised one replaces it, and keeps it, with a warning, when the device language lacks the key.
engine::Text* Localize(engine::Text* text, const std::string& key);
// The same for the label of a button made by engine::ui::CreateButton.
engine::Button* Localize(engine::Button* button, const std::string& key);
// The localised text of `key`, or `fallback` when the strings table has none or cannot be read (logged).
// Only for texts that code puts on a widget itself; a fixed label takes Localize.
std::string Label(const char* key, const char* fallback);

// A modal panel: `root`, a full-screen dimmed backdrop that takes every press, and `box`, the framed panel
// of `size` in its middle.
struct ModalPanel {
    engine::SceneObject* root = nullptr;
    engine::SceneObject* box = nullptr;
};
// Makes one under `parent`: the backdrop named `name`, the panel `panelName`.
ModalPanel CreateModalPanel(engine::SceneObject* parent, const std::string& name, engine::Vector2 size,
                            const std::string& panelName = "Panel");

// A screen's canvas as every screen builds it.
struct ScreenCanvas {
    engine::Canvas* canvas = nullptr;
    // Fitted into the screen's safe area: put the screen's panels under it.
    engine::RectTransform* safeArea = nullptr;
    SafeAreaController* safeAreaController = nullptr;
    // The overlay, the canvas's last child.
    SceneTransitionController* transition = nullptr;
    // Esc and Enter for the screen's buttons (the level scene drives its own and switches this off).
    MenuKeys* keys = nullptr;
};

// A root object `name` with a Canvas (1280 × 720 reference), a SafeAreaController fitting a "SafeArea"
// child, and the transition overlay "SceneTransition" after it. Children added later to the canvas draw
// above the overlay; add panels under safeArea instead, and give alerts the overlay's sibling index.
ScreenCanvas CreateScreenCanvas(const std::string& name = "Canvas");
// The screen's LoadingText: a heading-sized "loading" in the middle of the canvas, after the overlay so it
// shows over the cover; hidden until a screen change shows it. Make it after CreateScreenCanvas.
engine::Text* CreateLoadingText(const ScreenCanvas& screen);

// Instantiates `alert` under the canvas just below the transition overlay (the overlay moves up one).
template <class T>
T* InstantiateBelowOverlay(const engine::Template<T>& alert, const ScreenCanvas& screen) {
    T* made = alert.Instantiate(screen.canvas->sceneObject());
    if (made && screen.transition)
        made->transform().SetSiblingIndex(screen.transition->transform().GetSiblingIndex());
    return made;
}

}  // namespace Skyhop::CommonTemplates
