#include "game/LevelRunTimer.h"

#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "game/BestTimes.h"

namespace Skyhop::Level {

void LevelRunTimer::Start() {
    LevelController* c = controller.get();
    if (!c) return;
    if (c->levelInfo()) mBest = BestTimes::Get(c->levelInfo()->id());
    // Subscribed after the controller's own handler, so the state is Finish when ours runs.
    mDetector = c->sceneObject()->GetComponent<Cubist::CollisionDetector>();
    if (mDetector) mFinishToken = mDetector->FinishWasTriggered.Subscribe([this] { OnFinish(); });
    mRestartToken = c->Restarted.Subscribe([this] { Reset(); });
}

void LevelRunTimer::Update() {
    LevelController* c = controller.get();
    // Presses before play starts (loading, a panel) do not start the clock.
    if (c && input && (c->State() != LevelUiState::GamePlay || !c->loadEnded()))
        mJumpPresses = input->JumpButton().pressCount();
    if (!c || mFinished || !c->loadEnded() || c->State() != LevelUiState::GamePlay) return;
    if (!mStarted) {
        engine::KitInput* in = input.get();
        // A tap of Jump may be over before this frame's Update: the press count keeps it.
        const bool jumped = in && in->JumpButton().pressCount() != mJumpPresses;
        const bool moving = in && (in->movementInput() != engine::Vector3{} || jumped);
        if (!moving) return;
        mStarted = true;
    }
    mElapsed += engine::Time::deltaTime();
}

void LevelRunTimer::OnFinish() {
    // Touching the finish again while it is up records nothing more.
    if (mFinished) return;
    mFinished = true;
    LevelController* c = controller.get();
    if (!c || !c->levelInfo() || !mStarted) return;
    const std::string id = c->levelInfo()->id();
    mNewBest = BestTimes::Record(id, mElapsed);
    mBest = BestTimes::Get(id);
    Finished.Invoke(mElapsed, mNewBest);
}

void LevelRunTimer::Reset() {
    mElapsed = 0;
    mStarted = mFinished = mNewBest = false;
}

void LevelRunTimer::OnDestroy() {
    if (mDetector) mDetector->FinishWasTriggered.Unsubscribe(mFinishToken);
    if (controller) controller->Restarted.Unsubscribe(mRestartToken);
}

}  // namespace Skyhop::Level
