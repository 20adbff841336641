#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>

#include "engine/core/Threads.h"

namespace engine {

TEST(ThreadPool, RunsEveryJobWhetherWorkersSleepOrNot) {
    ThreadPool pool(4);
    std::atomic<int> done{0};
    for (int round = 0; round < 50; ++round) {
        // Bursts of short jobs, with pauses that let every worker fall asleep in between.
        for (int i = 0; i < 20; ++i) pool.Submit([&done] { done.fetch_add(1); });
        if (round % 10 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    pool.WaitIdle();
    EXPECT_EQ(done.load(), 1000);
}

TEST(ThreadPool, DeferredWakesStillRunTheJobs) {
    ThreadPool pool(3);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));  // every worker asleep
    std::atomic<int> done{0};
    {
        ThreadPool::DeferWakes defer(pool);
        {
            ThreadPool::DeferWakes nested(pool);
            for (int i = 0; i < 10; ++i) pool.Submit([&done] { done.fetch_add(1); });
        }
        for (int i = 0; i < 10; ++i) pool.Submit([&done] { done.fetch_add(1); });
    }
    pool.WaitIdle();
    EXPECT_EQ(done.load(), 20);
}

TEST(ThreadPool, WaitIdleInsideADeferredScopeWakesTheWorkers) {
    ThreadPool pool(2);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    std::atomic<int> done{0};
    ThreadPool::DeferWakes defer(pool);
    for (int i = 0; i < 5; ++i) pool.Submit([&done] { done.fetch_add(1); });
    pool.WaitIdle();  // would wait forever if the deferred wakes were never sent
    EXPECT_EQ(done.load(), 5);
}

// A pool of no threads is what a page without shared memory gets: its jobs must run, in order, on the
// thread that asks, and never before.
TEST(ThreadPool, PoolWithoutThreadsRunsJobsOnTheCallerInOrder) {
    ThreadPool pool(0);
    EXPECT_EQ(pool.Size(), 0u);
    std::vector<int> order;
    std::vector<std::thread::id> ranOn;
    for (int i = 0; i < 3; ++i)
        pool.Submit([&, i] {
            order.push_back(i);
            ranOn.push_back(std::this_thread::get_id());
        });
    EXPECT_TRUE(order.empty()) << "a job ran before the main thread asked";

    EXPECT_EQ(pool.RunQueued(1e6), 3u);
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
    for (std::thread::id id : ranOn) EXPECT_EQ(id, std::this_thread::get_id());
    EXPECT_EQ(pool.RunQueued(1e6), 0u);
}

TEST(ThreadPool, RunQueuedStopsAtItsBudgetButRunsOneJob) {
    ThreadPool pool(0);
    int ran = 0;
    for (int i = 0; i < 4; ++i) pool.Submit([&] { ++ran; });
    EXPECT_EQ(pool.RunQueued(0), 1u);
    EXPECT_EQ(ran, 1);
    // WaitIdle on a pool of no threads cannot wait for anyone: it runs the rest, and jobs they queue.
    pool.Submit([&] { pool.Submit([&] { ran += 10; }); });
    pool.WaitIdle();
    EXPECT_EQ(ran, 14);
}

TEST(ThreadPool, FailingJobDoesNotStopTheOnesAfterIt) {
    for (std::size_t threads : {std::size_t(0), std::size_t(2)}) {
        ThreadPool pool(threads);
        std::atomic<int> ran{0};
        pool.Submit([] { throw std::runtime_error("broken job"); });
        pool.Submit([&] { ++ran; });
        pool.WaitIdle();
        EXPECT_EQ(ran.load(), 1) << threads << " threads";
    }
}

}  // namespace engine
