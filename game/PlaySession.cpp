/*
 * Runs the part of a play scene that its controller hands over: it passes loader and detector
 * events to the controller's handlers, opens and closes the settings panel, and shows alerts.
 * Begin must come first, since it stores the canvas and the handlers that the other methods read.
 * The session changes the controller's widgets only through hideAll and redraw, and keeps
 * references to its alerts so that AlertShown can answer.
 */
#include "game/PlaySession.h"

#include <utility>

#include "engine/core/Log.h"
#include "game/ScreenChange.h"
#include "game/StringsManager.h"
#include "ui/SettingsUtils.h"
#include "ui/Shown.h"

namespace Skyhop {

void PlaySession::Begin(Canvas canvas, Handlers handlers) {
    mCanvas = std::move(canvas);
    mHandlers = std::move(handlers);
    mLoader = mOwner.GetComponent<Cubist::VoxelLoader>();
    mDetector = mOwner.GetComponent<Cubist::CollisionDetector>();
    if (mHandlers.applySettings)
        mHandlers.applySettings(SettingsUtils::GetCameraSensitivity(), SettingsUtils::GetJumpButtonSize());

    // A missing loader is logged as an error, while a missing detector just leaves finish and hurt
    // unsubscribed.
    if (Cubist::VoxelLoader* l = mLoader.get()) {
        if (mHandlers.didLoad) mOwner.Listen(l->VoxelDidLoad, mHandlers.didLoad);
        if (mHandlers.willLoad) mOwner.Listen(l->VoxelWillLoad, mHandlers.willLoad);
        if (mHandlers.errorLoad) mOwner.Listen(l->VoxelErrorLoad, mHandlers.errorLoad);
    } else {
        engine::Log::Error(std::string(mName) + ": no VoxelLoader on this object", mOwner.sceneObject());
    }
    if (Cubist::CollisionDetector* d = mDetector.get()) {
        if (mHandlers.finish) mOwner.Listen(d->FinishWasTriggered, mHandlers.finish);
        if (mHandlers.hurt) mOwner.Listen(d->HurtWasTriggered, mHandlers.hurt);
    }

    // These listeners capture the session itself, so it has to live as long as the owner's
    // subscriptions.
    if (mCanvas.settingsButton) mOwner.Listen(mCanvas.settingsButton->onClick, [this] { OpenSettings(); });
    if (mCanvas.settings && mCanvas.settings->BackButton)
        mOwner.Listen(mCanvas.settings->BackButton->onClick, [this] { CloseSettings(); });
}

void PlaySession::OpenSettings() {
    // Hiding comes first: hideAll may cover the settings panel too, and would undo the showing if
    // it ran after it.
    if (mHandlers.hideAll) mHandlers.hideAll();
    SetShown(mCanvas.settings, true);
}

void PlaySession::CloseSettings() {
    float sensitivity = 0, size = 0;
    // The sliders are stored even when there is no applySettings handler, because
    // StoreSliderValues is tested before it.
    if (mCanvas.settings && mCanvas.settings->StoreSliderValues(sensitivity, size) && mHandlers.applySettings)
        mHandlers.applySettings(sensitivity, size);
    // Everything is hidden before redraw brings back the widgets of the current state.
    if (mHandlers.hideAll) mHandlers.hideAll();
    if (mHandlers.redraw) mHandlers.redraw();
}

MessageAlertController* PlaySession::ShowAlert(const std::string& message) {
    static const engine::Template<MessageAlertController> none;
    // The template is a field of the root canvas, so its pointer is followed only while the root
    // reference still holds. Otherwise the empty `none` stands in, as there is nothing to
    // dereference.
    const bool hasRoot = bool(mCanvas.root) && mCanvas.alertTemplate;
    MessageAlertController* alert = CreateAndShowAlert(
        hasRoot ? *mCanvas.alertTemplate : none, hasRoot ? mCanvas.root->sceneObject() : nullptr,
        mCanvas.transition ? &mCanvas.transition->transform() : nullptr, message, mName,
        mOwner.sceneObject());
    if (!alert) return nullptr;
    // Kept so the cursor stays free while any alert is up.
    std::erase_if(mAlerts, [](const engine::Ref<MessageAlertController>& a) { return !a; });
    // Entries whose alert has gone were dropped just above, so the list doesn't grow with each
    // alert of a long session.
    mAlerts.emplace_back(alert);
    return alert;
}

bool PlaySession::AlertShown() const {
    for (const engine::Ref<MessageAlertController>& a : mAlerts)
        if (IsShown(a)) return true;
    return false;
}

void PlaySession::ShowErrorAlert(std::function<void()> then) {
    if (mHandlers.hideAll) mHandlers.hideAll();
    if (MessageAlertController* alert = ShowAlert(StringsManager::Instance().GetString("error_has_occurred")))
        alert->CloseOnOk(std::move(then));
}

void PlaySession::LeaveTo(const std::string& scene) {
    ScreenChange::LoadSceneAfterTransition(mCanvas.transition, mCanvas.loadingText, scene,
                                           mOwner.sceneObject());
}

}  // namespace Skyhop
