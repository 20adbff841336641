#pragma once

#include <cstdint>
#include <optional>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Ref.h"
#include "engine/kit/FirstPersonMovement.h"
#include "engine/kit/KitInput.h"
#include "game/LevelController.h"

namespace Skyhop::Level {

// Times one attempt at the level in the body's fixed steps: from the first step that moves or jumps to the
// first step that ends in a finish block, both counted (levels/RunTime.h), so every frame rate, the offline
// replay and the server's check of a run give the same time. The body steps only in play, so loading and
// panels count nothing. At the finish the time goes to BestTimes once; a restart starts a fresh attempt.
// Sits beside LevelController, which it listens to.
class LevelRunTimer : public engine::Behaviour {
public:
    // Set by the scene layout.
    engine::Ref<LevelController> controller;
    engine::Ref<engine::KitInput> input;

    // Raised once per finished attempt with its time and whether it became the level's best.
    engine::Event<float, bool> Finished;

    // Seconds of this attempt so far (its final time once finished).
    float elapsed() const { return mElapsed; }
    // True once the player moved in this attempt.
    bool started() const { return mStarted; }
    // True once this attempt reached the finish.
    bool finished() const { return mFinished; }
    // True when the finished attempt set a new best time.
    bool newBest() const { return mNewBest; }
    // The level's stored best time (refreshed at a finish), or nullopt.
    std::optional<float> best() const { return mBest; }

    // Subscribes to the controller and its finish detector and reads the stored best.
    void Start() override;

private:
    void OnStep(const engine::MovementInput& in, engine::Vector3 pivot);
    void OnFinish();
    void Reset();

    float mElapsed = 0;
    bool mStarted = false, mFinished = false, mNewBest = false;
    std::optional<float> mBest;
    long mSteps = 0, mFirstActive = -1, mFinishStep = -1;  // steps of this attempt, counted from 0
    engine::Ref<Cubist::CollisionDetector> mDetector;
    engine::Ref<engine::FirstPersonMovement> mMovement;
};

}  // namespace Skyhop::Level
