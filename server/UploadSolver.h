#pragma once

#include <atomic>
#include <cstdint>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/Threads.h"
#include "server/ReviewQueue.h"

// The solver's look at every upload: whether the level is proven passable, with the route's time and
// jumps, for the reviewer. It runs on its own workers with a bound on time and tries, so a crowd of large
// uploads neither stalls the server's other answers nor holds unbounded memory.

namespace Skyhop::Server {

// What one solve may spend.
struct SolverLimits {
    double seconds = 4;           // wall clock per upload
    long maxSteps = 8'000'000;    // fixed steps simulated
    int maxJobs = 20'000;         // moves tried (bounds the states kept)
};

// Why a map is refused before anything is stored: it has no finish block once loaded; nothing otherwise.
// The map must already be a level map.
std::optional<std::string> FinishlessMapReason(std::string_view mapText);
// The solver's verdict on a map (never Unchecked).
UploadVerdict JudgeMap(std::string_view mapText, const SolverLimits& limits);

// Solves queued uploads on a fixed set of workers and records each verdict in the queue. Each job reads
// its map from the queue when it starts, so waiting jobs hold only an id.
class UploadSolver {
public:
    UploadSolver(std::shared_ptr<IReviewQueue> queue, int workers, SolverLimits limits);
    // Queued jobs are dropped (their uploads stay unchecked and are queued again at the next start); a
    // running solve ends within its time bound.
    ~UploadSolver();
    UploadSolver(const UploadSolver&) = delete;
    UploadSolver& operator=(const UploadSolver&) = delete;

    // Queues an upload's solve (once while it waits or runs); the future gets the recorded verdict.
    std::shared_future<UploadVerdict> Submit(std::int64_t id);
    // Queues every upload still unchecked (those a stopped server left); how many.
    int SubmitUnchecked();

private:
    void Run(std::int64_t id);

    std::shared_ptr<IReviewQueue> mQueue;
    SolverLimits mLimits;
    std::mutex mMutex;
    std::map<std::int64_t, std::pair<std::promise<UploadVerdict>, std::shared_future<UploadVerdict>>> mJobs;
    std::atomic<bool> mStopping{false};
    engine::ThreadPool mPool;  // last: its workers stop before the rest goes
};

}  // namespace Skyhop::Server
