#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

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

}  // namespace engine
