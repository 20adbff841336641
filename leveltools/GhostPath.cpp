// Replays recorded steps into ghost paths, and turns what the movement got back into a step a script can
// hold. Easy to get wrong: the heading is turned through the player's rotation again on replay, so the
// written yaw is the float, found nearby or a turn away, whose read-back is exactly the heading used.
#include "leveltools/GhostPath.h"

#include <cmath>
#include <limits>

namespace Skyhop::LevelTools {

std::vector<engine::Vector3> SimulatePath(const LevelWorld& world, const std::vector<StepInput>& steps) {
    std::vector<engine::Vector3> path;
    path.reserve(steps.size());
    Body b{world.startPosition(), {}};
    float yaw = std::numeric_limits<float>::quiet_NaN(), sceneYaw = 0;
    for (const StepInput& in : steps) {
        if (in.yaw != yaw) yaw = in.yaw, sceneYaw = SceneYaw(in.yaw);
        world.Step(b, in.ToMovementInput(), sceneYaw);
        path.push_back(b.pos);
    }
    return path;
}

std::size_t FirstActiveStep(const std::vector<StepInput>& steps) {
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const engine::MovementInput in = steps[i].ToMovementInput();
        if (in.move.x != 0 || in.move.z != 0 || in.jump) return i;
    }
    return steps.size();
}

std::optional<StepInput> RecordableStep(const engine::MovementInput& input, float yawDegrees) {
    StepInput s;
    s.run = input.run;
    s.jump = input.jump;
    // Keys give -1, 0 or 1 on each axis; the movement cuts a diagonal to length 1 itself.
    auto axis = [](float v) { return std::int8_t(v > 0 ? 1 : v < 0 ? -1 : 0); };
    s.moveX = axis(input.move.x);
    s.moveZ = axis(input.move.z);
    const engine::Vector3 keys = s.ToMovementInput().move;
    // A diagonal from the keys may come already cut to length 1: the movement gives both the same.
    const bool exactKeys =
        keys == input.move || (s.moveX != 0 && s.moveZ != 0 && keys.normalized() == input.move);
    if (!exactKeys) {
        // A stick pushed part way: kept as the movement received it. The movement reads only x and z and
        // cuts a longer vector to length 1 itself, so replaying the same two floats moves the same.
        // Every stick stays within -1..1 on each axis; a move past that is none a stick or key gives.
        const float x = input.move.x, z = input.move.z;
        if (!std::isfinite(x) || !std::isfinite(z) || std::fabs(x) > 1.0f || std::fabs(z) > 1.0f)
            return std::nullopt;
        s.moveX = s.moveZ = 0;
        s.stick = true;
        s.stickX = x;
        s.stickZ = z;
    }
    // The heading goes through the player's rotation again on replay: find the written value that comes
    // back as this one. Itself nearly always; some read-backs only come from a turn a full circle away,
    // and a few floats either side of it.
    for (float base :
         {yawDegrees, yawDegrees - 360.0f, yawDegrees + 360.0f, yawDegrees - 720.0f, yawDegrees + 720.0f}) {
        float up = base, down = base;
        for (int i = 0; i < 16; ++i) {
            if (SceneYaw(up) == yawDegrees) return s.yaw = up, s;
            if (SceneYaw(down) == yawDegrees) return s.yaw = down, s;
            up = std::nextafter(up, std::numeric_limits<float>::infinity());
            down = std::nextafter(down, -std::numeric_limits<float>::infinity());
        }
    }
    return std::nullopt;
}

}  // namespace Skyhop::LevelTools
