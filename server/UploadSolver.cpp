// Uploads are solved on workers of their own, one job per upload, and the verdict is stored in the queue;
// an answer may wait for it a while. Easy to get wrong: a second submit of an upload still being solved
// must join the job under way, not start another.
#include "server/UploadSolver.h"

#include <cmath>
#include <exception>

#include "engine/core/Log.h"
#include "leveltools/LevelWorld.h"
#include "leveltools/Solver.h"
#include "voxel/VoxelUtils.h"

namespace Skyhop::Server {

// The map is loaded into a world because the finish cells are looked up there, not in the text. A
// map that fails to load gives a reason as well, so the caller sees a refusal and not an
// exception.
std::optional<std::string> FinishlessMapReason(std::string_view mapText) {
    try {
        LevelTools::LevelWorld world(Cubist::VoxelUtils::ReadMapFileObject(mapText));
        if (world.finishCells().empty()) return std::string("the map has no finish block");
        return std::nullopt;
    } catch (const std::exception& e) {
        return std::string("the map is not a level map: ") + e.what();
    }
}

// Starts from NotProven, so a solve that finds no route and a map that does not load both end
// there, with the cause in why.
UploadVerdict JudgeMap(std::string_view mapText, const SolverLimits& limits) {
    UploadVerdict v;
    v.verdict = Verdict::NotProven;
    try {
        LevelTools::LevelWorld world(Cubist::VoxelUtils::ReadMapFileObject(mapText));
        LevelTools::SolveOptions options;
        options.maxSteps = limits.maxSteps;
        options.maxJobs = limits.maxJobs;
        options.maxSeconds = limits.seconds;
        LevelTools::SolveResult r = LevelTools::Solve(world, options);
        if (r.passable) {
            v.verdict = Verdict::Proven;
            // Rounded to whole milliseconds: 12.34567 becomes 12346 / 1000 = 12.346.
            v.routeTime = std::round(r.metrics.time * 1000.0) / 1000.0;
            v.routeJumps = r.metrics.jumps;
        } else {
            v.why = r.reason;
        }
    } catch (const std::exception& e) {
        v.why = std::string("the map is not a level map: ") + e.what();
    }
    return v;
}

UploadSolver::UploadSolver(std::shared_ptr<IReviewQueue> queue, int workers, SolverLimits limits)
    : mQueue(std::move(queue)), mLimits(limits), mPool(static_cast<std::size_t>(workers > 0 ? workers : 1)) {}

// The flag is set before the members go, so a job that still starts skips its solve.
UploadSolver::~UploadSolver() {
    mStopping = true;
}

std::shared_future<UploadVerdict> UploadSolver::Submit(std::int64_t id) {
    {
        // Held from the lookup until the job is in the pool, so two submits of one id cannot both
        // start a solve, and Run cannot look for its entry before it is there.
        std::lock_guard lock(mMutex);
        if (auto it = mJobs.find(id); it != mJobs.end()) return it->second.second;
        std::promise<UploadVerdict> promise;
        std::shared_future<UploadVerdict> future = promise.get_future().share();
        mJobs.emplace(id, std::make_pair(std::move(promise), future));
        mPool.Submit([this, id] { Run(id); });
        return future;
    }
}

int UploadSolver::SubmitUnchecked() {
    int n = 0;
    for (const UploadRecord& r : mQueue->List(std::nullopt, Verdict::Unchecked)) {
        Submit(r.id);
        ++n;
    }
    return n;
}

// The verdict is stored before the job is erased, so a submit never finds the job gone while its
// verdict is still unwritten. If storing fails, the waiting requests still get the verdict.
void UploadSolver::Run(std::int64_t id) {
    UploadVerdict v;
    if (!mStopping) {
        if (auto record = mQueue->Get(id)) {
            v = JudgeMap(record->upload.map, mLimits);
            if (!mQueue->SetVerdict(id, v)) engine::Log::Warning("upload " + std::to_string(id) + ": verdict not stored");
        }
    }
    std::lock_guard lock(mMutex);
    auto it = mJobs.find(id);
    if (it == mJobs.end()) return;
    // Waiting futures share the result's state, so erasing the promise right after this does not
    // take it from them.
    it->second.first.set_value(v);
    mJobs.erase(it);
}

}  // namespace Skyhop::Server
