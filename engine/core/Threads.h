#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace engine {

// Work posted from any thread and run on the main thread at the start of the next frame.
class MainThreadQueue {
public:
    // The process-wide queue the frame loop drains.
    static MainThreadQueue& Instance();
    // Queues a job; safe from any thread.
    void Post(std::function<void()> job);
    // Runs every job queued before the call; jobs posted meanwhile wait for the next drain.
    std::size_t Drain();
    // Number of jobs waiting.
    std::size_t Pending() const;
    // Drops every waiting job (the test reset point).
    void Clear();
    // True on the thread that drains the queue (the first thread to call Drain or MarkMainThread).
    static bool IsMainThread();
    // Runs the job at once on the main thread, otherwise queues it for the next drain.
    static void RunOrPost(std::function<void()> job);
    // Makes the calling thread the main thread.
    static void MarkMainThread();

private:
    mutable std::mutex mMutex;
    std::deque<std::function<void()>> mJobs;
};

// A fixed set of worker threads running queued jobs in order of submission. A pool of no threads (a page
// that is not cross-origin isolated has none) keeps its jobs until the main thread runs them between
// frames (RunQueued) or waits for them (WaitIdle).
class ThreadPool {
public:
    explicit ThreadPool(std::size_t threads);
    ~ThreadPool();
    ThreadPool(const ThreadPool&) = delete;
    ThreadPool& operator=(const ThreadPool&) = delete;

    // The engine's shared pool (one worker per core, at least two).
    static ThreadPool& Shared();
    // Queues a job for a worker.
    void Submit(std::function<void()> job);
    // Blocks until every job submitted so far has finished; a pool of no threads runs them here.
    void WaitIdle();

    // While one lives, the jobs this thread submits to `pool` wake no sleeping worker; when the outermost one
    // ends, as many sleepers wake as the queued jobs need. For passes that queue many short jobs in a row (a
    // map's chunk builds): waking a worker costs the submitting thread a system call of some microseconds,
    // more than such a job, so waking one per job made the pass cost more than the jobs. Workers already
    // awake keep taking jobs meanwhile, and WaitIdle wakes the sleepers first, so nothing waits on it.
    class DeferWakes {
    public:
        explicit DeferWakes(ThreadPool& pool);
        ~DeferWakes();
        DeferWakes(const DeferWakes&) = delete;
        DeferWakes& operator=(const DeferWakes&) = delete;

    private:
        ThreadPool& mPool;
        ThreadPool* mOuter;
    };
    // Runs queued jobs on the calling thread, oldest first, until none is left or `seconds` have passed
    // (at least one runs); returns how many ran. For a pool of no threads.
    std::size_t RunQueued(double seconds);
    // True when this platform runs threads (false in a page without shared memory).
    static bool ThreadsAvailable();
    // Number of worker threads.
    std::size_t Size() const { return mWorkers.size(); }

private:
    void WorkerLoop();
    // Wakes as many sleeping workers as the queued jobs need beyond the workers awake and idle.
    void WakeForQueued();
    static void RunJob(std::function<void()>& job);

    std::mutex mMutex;
    std::condition_variable mWake;
    std::condition_variable mIdle;
    std::deque<std::function<void()>> mJobs;
    std::vector<std::thread> mWorkers;
    std::size_t mBusy = 0;
    std::size_t mSleeping = 0;      // workers waiting for a job
    std::size_t mPendingWakes = 0;  // wake-ups sent and not yet seen by a worker
    bool mStopping = false;
};

}  // namespace engine
