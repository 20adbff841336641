// The main-thread queue and the worker pool, which wakes a sleeping worker only when the queued jobs
// outnumber the workers already awake and idle. Easy to get wrong: a wake sent and not yet taken counts
// as an awake worker, and no more go out than there are sleepers, so a burst wakes each sleeper once.
#include "engine/core/Threads.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <exception>
#include <string>
#include <utility>

#include "engine/core/Log.h"

namespace engine {
namespace {
// A default id stands for no thread, so until one is marked IsMainThread is false everywhere and
// RunOrPost queues its job.
std::atomic<std::thread::id> gMainThread{};
}

MainThreadQueue& MainThreadQueue::Instance() {
    static MainThreadQueue queue;
    return queue;
}

void MainThreadQueue::Post(std::function<void()> job) {
    std::lock_guard lock(mMutex);
    mJobs.push_back(std::move(job));
}

std::size_t MainThreadQueue::Drain() {
    if (gMainThread.load() == std::thread::id{}) MarkMainThread();
    std::deque<std::function<void()>> jobs;
    {
        std::lock_guard lock(mMutex);
        // Swapping the queue out lets a job call Post without deadlocking on the mutex, and keeps
        // a job that posts itself again from extending this drain forever.
        jobs.swap(mJobs);
    }
    // One failing job must not drop the ones queued after it.
    for (auto& job : jobs) {
        try {
            job();
        } catch (const std::exception& e) {
            Log::Error(std::string("Exception in a main-thread job: ") + e.what());
        } catch (...) {
            Log::Error("Unknown exception in a main-thread job");
        }
    }
    return jobs.size();
}

std::size_t MainThreadQueue::Pending() const {
    std::lock_guard lock(mMutex);
    return mJobs.size();
}

void MainThreadQueue::Clear() {
    std::lock_guard lock(mMutex);
    mJobs.clear();
}

bool MainThreadQueue::IsMainThread() { return gMainThread.load() == std::this_thread::get_id(); }

void MainThreadQueue::RunOrPost(std::function<void()> job) {
    // Run this way, the job overtakes those already queued, and its exceptions reach the caller
    // instead of the log.
    if (IsMainThread())
        job();
    else
        Instance().Post(std::move(job));
}

void MainThreadQueue::MarkMainThread() { gMainThread.store(std::this_thread::get_id()); }

ThreadPool::ThreadPool(std::size_t threads) {
    mWorkers.reserve(threads);
    for (std::size_t i = 0; i < threads; ++i) mWorkers.emplace_back([this] { WorkerLoop(); });
}

ThreadPool::~ThreadPool() {
    {
        std::lock_guard lock(mMutex);
        mStopping = true;
    }
    mWake.notify_all();
    for (auto& worker : mWorkers) worker.join();
}

bool ThreadPool::ThreadsAvailable() {
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
    return false;
#else
    return true;
#endif
}

ThreadPool& ThreadPool::Shared() {
#if defined(__EMSCRIPTEN_PTHREADS__)
    // A page's workers start with it (PTHREAD_POOL_SIZE in cmake/Web.cmake), so their number is fixed:
    // enough to build chunks beside the frame without taking a phone's every core.
    static ThreadPool pool(4);
#else
    static ThreadPool pool(ThreadsAvailable() ? std::max(2u, std::thread::hardware_concurrency()) : 0u);
#endif
    return pool;
}

namespace {
// The pool whose wakes the calling thread defers (DeferWakes), if any.
thread_local ThreadPool* tDeferring = nullptr;
}  // namespace

// A sleeping worker is woken only when the queue holds more jobs than the workers already awake and not
// busy will take (workers woken and not yet running count as awake, so a burst wakes each sleeper once).
// Workers look at the queue before they sleep, so no job is left waiting.
void ThreadPool::Submit(std::function<void()> job) {
    bool wake = false;
    {
        std::lock_guard lock(mMutex);
        mJobs.push_back(std::move(job));
        if (tDeferring != this) {
            const std::size_t awakeIdle = mWorkers.size() - mBusy - mSleeping + mPendingWakes;
            wake = mSleeping > mPendingWakes && mJobs.size() > awakeIdle;
            if (wake) ++mPendingWakes;
        }
    }
    if (wake) mWake.notify_one();
}

void ThreadPool::WakeForQueued() {
    std::size_t n = 0;
    {
        std::lock_guard lock(mMutex);
        const std::size_t awakeIdle = mWorkers.size() - mBusy - mSleeping + mPendingWakes;
        const std::size_t need = mJobs.size() > awakeIdle ? mJobs.size() - awakeIdle : 0;
        n = std::min(need, mSleeping - std::min(mSleeping, mPendingWakes));
        mPendingWakes += n;
    }
    for (std::size_t i = 0; i < n; ++i) mWake.notify_one();
}

ThreadPool::DeferWakes::DeferWakes(ThreadPool& pool) : mPool(pool), mOuter(tDeferring) {
    tDeferring = &pool;
}

ThreadPool::DeferWakes::~DeferWakes() {
    tDeferring = mOuter;
    if (mOuter != &mPool) mPool.WakeForQueued();
}

void ThreadPool::WaitIdle() {
    if (mWorkers.empty()) {
        while (RunQueued(1e9) > 0) {
        }
        return;
    }
    WakeForQueued();
    std::unique_lock lock(mMutex);
    mIdle.wait(lock, [this] { return mJobs.empty() && mBusy == 0; });
}

std::size_t ThreadPool::RunQueued(double seconds) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point end = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                                     std::chrono::duration<double>(std::min(seconds, 1e6)));
    std::size_t ran = 0;
    for (;;) {
        std::function<void()> job;
        {
            std::lock_guard lock(mMutex);
            if (mJobs.empty()) return ran;
            job = std::move(mJobs.front());
            mJobs.pop_front();
        }
        RunJob(job);
        ++ran;
        if (Clock::now() >= end) return ran;
    }
}

void ThreadPool::RunJob(std::function<void()>& job) {
    try {
        job();
    } catch (const std::exception& e) {
        Log::Error(std::string("thread pool job failed: ") + e.what());
    } catch (...) {
        Log::Error("thread pool job failed with an unknown exception");
    }
}

void ThreadPool::WorkerLoop() {
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock lock(mMutex);
            while (!mStopping && mJobs.empty()) {
                ++mSleeping;
                mWake.wait(lock);
                --mSleeping;
                if (mPendingWakes > 0) --mPendingWakes;
            }
            if (mJobs.empty()) return;  // stopping with nothing left
            job = std::move(mJobs.front());
            mJobs.pop_front();
            ++mBusy;
        }
        RunJob(job);
        {
            std::lock_guard lock(mMutex);
            --mBusy;
            if (mJobs.empty() && mBusy == 0) mIdle.notify_all();
        }
    }
}

}  // namespace engine
