/*
 * Supplies the parts that menu screens share: the canvas with its safe area, transition overlay
 * and key handling, the modal panel, the loading text, the two alerts and the helpers for
 * translated captions. A screen calls CreateScreenCanvas first and hangs its own objects on the
 * returned struct. Alerts and the overlay are templates whose lambdas build a fresh object tree on
 * each instantiation, with the controller on the root and its fields already set.
 */
#include "scenes/CommonTemplates.h"

#include <exception>
#include <memory>

#include "engine/core/Log.h"
#include "engine/ui/Animator.h"
#include "engine/ui/UiFactory.h"
#include "game/LocalizedText.h"
#include "game/StringsManager.h"
#include "ui/ButtonClickSound.h"
#include "ui/KeyboardNavigation.h"

namespace Skyhop::CommonTemplates {

// Gives the translated string, or the fallback when the entry is empty or reading the table throws
// a standard exception, so a caption never stops a screen from being built. The fallback must not
// be null, since it is turned into a std::string.
std::string Label(const char* key, const char* fallback) {
    try {
        std::string s = StringsManager::Instance().GetString(key);
        return s.empty() ? fallback : s;
    } catch (const std::exception& e) {
        engine::Log::Error(std::string("The strings table can't be read: ") + e.what());
        return fallback;
    }
}

// Attaches the component that holds the key and passes the text back, so calls can be nested. A
// null text is let through untouched. It doesn't look for an earlier LocalizedText, so call it
// once per text.
engine::Text* Localize(engine::Text* text, const std::string& key) {
    if (text) text->sceneObject()->AddComponent<LocalizedText>()->WordKey = key;
    return text;
}

// The key goes on the button's label. A button without one is returned unchanged, because the text
// overload accepts null.
engine::Button* Localize(engine::Button* button, const std::string& key) {
    if (button) Localize(engine::ui::ButtonLabel(button), key);
    return button;
}

// The panel is a child of the dimmed backdrop. Callers get both: the first for the controller and
// for showing or hiding the whole, the second as parent for the contents.
ModalPanel CreateModalPanel(engine::SceneObject* parent, const std::string& name, engine::Vector2 size,
                            const std::string& panelName) {
    engine::Image* dim = engine::ui::CreateImage(parent, name, engine::Theme::Get().colors.dim);
    engine::Image* panel = engine::ui::CreatePanel(dim->sceneObject(), panelName);
    panel->rectTransform()->Place({0.5f, 0.5f}, {0, 0}, size);
    return {dim->sceneObject(), panel->sceneObject()};
}

// Needs a screen whose canvas was created, as the pointer is used unchecked. The text hangs on the
// canvas, not the safe area, and starts hidden until a controller turns it on.
engine::Text* CreateLoadingText(const ScreenCanvas& screen) {
    const engine::Theme& theme = engine::Theme::Get();
    engine::Text* text = Localize(
        engine::ui::CreateText(screen.canvas->sceneObject(), "LoadingText", "Loading…",
                               theme.fontSizes.heading, engine::TextAnchor::MiddleCenter, theme.colors.text),
        "loading");
    text->rectTransform()->Place({0.5f, 0.5f}, {0, 0}, {800, 80});
    text->sceneObject()->SetActive(false);
    return text;
}

namespace {

// The backdrop and panel both alerts share; returns the panel.
engine::SceneObject* AlertFrame(engine::SceneObject* root) {
    const engine::Theme& theme = engine::Theme::Get();
    // The root comes from a bare CreateChild or Create, so it has to be given a rect and stretched
    // here before the backdrop can cover the screen.
    engine::EnsureRectTransform(root)->Stretch();
    auto* dim = root->AddComponent<engine::Image>();
    dim->sprite = theme.whiteSprite;
    dim->color = theme.colors.dim;  // catches presses meant for the screen below
    engine::Image* panel = engine::ui::CreatePanel(root, "Panel");
    panel->rectTransform()->Place({0.5f, 0.5f}, {0, 0},
                                  {theme.metrics.alertWidth, theme.metrics.alertHeight});
    return panel->sceneObject();
}

// Starts empty for the alert's controller to fill. Long messages shrink from the body size to 20
// at the least.
engine::Text* AlertText(engine::SceneObject* panel) {
    engine::Text* t = engine::ui::CreateText(panel, "MessageText", "", engine::Theme::Get().fontSizes.body);
    t->rectTransform()->StretchWithMargins(40, 150, 40, 36);
    t->SetBestFit(true, 20, engine::Theme::Get().fontSizes.body);
    return t;
}

// `x` is the distance from the middle of the panel's bottom edge: 0 centres a lone button, and a
// pair uses opposite signs.
engine::Button* AlertButton(engine::SceneObject* panel, const char* name, const std::string& label, float x) {
    engine::Button* b = engine::ui::CreateButton(panel, name, label);
    const auto& m = engine::Theme::Get().metrics;
    b->rectTransform()->Place({0.5f, 0}, {x, 36}, {m.buttonWidth * 0.8f, m.buttonHeight});
    return b;
}

// The event sits at the very end of the clip, so it fires when the alpha has reached `to`. Its
// name has to match what the listener expects, or the end of the fade goes unnoticed.
std::shared_ptr<const engine::AnimationClip> Fade(float from, float to, const char* doneEvent) {
    auto clip = std::make_shared<engine::AnimationClip>();
    clip->duration = TransitionSeconds;
    clip->bindings.push_back(engine::AnimationBinding::CanvasGroupAlpha(
        engine::AnimationCurve::EaseInOut(0, from, TransitionSeconds, to)));
    clip->events.push_back({TransitionSeconds, doneEvent});
    return clip;
}
}  // namespace

engine::Template<MessageAlertController> MessageAlert() {
    return engine::Template<MessageAlertController>([](engine::SceneObject* parent) {
        engine::SceneObject* root =
            parent ? parent->CreateChild("MessageAlert") : engine::SceneObject::Create("MessageAlert");
        engine::SceneObject* panel = AlertFrame(root);
        auto* alert = root->AddComponent<MessageAlertController>();
        alert->MessageText = AlertText(panel);
        alert->OkButton = Localize(AlertButton(panel, "OkButton", "OK", 0), "ok");
        return alert;
    });
}

engine::Template<YesNoAlertController> YesNoAlert() {
    return engine::Template<YesNoAlertController>([](engine::SceneObject* parent) {
        engine::SceneObject* root =
            parent ? parent->CreateChild("YesNoAlert") : engine::SceneObject::Create("YesNoAlert");
        engine::SceneObject* panel = AlertFrame(root);
        auto* alert = root->AddComponent<YesNoAlertController>();
        alert->MessageText = AlertText(panel);
        // Buttons are 0.8 of the theme width and their centres 0.9 apart, leaving a gap of 0.1.
        // With a width of 300 that means buttons of 240 at -135 and 135, with 30 between them.
        const float apart = engine::Theme::Get().metrics.buttonWidth * 0.45f;
        alert->YesButton = Localize(AlertButton(panel, "YesButton", "Yes", -apart), "yes");
        alert->NoButton = Localize(AlertButton(panel, "NoButton", "No", apart), "no");
        return alert;
    });
}

engine::Template<SceneTransitionController> TransitionOverlay() {
    return engine::Template<SceneTransitionController>([](engine::SceneObject* parent) {
        // Built on the first instantiation and shared by later overlays, which works because the
        // clips are const.
        static const auto appear = Fade(0, 1, "OnDoneAppearAnimation");
        static const auto disappear = Fade(1, 0, "OnDoneDisappearAnimation");
        engine::SceneObject* root =
            parent ? parent->CreateChild("SceneTransition") : engine::SceneObject::Create("SceneTransition");
        engine::EnsureRectTransform(root)->Stretch();
        auto* cover = root->AddComponent<engine::Image>();
        cover->sprite = engine::Theme::Get().whiteSprite;
        cover->color = engine::Theme::Get().colors.overlay;
        // The fade clips animate this group's alpha, so it has to be on the same object as the
        // animator.
        root->AddComponent<engine::CanvasGroup>();
        auto* animator = root->AddComponent<engine::Animator>();
        animator->AddState("Appear", appear);
        animator->AddState("Disappear", disappear);
        return root->AddComponent<SceneTransitionController>();
    });
}

ScreenCanvas CreateScreenCanvas(const std::string& name) {
    ScreenCanvas s;
    s.canvas = engine::ui::CreateCanvas(name);
    // On failure the other members keep their defaults, so callers must test `canvas` before using
    // the rest.
    if (!s.canvas) return s;
    engine::SceneObject* root = s.canvas->sceneObject();
    s.safeArea = engine::ui::CreateRect(root, "SafeArea");
    s.safeAreaController = root->AddComponent<SafeAreaController>();
    s.safeAreaController->Rects.push_back(s.safeArea);
    // Placed under the canvas root rather than the safe area, so the fade also covers the margins
    // outside it.
    s.transition = TransitionOverlay().Instantiate(root);
    root->AddComponent<ButtonClickSound>();
    s.keys = root->AddComponent<MenuKeys>();
    // Gives the key handling the overlay's canvas group, the same one the fades change.
    if (s.transition) s.keys->overlay = s.transition->sceneObject()->GetComponent<engine::CanvasGroup>();
    return s;
}

}  // namespace Skyhop::CommonTemplates
