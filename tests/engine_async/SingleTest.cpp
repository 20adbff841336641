/*
 * Checks that a single-result stream starts its work on subscription, delivers one value or one
 * error at most, and stays silent once disposed. Tests decide when a result arrives by keeping an
 * Emitter outside the stream or by queueing jobs in a ManualScheduler, and a Probe records what a
 * subscriber received. Results meant for the main thread wait in the shared MainThreadQueue until
 * a test drains it. The fixture therefore clears that queue before a test, and afterwards waits
 * for the pool before draining it once more.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <deque>
#include <future>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/async/Single.h"
#include "engine/core/Log.h"
#include "engine/core/Threads.h"

namespace engine {
namespace {

// Jobs wait here until the test runs them, so "before" and "after" are exact.
struct ManualScheduler {
    std::deque<Scheduler::Job> jobs;
    Scheduler Get() {
        // The job is only stored here. The lambda holds this, so the ManualScheduler must stay in
        // place for as long as a stream may use the scheduler.
        return Scheduler([this](Scheduler::Job job) { jobs.push_back(std::move(job)); });
    }
    void RunAll() {
        // A job is moved out and removed before it runs, so it may queue further jobs without
        // disturbing the one in progress. Those run in the same call, since the loop ends only
        // when the queue is empty.
        while (!jobs.empty()) {
            auto job = std::move(jobs.front());
            jobs.pop_front();
            job();
        }
    }
};

// What one subscription received.
template <class T>
struct Probe {
    std::vector<T> values;
    std::vector<std::string> errors;
    // The handlers write through this, so the Probe must outlive any delivery. The returned
    // Subscription may be dropped without ending the subscription; many tests below do so and
    // still get their result.
    Subscription Attach(const Single<T>& single) {
        return single.Subscribe([this](T v) { values.push_back(std::move(v)); },
                                [this](Error e) { errors.push_back(e.message); });
    }
};

class SingleTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The thread that runs the tests is the one that counts as main, and jobs left in the
        // shared queue must not leak into this test.
        MainThreadQueue::MarkMainThread();
        MainThreadQueue::Instance().Clear();
    }
    void TearDown() override {
        // The pool has to be idle first, because a job still running there may post to the main
        // queue. Drained the other way round, such a result would stay behind.
        ThreadPool::Shared().WaitIdle();
        MainThreadQueue::Instance().Drain();
    }
    // Drains the main queue until pred holds or two seconds pass.
    template <class Pred>
    static bool DrainUntil(Pred pred) {
        // The condition is tested before the clock, so one that already holds returns true without
        // draining. On a timeout the result is false, which the caller has to assert on.
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (!pred()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            MainThreadQueue::Instance().Drain();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
};

TEST_F(SingleTest, DeferAndCreateRunPerSubscriptionAndNotBefore) {
    int deferRuns = 0;
    int createRuns = 0;
    // The counter is raised inside the factory, so the value tells which run produced it: the
    // first subscription gets 10 and the second 20.
    auto deferred = Single<int>::Defer([&] { return Single<int>::Just(++deferRuns * 10); });
    auto created = Single<int>::Create([&](Emitter<int> e) { e.OnSuccess(++createRuns); });
    EXPECT_EQ(deferRuns, 0);
    EXPECT_EQ(createRuns, 0);

    Probe<int> a, b, c;
    a.Attach(deferred);
    b.Attach(deferred);
    // One probe is attached twice, so its list shows both runs of the Create work in order.
    c.Attach(created);
    c.Attach(created);
    EXPECT_EQ(a.values, std::vector<int>{10});
    EXPECT_EQ(b.values, std::vector<int>{20});
    EXPECT_EQ(c.values, (std::vector<int>{1, 2}));
}

TEST_F(SingleTest, EmitterDeliversOnlyTheFirstResult) {
    // The first call settles the result. The second value and the error that follow are dropped
    // without reaching either handler.
    auto single = Single<int>::Create([](Emitter<int> e) {
        e.OnSuccess(1);
        e.OnSuccess(2);
        e.OnError(Error("late"));
    });
    Probe<int> p;
    auto sub = p.Attach(single);
    EXPECT_EQ(p.values, std::vector<int>{1});
    EXPECT_TRUE(p.errors.empty());
    // Delivery ends the subscription by itself, without a call to Dispose.
    EXPECT_TRUE(sub.IsDisposed());
}

TEST_F(SingleTest, CacheRunsOnceForSubscribersBeforeDuringAndAfterTheWork) {
    int runs = 0;
    // Empty until the work starts. The emitter is kept here so that the test can finish the work
    // after other subscribers have joined.
    std::optional<Emitter<std::string>> pending;
    auto cached = Single<std::string>::Create([&](Emitter<std::string> e) {
                      ++runs;
                      pending = e;
                  }).Cache();
    EXPECT_EQ(runs, 0);

    // The first subscriber starts the work, the second joins while it is unfinished, and the third
    // comes after the result and is served from the cache.
    Probe<std::string> first, inFlight, late;
    first.Attach(cached);
    inFlight.Attach(cached);
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(first.values.empty());

    pending->OnSuccess("catalogue");
    late.Attach(cached);
    EXPECT_EQ(runs, 1);
    for (auto* p : {&first, &inFlight, &late}) EXPECT_EQ(p->values, std::vector<std::string>{"catalogue"});
}

TEST_F(SingleTest, CacheKeepsTheErrorAndSurvivesOneSubscriberLeaving) {
    int runs = 0;
    std::optional<Emitter<int>> pending;
    auto cached = Single<int>::Create([&](Emitter<int> e) {
                      ++runs;
                      pending = e;
                  }).Cache();
    Probe<int> leaver, stayer, late;
    // Only this subscription is kept, because it is the one to be disposed while the shared work
    // is pending.
    auto leaving = leaver.Attach(cached);
    stayer.Attach(cached);
    leaving.Dispose();
    EXPECT_FALSE(pending->IsDisposed()) << "one subscriber leaving must not cancel the shared work";

    // An error is stored like a value: the late subscriber receives it although the work does not
    // run again.
    pending->OnError(Error("offline"));
    late.Attach(cached);
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(leaver.errors.empty());
    EXPECT_EQ(stayer.errors, std::vector<std::string>{"offline"});
    EXPECT_EQ(late.errors, std::vector<std::string>{"offline"});
}

TEST_F(SingleTest, CacheSharesWorkAcrossThreads) {
    std::atomic<int> runs{0};
    // The gate holds the work back until the four subscriptions exist, so none of them can find a
    // finished result.
    std::promise<void> release;
    auto gate = release.get_future().share();
    // SubscribeOn stands before Cache, so the one shared run goes to the pool. ObserveOn stands
    // after it, so deliveries to the subscribers pass through the main queue separately.
    auto cached = Single<int>::Create([&, gate](Emitter<int> e) {
                      ++runs;
                      gate.wait();
                      e.OnSuccess(7);
                  })
                      .SubscribeOn(Schedulers::Pool())
                      .Cache()
                      .ObserveOn(Schedulers::MainThread());
    // Filled only while this thread drains the queue, so it needs no lock. The run counter is
    // raised on a pool thread and is atomic for that reason.
    std::vector<int> got;
    for (int i = 0; i < 4; ++i) cached.Subscribe([&](int v) { got.push_back(v); });
    release.set_value();
    ASSERT_TRUE(DrainUntil([&] { return got.size() == 4; }));
    EXPECT_EQ(runs.load(), 1);
    EXPECT_EQ(got, (std::vector<int>{7, 7, 7, 7}));
}

TEST_F(SingleTest, ErrorsPassThroughOperators) {
    // Shared by the two cases that start with a failure, and checked once after the loop: an error
    // has to skip the mappers behind it.
    bool mapperCalled = false;
    struct Case {
        const char* name;
        Single<int> stream;
        const char* error;
    };
    // The streams are only described here and run when a probe is attached. Exceptions thrown by a
    // mapper or by the work arrive as errors carrying the exception's text, and a
    // default-constructed Single reports an error instead of staying silent.
    const std::vector<Case> cases = {
        {"fail then map", Single<int>::Fail(Error("boom")).Map([&](int v) {
             mapperCalled = true;
             return v + 1;
         }),
         "boom"},
        {"fail then flat map", Single<int>::Fail(Error("boom")).FlatMap([&](int v) {
             mapperCalled = true;
             return Single<int>::Just(v);
         }),
         "boom"},
        {"inner stream fails",
         Single<int>::Just(1).FlatMap([](int) { return Single<int>::Fail(Error("inner")); }).Map([](int v) {
             return v * 2;
         }),
         "inner"},
        {"mapper throws", Single<int>::Just(1).Map([](int) -> int { throw std::runtime_error("bad map"); }),
         "bad map"},
        {"flat mapper throws",
         Single<int>::Just(1).FlatMap([](int) -> Single<int> { throw std::runtime_error("bad flat"); }),
         "bad flat"},
        {"work throws", Single<int>::Create([](Emitter<int>) {
                            throw std::runtime_error("bad work");
                        }).Map([](int v) { return v; }),
         "bad work"},
        {"default stream", Single<int>(), "empty stream"},
    };
    for (const auto& c : cases) {
        Probe<int> p;
        p.Attach(c.stream);
        EXPECT_TRUE(p.values.empty()) << c.name;
        // Comparing the whole list also shows that the error arrived exactly once.
        EXPECT_EQ(p.errors, std::vector<std::string>{c.error}) << c.name;
    }
    EXPECT_FALSE(mapperCalled);
}

TEST_F(SingleTest, MapAndFlatMapChangeTypes) {
    // The value goes from 21 to 42, becomes the string 42 in the inner stream, and ends with an
    // exclamation mark.
    auto single = Single<int>::Just(21)
                      .Map([](int v) { return v * 2; })
                      .FlatMap([](int v) { return Single<std::string>::Just(std::to_string(v)); })
                      .Map([](std::string s) { return s + "!"; });
    Probe<std::string> p;
    p.Attach(single);
    EXPECT_EQ(p.values, std::vector<std::string>{"42!"});
}

TEST_F(SingleTest, CatchSwitchesToTheFallbackOnlyOnError) {
    // Records the fallback's calls. It must end up with one entry, since the stream that succeeds
    // never asks for its fallback.
    std::vector<std::string> seenErrors;
    auto fallback = [&](Error e) {
        seenErrors.push_back(e.message);
        return Single<int>::Just(-1);
    };
    Probe<int> recovered, untouched, failedAgain;
    recovered.Attach(Single<int>::Fail(Error("net", 404)).Catch(fallback));
    untouched.Attach(Single<int>::Just(5).Catch(fallback));
    // A fallback that fails itself replaces the first error with its own, and Catch is not applied
    // to it again.
    failedAgain.Attach(
        Single<int>::Fail(Error("first")).Catch([](Error) { return Single<int>::Fail(Error("second")); }));

    EXPECT_EQ(recovered.values, std::vector<int>{-1});
    EXPECT_EQ(untouched.values, std::vector<int>{5});
    EXPECT_EQ(seenErrors, std::vector<std::string>{"net"});
    EXPECT_EQ(failedAgain.errors, std::vector<std::string>{"second"});
}

TEST_F(SingleTest, ErrorCodeReachesTheHandler) {
    int code = 0;
    // No scheduler is involved, so the handler has run by the time Subscribe returns and the code
    // can be read at once.
    Single<int>::Fail(Error("missing", 404)).Subscribe([](int) {}, [&](Error e) { code = e.code; });
    EXPECT_EQ(code, 404);
}

TEST_F(SingleTest, DoAndDoOnErrorSeeTheResultBeforeTheSubscriber) {
    // One log for both streams shows the order between the side step and the subscriber, which
    // separate lists would hide.
    std::vector<std::string> log;
    Single<int>::Just(3)
        .Do([&](const int& v) { log.push_back("do " + std::to_string(v)); })
        .Subscribe([&](int v) { log.push_back("got " + std::to_string(v)); });
    Single<int>::Fail(Error("x"))
        .DoOnError([&](const Error& e) { log.push_back("do error " + e.message); })
        .Subscribe([](int) {}, [&](Error e) { log.push_back("got error " + e.message); });
    EXPECT_EQ(log, (std::vector<std::string>{"do 3", "got 3", "do error x", "got error x"}));
}

TEST_F(SingleTest, WorkRunsOnThePoolAndResultWaitsForTheMainThreadDrain) {
    const auto mainId = std::this_thread::get_id();
    // The promise carries the worker's thread id over to this thread without a data race, and its
    // future tells when the work has started.
    std::promise<std::thread::id> workThread;
    auto workDone = workThread.get_future();
    std::optional<std::thread::id> deliveredOn;
    int value = 0;

    Single<int>::Create([&](Emitter<int> e) {
        workThread.set_value(std::this_thread::get_id());
        e.OnSuccess(99);
    })
        .SubscribeOn(Schedulers::Pool())
        .ObserveOn(Schedulers::MainThread())
        .Subscribe([&](int v) {
            value = v;
            deliveredOn = std::this_thread::get_id();
        });

    ASSERT_EQ(workDone.wait_for(std::chrono::seconds(2)), std::future_status::ready);
    EXPECT_NE(workDone.get(), mainId);
    // The work reports its thread before it calls OnSuccess, so the result may not be queued yet
    // when the future is ready. This loop waits for it without draining, which would deliver it
    // too early for the checks below.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (MainThreadQueue::Instance().Pending() == 0 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::yield();
    }
    ASSERT_EQ(MainThreadQueue::Instance().Pending(), 1u);
    EXPECT_FALSE(deliveredOn.has_value()) << "delivered before the main thread drained its queue";

    MainThreadQueue::Instance().Drain();
    // This must stop the test when nothing was delivered, as the optional is dereferenced next.
    ASSERT_TRUE(deliveredOn.has_value());
    EXPECT_EQ(*deliveredOn, mainId);
    EXPECT_EQ(value, 99);
}

TEST_F(SingleTest, ResultsPostedInOrderArriveInOrder) {
    constexpr int kCount = 50;
    std::vector<Emitter<int>> emitters;
    std::vector<int> got;
    for (int i = 0; i < kCount; ++i) {
        // Create runs its work during Subscribe on this thread, so emitter i belongs to
        // subscription i.
        Single<int>::Create([&](Emitter<int> e) { emitters.push_back(e); })
            .ObserveOn(Schedulers::MainThread())
            .Subscribe([&](int v) { got.push_back(v); });
    }
    // Emit in reverse subscription order from one worker: delivery must follow emission, not subscription.
    std::thread worker([&] {
        for (int i = kCount - 1; i >= 0; --i) emitters[static_cast<std::size_t>(i)].OnSuccess(i);
    });
    // After the join all the results are queued. The list being still empty shows that the worker
    // delivered nothing itself.
    worker.join();
    EXPECT_TRUE(got.empty());
    MainThreadQueue::Instance().Drain();
    std::vector<int> expected;
    // The worker counts down, so the expected values run from 49 to 0.
    for (int i = kCount - 1; i >= 0; --i) expected.push_back(i);
    EXPECT_EQ(got, expected);
}

TEST_F(SingleTest, DisposingBeforeDeliveryCancelsTheCallbackAndTheWork) {
    ManualScheduler manual;
    // Shared by the three cases below, none of which may deliver.
    int calls = 0;
    bool workRan = false;
    bool cancelled = false;
    std::optional<Emitter<int>> pending;

    // Disposed before the observe-on job runs: the value is dropped.
    auto observed = Single<int>::Just(1).ObserveOn(manual.Get()).Subscribe([&](int) { ++calls; });
    observed.Dispose();
    manual.RunAll();

    // Disposed before the subscribe-on job runs: the work never starts.
    auto started = Single<int>::Create([&](Emitter<int> e) {
                       workRan = true;
                       e.OnSuccess(2);
                   })
                       .SubscribeOn(manual.Get())
                       .Subscribe([&](int) { ++calls; });
    started.Dispose();
    manual.RunAll();

    // Disposed mid-flight through a chain: the producer hears about it.
    auto chained = Single<int>::Just(0)
                       .FlatMap([&](int) {
                           return Single<int>::Create([&](Emitter<int> e) {
                               // The cancel callback sits on the inner stream. Disposing the outer
                               // subscription has to travel back through Map and FlatMap to reach
                               // it.
                               e.SetCancel([&] { cancelled = true; });
                               pending = e;
                           });
                       })
                       .Map([](int v) { return v + 1; })
                       .Subscribe([&](int) { ++calls; });
    chained.Dispose();
    ASSERT_TRUE(pending.has_value());
    EXPECT_TRUE(pending->IsDisposed());
    // A producer may still emit after it was cancelled; the value is dropped.
    pending->OnSuccess(3);

    EXPECT_EQ(calls, 0);
    EXPECT_FALSE(workRan);
    EXPECT_TRUE(cancelled);
}

TEST_F(SingleTest, HandlerMayDisposeItsOwnSubscription) {
    // Declared ahead of the stream because the handler refers to it. The emitter is kept and fired
    // later, so the subscription is already assigned when the handler disposes it.
    Subscription self;
    int calls = 0;
    std::optional<Emitter<int>> pending;
    self = Single<int>::Create([&](Emitter<int> e) { pending = e; }).Subscribe([&](int) {
        ++calls;
        self.Dispose();
    });
    pending->OnSuccess(1);
    pending->OnSuccess(2);
    EXPECT_EQ(calls, 1);
}

TEST_F(SingleTest, WorkerEmittingWhileMainDisposesNeverDeliversTwice) {
    // Many rounds give the emission and the disposal a chance to meet in different orders.
    constexpr int kRounds = 200;
    // Atomics cannot be moved, so the vector gets its full size at once and never grows.
    std::vector<std::atomic<int>> calls(kRounds);
    for (int i = 0; i < kRounds; ++i) {
        std::optional<Emitter<int>> emitter;
        auto sub = Single<int>::Create([&](Emitter<int> e) {
                       emitter = e;
                   }).Map([](int v) {
                         return v;
                     }).Subscribe([&calls, i](int) { ++calls[static_cast<std::size_t>(i)]; });
        // The worker takes its own copy of the emitter and so does not touch the optional while
        // this thread disposes.
        std::thread worker([e = *emitter] { e.OnSuccess(1); });
        sub.Dispose();
        worker.join();
    }
    // Either side may win the race, so zero and one are both right and only a second delivery is
    // wrong.
    for (auto& c : calls) EXPECT_LE(c.load(), 1);
}

TEST_F(SingleTest, UnhandledErrorIsLogged) {
    std::vector<std::string> lines;
    int token = Log::AddListener([&](LogLevel level, const std::string& line) {
        if (level == LogLevel::Warning) lines.push_back(line);
    });
    Single<int>::Fail(Error("nobody listens")).Subscribe([](int) {});
    // The listener writes to a local vector, so it is removed before the assertion that could
    // leave the test early.
    Log::RemoveListener(token);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("nobody listens"), std::string::npos);
}

TEST_F(SingleTest, DisposeBagDropsItsSubscriptionsAtDestruction) {
    // Gets one emitter per subscription, so the test can fire all three after the bag is gone.
    std::vector<Emitter<int>> pending;
    int calls = 0;
    auto single = Single<int>::Create([&](Emitter<int> e) { pending.push_back(e); });
    // Declared outside the inner scope so that this subscription outlives the bag.
    Subscription kept;
    {
        // Both ways of adding, AddTo and +=, hand a subscription to the bag, whose destructor
        // disposes it at the end of the scope.
        DisposeBag bag;
        single.Subscribe([&](int) { ++calls; }).AddTo(bag);
        bag += single.Subscribe([&](int) { ++calls; });
        kept = single.Subscribe([&](int) { ++calls; });
        EXPECT_EQ(bag.Size(), 2u);
    }
    for (auto& e : pending) e.OnSuccess(1);
    EXPECT_EQ(calls, 1) << "only the subscription outside the bag may deliver";
}

}  // namespace
}  // namespace engine
