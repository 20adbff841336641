/*
 * Shows a short message on a canvas of its own, built in code. Show clears earlier toasts, builds
 * the canvas, panel and text, then attaches a Toast that counts down in Update and destroys the
 * whole canvas object when time runs out.
 */
#include "ui/Toast.h"

#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/UiFactory.h"

namespace Skyhop {

Toast* Toast::Show(const std::string& message, float seconds) {
    engine::Scene* scene = engine::SceneManager::activeScene();
    if (!scene) return nullptr;
    // A new message replaces the old one instead of being drawn over it.
    for (Toast* old : scene->FindObjectsOfType<Toast>()) engine::Object::Destroy(old->sceneObject());

    const engine::Theme& theme = engine::Theme::Get();
    engine::Canvas* canvas = engine::ui::CreateCanvas("Toast");
    if (!canvas) return nullptr;
    canvas->sortingOrder = 1000;  // above every screen's canvas, the ads' too
    engine::SceneObject* root = canvas->sceneObject();
    engine::Image* panel = engine::ui::CreatePanel(root, "Panel");
    panel->rectTransform()->Place({0.5f, 0}, {0, 120}, {1000, 110});
    panel->raycastTarget = false;  // it never takes a click meant for the screen
    engine::Text* text = engine::ui::CreateText(panel->sceneObject(), "Text", message, theme.fontSizes.small,
                                                engine::TextAnchor::MiddleCenter, theme.colors.text);
    text->rectTransform()->StretchWithMargins(24, 12, 24, 12);
    text->SetBestFit(true, 16, theme.fontSizes.small);
    text->raycastTarget = false;

    // Sits on the canvas object itself, so destroying its own object takes the panel and text
    // along.
    auto* toast = root->AddComponent<Toast>();
    toast->mMessage = message;
    // Zero or negative seconds end the toast at its first Update.
    toast->mLeft = seconds;
    return toast;
}

void Toast::Update() {
    // Unscaled time keeps the countdown running while game time is paused.
    mLeft -= engine::Time::unscaledDeltaTime();
    if (mLeft <= 0) engine::Object::Destroy(sceneObject());
}

}  // namespace Skyhop
