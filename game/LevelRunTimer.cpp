#include "game/LevelRunTimer.h"

#include "engine/core/SceneObject.h"
#include "engine/kit/FirstPersonMovement.h"
#include "game/BestTimes.h"
#include "leveltools/RunTime.h"

namespace Skyhop::Level {

void LevelRunTimer::Start() {
    LevelController* c = controller.get();
    if (!c) return;
    if (c->levelInfo()) mBest = BestTimes::Get(c->levelInfo()->id());
    // Subscribed after the controller's own handler, so the state is Finish when ours runs.
    mDetector = c->sceneObject()->GetComponent<Cubist::CollisionDetector>();
    if (mDetector) Listen(mDetector->FinishWasTriggered, [this] { OnFinish(); });
    Listen(c->Restarted, [this] { Reset(); });
    mMovement = input ? input->movement() : nullptr;
    if (mMovement)
        Listen(mMovement->Stepped,
               [this](const engine::MovementInput& in, float, engine::Vector3 p) { OnStep(in, p); });
}

void LevelRunTimer::OnStep(const engine::MovementInput& in, engine::Vector3 pivot) {
    // The body steps only in play after the load, so no panel or loading time is counted.
    if (mFinished) return;
    const long step = mSteps++;
    if (!mStarted && (in.move.x != 0 || in.move.z != 0 || in.jump)) {
        mStarted = true;
        mFirstActive = step;
    }
    if (!mStarted) return;
    // The step the pivot first stands in a finish block ends the time, whichever frame the detector sees it.
    if (mFinishStep < 0 && mDetector && mDetector->Contains(Cubist::ChunkType::Finish, pivot)) mFinishStep = step;
    mElapsed = float(LevelTools::StepsToSeconds(
        LevelTools::RunSteps(mFirstActive, mFinishStep >= 0 ? mFinishStep : step)));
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
    mSteps = 0;
    mFirstActive = mFinishStep = -1;
}

}  // namespace Skyhop::Level
