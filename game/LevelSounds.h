#pragma once

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/kit/FirstPersonMovement.h"
#include "game/LevelController.h"

namespace Skyhop::Level {

// The level's play sounds beside the controller's hazard sounds: a chime when the level is ready or
// restarted, the finish fanfare, and the player's jumps and landings. Plays them as one-shots on its
// own AudioSource, so they never cut off the fizz or the fall.
class LevelSounds : public engine::Behaviour {
public:
    // Airborne time below which touching down again makes no landing sound (a step's bump).
    static constexpr float MinAirSeconds = 0.25f;

    // Set by the scene layout.
    engine::Ref<LevelController> controller;
    engine::Ref<engine::FirstPersonMovement> movement;
    engine::AudioClipPtr LevelStartSound, FinishSound, JumpSound, LandSound;

    // Finds or adds its audio source.
    void Awake() override;
    // Listens to the controller.
    void Start() override;
    // Watches the player leave and meet the ground.
    void Update() override;

private:
    void Play(const engine::AudioClipPtr& clip);

    engine::Ref<engine::AudioSource> mSource;
    bool mWasGrounded = true;
    float mAirborne = 0;
};

}  // namespace Skyhop::Level
