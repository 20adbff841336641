#pragma once

#include <cstdint>
#include <optional>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Ref.h"
#include "engine/kit/KitInput.h"
#include "game/LevelController.h"

namespace Skyhop::Level {

// Times one attempt at the level: the clock starts at the player's first move or jump, runs while the
// level is in GamePlay and stops for good at the finish, where the time goes to BestTimes once. A restart
// starts a fresh attempt. Sits beside LevelController, which it listens to.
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
    // Starts the clock at the first move and counts the frame's time while in GamePlay.
    void Update() override;
    // Unsubscribes.
    void OnDestroy() override;

private:
    void OnFinish();
    void Reset();

    float mElapsed = 0;
    bool mStarted = false, mFinished = false, mNewBest = false;
    std::optional<float> mBest;
    std::uint32_t mJumpPresses = 0;
    engine::Ref<Cubist::CollisionDetector> mDetector;
    engine::SubscriptionToken mFinishToken, mRestartToken;
};

}  // namespace Skyhop::Level
