/*
 * Each factory wraps a lambda that forwards the job to its pool, queue or direct call.
 */
#include "engine/async/Scheduler.h"

#include "engine/core/Threads.h"

namespace engine::Schedulers {

Scheduler Pool() {
    return From(ThreadPool::Shared());
}

Scheduler MainThread() {
    return Scheduler([](Scheduler::Job job) { MainThreadQueue::Instance().Post(std::move(job)); });
}

Scheduler Immediate() {
    // The job runs inside Schedule itself, so an exception it throws reaches the caller.
    return Scheduler([](Scheduler::Job job) { job(); });
}

Scheduler From(ThreadPool& pool) {
    return Scheduler([&pool](Scheduler::Job job) { pool.Submit(std::move(job)); });
}

}  // namespace engine::Schedulers
