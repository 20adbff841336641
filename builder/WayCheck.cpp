/*
 * Runs the level solver on a pool thread and brings a yes or no back through the main thread's
 * queue. The task owns its map, so the caller need not keep one while the search runs.
 */
#include "builder/WayCheck.h"

#include <string>
#include <utility>

#include "engine/core/Log.h"
#include "engine/core/Threads.h"
#include "leveltools/LevelWorld.h"
#include "leveltools/Solver.h"

namespace Skyhop::BuildingGame {

namespace {
// The maker is told while building: the check gives up sooner than a review would.
constexpr double CheckSeconds = 10;
}  // namespace

// Matches only at the start of the text; a reason that begins otherwise, even an empty one, counts
// as a verdict.
bool IsAVerdict(const std::string& reason) {
    return reason.rfind("the search ran out", 0) != 0;
}

void CheckForNoWay(Cubist::MapFileObject map, std::weak_ptr<int> alive, std::function<void(bool)> answer) {
    engine::ThreadPool::Shared().Submit(
        [map = std::move(map), alive = std::move(alive), answer = std::move(answer)] {
            const LevelTools::LevelWorld world(map);
            LevelTools::SolveOptions options;
            options.maxSeconds = CheckSeconds;
            const LevelTools::SolveResult solved = LevelTools::Solve(world, options);
            const bool noWay = !solved.passable && IsAVerdict(solved.reason);
            if (!solved.passable)
                engine::Log::Info("WayCheck: " + solved.reason + (noWay ? "" : " (no verdict)"));
            // Alive is tested inside the posted call, since the owner may go away during the
            // search or while the answer waits in the queue.
            engine::MainThreadQueue::Instance().Post([alive, answer, noWay] {
                if (alive.lock() && answer) answer(noWay);
            });
        });
}

}  // namespace Skyhop::BuildingGame
