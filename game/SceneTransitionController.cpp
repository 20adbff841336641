/*
 * Plays the overlay's animations and runs one remembered callback when the animator reports the
 * end. PlayAnimation stores the callback and raises _playSerial; the end event comes back by name
 * through OnAnimationEvent and reaches _invokeCallback. Comparing the serial before and after a
 * callback tells whether that callback started another play.
 */
#include "game/SceneTransitionController.h"

#include <string>

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"

namespace Skyhop {

void SceneTransitionController::Awake() {
    _animator = GetComponent<engine::Animator>();
}

void SceneTransitionController::OnDestroy() {
    _currentDoneCallback = nullptr;
}

void SceneTransitionController::PlayAnimation(std::string_view animationName, DoneCallback doneCallback) {
    // The end of "Disappear" leaves the object inactive, so a play has to activate it again.
    sceneObject()->SetActive(true);
    _currentDoneCallback = std::move(doneCallback);
    ++_playSerial;
    if (!_animator) _animator = GetComponent<engine::Animator>();
    if (!_animator) {
        engine::Log::Error(
            "SceneTransitionController: no Animator to play '" + std::string(animationName) + "'",
            sceneObject());
        return;
    }
    _animator->Play(animationName);
}

void SceneTransitionController::PlayAppearAnimation(DoneCallback doneCallback) {
    PlayAnimation("Appear", std::move(doneCallback));
}

void SceneTransitionController::PlayDisappearAnimation(DoneCallback doneCallback) {
    PlayAnimation("Disappear", std::move(doneCallback));
}

void SceneTransitionController::_invokeCallback() {
    if (!_currentDoneCallback) return;
    // A copy is run because the callback may call PlayAnimation, which replaces
    // _currentDoneCallback, or may destroy this object; either would destroy the function while it
    // executes.
    const DoneCallback callback = _currentDoneCallback;
    const std::uint64_t serial = _playSerial;
    const engine::Ref<SceneTransitionController> self(this);
    callback();
    // Forget it, unless the callback itself started a transition with a callback of its own.
    if (self && serial == _playSerial) _currentDoneCallback = nullptr;
}

void SceneTransitionController::OnDoneAppearAnimation() {
    _invokeCallback();
}

void SceneTransitionController::OnDoneDisappearAnimation() {
    // If the serial is 3 here and the callback plays "Appear", it becomes 4 and the overlay stays
    // active.
    const std::uint64_t serial = _playSerial;
    const engine::Ref<SceneTransitionController> self(this);
    _invokeCallback();
    // A callback that started another transition needs the overlay it just activated.
    if (self && serial == _playSerial) sceneObject()->SetActive(false);
}

bool SceneTransitionController::OnAnimationEvent(std::string_view functionName) {
    if (functionName == "OnDoneAppearAnimation") {
        OnDoneAppearAnimation();
        return true;
    }
    if (functionName == "OnDoneDisappearAnimation") {
        OnDoneDisappearAnimation();
        return true;
    }
    return false;
}

}  // namespace Skyhop
