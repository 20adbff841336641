#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/ui/Animator.h"

namespace Skyhop {

// Run when a transition animation has finished.
using DoneCallback = std::function<void()>;

// The full-screen transition overlay of every screen. "Appear" covers the screen, "Disappear" uncovers
// it; the overlay's animator raises OnDoneAppearAnimation / OnDoneDisappearAnimation at their ends.
class SceneTransitionController : public engine::Behaviour, public engine::IAnimationEventReceiver {
public:
    // Finds the animator on the same object.
    void Awake() override;
    // Forgets the remembered callback.
    void OnDestroy() override;

    // Activates the overlay, remembers doneCallback (replacing one remembered before, which never runs)
    // and plays the state from its start.
    void PlayAnimation(std::string_view animationName, DoneCallback doneCallback);
    // PlayAnimation("Appear", doneCallback).
    void PlayAppearAnimation(DoneCallback doneCallback);
    // PlayAnimation("Disappear", doneCallback); the callback may be empty.
    void PlayDisappearAnimation(DoneCallback doneCallback = nullptr);
    // End of "Appear": runs and forgets the callback; the overlay stays, covering the screen.
    void OnDoneAppearAnimation();
    // End of "Disappear": runs and forgets the callback, then deactivates the overlay.
    void OnDoneDisappearAnimation();

    // Animation events by name.
    bool OnAnimationEvent(std::string_view functionName) override;

    // True while a callback is remembered.
    bool hasDoneCallback() const { return bool(_currentDoneCallback); }

private:
    void _invokeCallback();

    engine::Ref<engine::Animator> _animator;
    DoneCallback _currentDoneCallback;
    // Counts PlayAnimation calls, so a callback that starts the next transition keeps its new callback.
    std::uint64_t _playSerial = 0;
};

}  // namespace Skyhop
