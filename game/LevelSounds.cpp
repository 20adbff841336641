/*
 * Turns level events and the player's ground contact into one-shot sounds. Start hooks the
 * controller's events, while Update compares this frame's grounded flag with the last one to find
 * take-offs and touchdowns. Both routes end in Play, which does nothing when the source or the
 * clip is missing.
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
    Listen(controller->LevelReady, [this] { Play(LevelStartSound); });
    Listen(controller->Restarted, [this] { Play(LevelStartSound); });
    Listen(controller->StateChanged, [this](LevelUiState state) {
        if (state == LevelUiState::Finish) Play(FinishSound);
    });
}

void LevelSounds::Update() {
    engine::FirstPersonMovement* m = movement.get();
    LevelController* c = controller.get();
    if (!m || !c) return;
    // Only the player's own moves: a teleport or a disabled body makes no sound.
    if (!m->isActiveAndEnabled() || c->State() != LevelUiState::GamePlay) {
        // Air time from before the interruption is dropped, so a later landing is judged only by
        // the time since play resumed.
        mWasGrounded = true;
        mAirborne = 0;
        return;
    }
    const bool grounded = m->isGrounded();
    if (!grounded) {
        // Walking off an edge also leaves the ground, but without upward speed, so it stays
        // silent.
        if (mWasGrounded && m->velocity().y > 0.5f) Play(JumpSound);
        mAirborne += engine::Time::deltaTime();
    } else if (!mWasGrounded) {
        if (mAirborne >= MinAirSeconds) Play(LandSound);
        mAirborne = 0;
    }
    mWasGrounded = grounded;
}

void LevelSounds::Play(const engine::AudioClipPtr& clip) {
    if (mSource && clip) mSource->PlayOneShot(clip);
}

}  // namespace Skyhop::Level
