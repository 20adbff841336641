// Times a run by replaying its steps from the start: from the first active step to the first one that
// ends in a finish, both counted. Easy to get wrong: the checks go as in the level scene, finish before
// hazard before the fall, and a finish reached before the body ever moved is not a finished run.
#include "leveltools/RunTime.h"

#include <cmath>
#include <limits>

#include "engine/kit/MovementConstants.h"

namespace Skyhop::LevelTools {

double StepsToSeconds(long steps) {
    return double(steps) * double(engine::MovementConstants::FixedStep);
}

long RunSteps(long firstActiveStep, long finishStep) {
    return finishStep >= firstActiveStep && firstActiveStep >= 0 ? finishStep - firstActiveStep + 1 : 0;
}

RunTiming TimeRun(const LevelWorld& world, const std::vector<StepInput>& steps) {
    return TimeRun(world, steps, std::chrono::steady_clock::time_point::max());
}

RunTiming TimeRun(const LevelWorld& world, const std::vector<StepInput>& steps,
                  std::chrono::steady_clock::time_point deadline) {
    const bool bounded = deadline != std::chrono::steady_clock::time_point::max();
    RunTiming t;
    Body b{world.startPosition(), {}};
    float yaw = std::numeric_limits<float>::quiet_NaN(), sceneYaw = 0;
    for (std::size_t n = 0; n < steps.size(); ++n) {
        // The clock is read now and then only: a step costs far less than reading it.
        if (bounded && n % 512 == 0 && std::chrono::steady_clock::now() > deadline) {
            t.timedOut = true;
            t.failure = "the replay ran out of time at step " + std::to_string(n);
            return t;
        }
        const StepInput& in = steps[n];
        const engine::MovementInput move = in.ToMovementInput();
        if (t.firstActive < 0 && (move.move.x != 0 || move.move.z != 0 || move.jump)) t.firstActive = long(n);
        if (in.yaw != yaw) yaw = in.yaw, sceneYaw = SceneYaw(in.yaw);
        world.Step(b, move, sceneYaw);
        const engine::Vector3Int cell = LevelWorld::CellOf(b.pos);
        // The level scene looks at the finish layer before the hurt layer.
        if (world.IsFinish(cell)) {
            t.finished = t.firstActive >= 0;
            if (!t.finished) {
                t.failure = "the run reaches the finish before it moves";
                return t;
            }
            t.finishStep = long(n);
            t.seconds = StepsToSeconds(RunSteps(t.firstActive, t.finishStep));
            return t;
        }
        if (world.IsHurt(cell)) {
            t.failure = "the run touches a hazard at step " + std::to_string(n);
            return t;
        }
        if (b.pos.y < LevelWorld::MinimumY) {
            t.failure = "the run falls out of the world at step " + std::to_string(n);
            return t;
        }
    }
    t.failure = "the run never reaches a finish block";
    return t;
}

}  // namespace Skyhop::LevelTools
