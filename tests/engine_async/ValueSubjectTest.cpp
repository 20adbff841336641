/*
 * Checks a subject that keeps a current value, hands it to a new subscriber at once and passes
 * later values on in subscription order. A value set from inside a handler waits until the running
 * delivery is over, so subscribers see the same sequence. The tests also cover what may happen
 * during a delivery, such as disposing, subscribing or destroying the subject, and what remains
 * after completion.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/async/ValueSubject.h"

namespace engine {
namespace {

// Records "<subscriber><value>" and "<subscriber> done" in one shared list, so order across subscribers
// shows.
struct Recorder {
    std::vector<std::string> events;
    ValueSubject<int>::NextFn Next(const std::string& who) {
        // The name is copied into the handler, but the list is reached through this, so the
        // Recorder must outlive the subscription.
        return [this, who](const int& v) { events.push_back(who + std::to_string(v)); };
    }
    ValueSubject<int>::CompletedFn Done(const std::string& who) {
        return [this, who] { events.push_back(who + " done"); };
    }
};

TEST(ValueSubjectTest, GivesTheLatestValueFirstThenUpdatesInSubscriptionOrder) {
    ValueSubject<int> subject(1);
    // Replaces the 1 before anyone subscribes, so that value is never delivered.
    subject.OnNext(2);
    Recorder r;
    subject.Subscribe(r.Next("a"));
    subject.Subscribe(r.Next("b"));
    subject.OnNext(3);
    subject.OnNext(4);
    EXPECT_EQ(r.events, (std::vector<std::string>{"a2", "b2", "a3", "b3", "a4", "b4"}));
    EXPECT_EQ(subject.Value(), 4);
}

TEST(ValueSubjectTest, DisposeStopsDeliveryAlsoFromInsideAHandler) {
    ValueSubject<int> subject(0);
    Recorder r;
    // Declared before the handler that refers to them. The initial 0 arrives while Subscribe is
    // still running and a is unassigned, so the handler disposes only on 1 and 2.
    Subscription a, b, c;
    a = subject.Subscribe([&](const int& v) {
        r.events.push_back("a" + std::to_string(v));
        if (v == 1) b.Dispose();  // b comes later in this very dispatch
        if (v == 2) a.Dispose();  // a removes itself
    });
    b = subject.Subscribe(r.Next("b"));
    c = subject.Subscribe(r.Next("c"));
    subject.OnNext(1);
    // When a removes itself during this delivery, c must still get its 2, although the set of
    // subscribers changes midway.
    subject.OnNext(2);
    subject.OnNext(3);
    c.Dispose();
    subject.OnNext(4);
    EXPECT_EQ(r.events, (std::vector<std::string>{"a0", "b0", "c0", "a1", "c1", "a2", "c2", "c3"}));
    EXPECT_TRUE(a.IsDisposed());
    EXPECT_EQ(subject.SubscriberCount(), 0u);
}

TEST(ValueSubjectTest, NestedOnNextReachesEverySubscriberInOrder) {
    ValueSubject<int> subject(0);
    Recorder r;
    subject.Subscribe([&](const int& v) {
        r.events.push_back("a" + std::to_string(v));
        if (v == 1) subject.OnNext(2);
    });
    subject.Subscribe(r.Next("b"));
    subject.OnNext(1);
    // b must see 1 before 2 even though 2 was set while 1 was still being delivered.
    EXPECT_EQ(r.events, (std::vector<std::string>{"a0", "b0", "a1", "b1", "a2", "b2"}));
}

TEST(ValueSubjectTest, SubscribingDuringDispatchGetsTheLatestValueOnce) {
    ValueSubject<int> subject(0);
    Recorder r;
    bool subscribed = false;
    Subscription late;
    subject.Subscribe([&](const int& v) {
        r.events.push_back("a" + std::to_string(v));
        if (v == 1 && !subscribed) {
            subscribed = true;
            subject.OnNext(2);  // queued behind the delivery of 1
            // Subscribing delivers the current value right away, so late gets 2 before a does,
            // whose 2 is still queued.
            late = subject.Subscribe(r.Next("late"));
        }
    });
    subject.OnNext(1);
    subject.OnNext(3);
    // late starts at 2, the latest value, and must not get 2 again when the queued delivery runs.
    EXPECT_EQ(r.events, (std::vector<std::string>{"a0", "a1", "late2", "a2", "a3", "late3"}));
}

TEST(ValueSubjectTest, CompletionEndsEverySubscriberAndLaterOnesGetOnlyCompletion) {
    ValueSubject<std::string> subject("first");
    std::vector<std::string> events;
    auto sub = subject.Subscribe([&](const std::string& v) { events.push_back(v); },
                                 [&] { events.push_back("done"); });
    subject.OnNext("last");
    subject.OnCompleted();
    // After completion a new value is neither delivered nor stored, and a second completion is not
    // reported again.
    subject.OnNext("ignored");
    subject.OnCompleted();
    subject.Subscribe([&](const std::string& v) { events.push_back("late " + v); },
                      [&] { events.push_back("late done"); });
    EXPECT_EQ(events, (std::vector<std::string>{"first", "last", "done", "late done"}));
    EXPECT_TRUE(sub.IsDisposed());
    EXPECT_TRUE(subject.IsCompleted());
    EXPECT_EQ(subject.Value(), "last");
}

TEST(ValueSubjectTest, HandlerMayDestroyTheSubject) {
    // Held by pointer so that a handler can destroy it in the middle of a delivery.
    auto subject = std::make_unique<ValueSubject<int>>(0);
    std::vector<int> got;
    subject->Subscribe([&](const int& v) {
        got.push_back(v);
        if (v == 1) subject.reset();
    });
    auto second = subject->Subscribe([&](const int& v) { got.push_back(v * 10); });
    subject->OnNext(1);
    EXPECT_EQ(subject, nullptr);
    // The two zeros are the initial values. The first handler then records 1 and destroys the
    // subject, yet the delivery carries on and the second records 10.
    EXPECT_EQ(got, (std::vector<int>{0, 0, 1, 10}));
    second.Dispose();  // the subject is gone; disposing must still be harmless
}

TEST(ValueSubjectTest, ValuesFromSeveralThreadsEachReachASubscriberOnceAndInOrderPerThread) {
    ValueSubject<int> subject(-1);
    std::vector<int> got;
    // The handler appends without a lock, so the test relies on the subject running one delivery
    // at a time even when two threads set values.
    subject.Subscribe([&](const int& v) { got.push_back(v); });
    constexpr int kPerThread = 200;
    std::thread a([&] {
        for (int i = 0; i < kPerThread; ++i) subject.OnNext(i);
    });
    std::thread b([&] {
        // The offset tells the threads apart: values from 0 to 199 come from a, those from 1000 to
        // 1199 from b.
        for (int i = 0; i < kPerThread; ++i) subject.OnNext(1000 + i);
    });
    a.join();
    b.join();
    ASSERT_EQ(got.size(), 1u + 2 * kPerThread);
    // Each starts one below its thread's first value. For 0, 1000, 1 the last value is matched
    // against lastA, which is 0, so any interleaving passes while a gap, repeat or swap within a
    // thread fails.
    int lastA = -1, lastB = 999;
    for (std::size_t i = 1; i < got.size(); ++i) {
        int& last = got[i] >= 1000 ? lastB : lastA;
        EXPECT_EQ(got[i], last + 1);
        last = got[i];
    }
}

TEST(ValueSubjectTest, DisposeBagEndsSubjectSubscriptions) {
    ValueSubject<int> subject(0);
    std::vector<int> got;
    {
        // The bag's end drops the subscription, so the 2 set afterwards reaches nobody and the
        // subject counts no subscribers.
        DisposeBag bag;
        subject.Subscribe([&](const int& v) { got.push_back(v); }).AddTo(bag);
        subject.OnNext(1);
    }
    subject.OnNext(2);
    EXPECT_EQ(got, (std::vector<int>{0, 1}));
    EXPECT_EQ(subject.SubscriberCount(), 0u);
}

}  // namespace
}  // namespace engine
