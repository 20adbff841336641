/*
 * Turns controller events and changes in the player's ground contact into one-shot sounds. Start
 * and finish sounds come through subscriptions, jumps and landings from comparing ground contact
 * frame by frame in Update. All go through Play, which stays silent without a source or clip.
 */
#include "game/LevelSounds.h"

#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"

namespace Skyhop::Level {

void LevelSounds::Awake() {
    mSource = sceneObject()->GetComponent<engine::AudioSource>();
    if (!mSource) mSource = sceneObject()->AddComponent<engine::AudioSource>();
}

void LevelSounds::Start() {
    if (!controller) return;
    mReadyToken = controller->LevelReady.Subscribe([this] { Play(LevelStartSound); });
    mRestartToken = controller->Restarted.Subscribe([this] { Play(LevelStartSound); });
    mStateToken = controller->StateChanged.Subscribe([this](LevelUiState state) {
        if (state == LevelUiState::Finish) Play(FinishSound);
    });
}

void LevelSounds::Update() {
    engine::FirstPersonMovement* m = movement.get();
    LevelController* c = controller.get();
    if (!m || !c) return;
    // Only the player's own moves: a teleport or a disabled body makes no sound.
    if (!m->isActiveAndEnabled() || c->State() != LevelUiState::GamePlay) {
        // Pretends the player stands, so touching ground on the first frame back in play makes no
        // landing sound.
        mWasGrounded = true;
        mAirborne = 0;
        return;
    }
    const bool grounded = m->isGrounded();
    if (!grounded) {
        // The upward speed tells a jump from walking off an edge.
        if (mWasGrounded && m->velocity().y > 0.5f) Play(JumpSound);
        // Three airborne frames of 0.1 s add up to 0.3 and landing is heard; two give 0.2, below
        // MinAirSeconds, and stay silent.
        mAirborne += engine::Time::deltaTime();
    } else if (!mWasGrounded) {
        if (mAirborne >= MinAirSeconds) Play(LandSound);
        mAirborne = 0;
    }
    mWasGrounded = grounded;
}

void LevelSounds::OnDestroy() {
    if (!controller) return;
    controller->LevelReady.Unsubscribe(mReadyToken);
    controller->Restarted.Unsubscribe(mRestartToken);
    controller->StateChanged.Unsubscribe(mStateToken);
}

void LevelSounds::Play(const engine::AudioClipPtr& clip) {
    if (mSource && clip) mSource->PlayOneShot(clip);
}

}  // namespace Skyhop::Level
