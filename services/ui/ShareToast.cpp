/*
 * Shows one short message at a time and lets it remove itself. The desktop share's notifier picks
 * a text and posts Show to the main thread; Show builds the panel on the overlay's Toast layer,
 * and the ToastLife component on it runs the clock. No pointer to the toast is stored, so Current
 * finds it again by path.
 */
#include "services/ui/ShareToast.h"

#include <algorithm>

#include "engine/core/Component.h"
#include "engine/core/Threads.h"
#include "engine/core/Time.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/UiFactory.h"
#include "services/bridge/DesktopPlugins.h"
#include "services/ui/ServiceOverlay.h"
#include "services/ui/UiAdPresenter.h"

namespace Skyhop {

namespace {

constexpr const char* ToastName = "ShareToast";

// Counts real time down, fades its group out and removes its object.
class ToastLife : public engine::Behaviour {
public:
    float left = ShareToast::ShowSeconds + ShareToast::FadeSeconds;

    void Update() override {
        left -= engine::Time::unscaledDeltaTime();
        // The clamp makes one formula serve both phases: at 2.9 seconds left the ratio is 7.25 and
        // alpha stays 1, at 0.2 it is 0.5, and at 0 the toast is invisible as it is destroyed.
        if (auto* group = GetComponent<engine::CanvasGroup>())
            group->alpha = std::clamp(left / ShareToast::FadeSeconds, 0.0f, 1.0f);
        if (left <= 0) engine::Object::Destroy(sceneObject());
    }
};

}  // namespace

engine::SceneObject* ShareToast::Current() {
    engine::SceneObject* root = ServiceOverlay::Find();
    // The path joins the layer's name in ServiceOverlay with the name Show gives the panel; all of
    // them must change together.
    engine::SceneObject* toast = root ? root->Find(std::string("Toast/") + ToastName) : nullptr;
    return toast && !toast->IsDestroyed() ? toast : nullptr;
}

engine::SceneObject* ShareToast::Show(const std::string& message) {
    if (engine::SceneObject* old = Current()) engine::Object::Destroy(old);
    engine::SceneObject* layer = ServiceOverlay::GetLayer(ServiceOverlay::Layer::Toast);
    if (!layer) return nullptr;
    const engine::Theme& theme = engine::Theme::Get();
    engine::Image* panel = engine::ui::CreateSpriteImage(layer, ToastName, theme.roundSprite, true);
    panel->color = engine::Color{0, 0, 0, 0.78f};
    panel->raycastTarget = false;  // a message, not a wall: the screen below keeps working
    panel->rectTransform()->Place({0.5f, 0}, {0, 150}, {680, 88});
    engine::Text* text = engine::ui::CreateText(panel->sceneObject(), "Text", message, theme.fontSizes.body,
                                                engine::TextAnchor::MiddleCenter, theme.colors.text);
    text->rectTransform()->StretchWithMargins(24, 8, 24, 8);
    text->SetBestFit(true, 16, theme.fontSizes.body);
    // ToastLife fades the toast through this group, which covers the panel and its text at once.
    panel->sceneObject()->AddComponent<engine::CanvasGroup>();
    panel->sceneObject()->AddComponent<ToastLife>();
    return panel->sceneObject();
}

void InstallShareToast(ShareToast::Texts texts) {
    DesktopShare::SetNotifier([texts = std::move(texts)](const std::string&, bool copied) {
        // Chosen and copied here, so the posted call does not depend on the notifier still being
        // installed.
        std::string message = copied ? texts.copied : texts.notCopied;
        // The plug-in may be called from anywhere; widgets live on the main thread.
        engine::MainThreadQueue::RunOrPost([message] { ShareToast::Show(message); });
    });
}

void InstallServiceUi() {
    InstallUiAdPresenter();
    InstallShareToast();
}

}  // namespace Skyhop
