#pragma once

#include <functional>
#include <utility>

namespace engine {

class ThreadPool;

// Where a piece of stream work runs: a small value wrapping "run this job somewhere".
class Scheduler {
public:
    using Job = std::function<void()>;

    // Wraps a function that queues or runs a job.
    explicit Scheduler(std::function<void(Job)> schedule) : mSchedule(std::move(schedule)) {}
    // Hands a job to this scheduler.
    void Schedule(Job job) const { mSchedule(std::move(job)); }

private:
    std::function<void(Job)> mSchedule;
};

namespace Schedulers {
// The engine's shared thread pool.
Scheduler Pool();
// The main-thread queue: jobs run at the next MainThreadQueue::Drain, even when posted from the main thread.
Scheduler MainThread();
// Runs the job at once on the calling thread.
Scheduler Immediate();
// A given thread pool (it must outlive every stream using it).
Scheduler From(ThreadPool& pool);
}  // namespace Schedulers

}  // namespace engine
