// Multicast events: order, and changes to the handler list while it dispatches.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Event.h"

namespace {

using engine::Event;
using engine::SubscriptionToken;

class Events : public ::testing::Test {
protected:
    // Each handler made by Add writes its name and the value it got, so "b1" means that b ran for
    // Invoke(1) and one list shows both who ran and in what order.
    Event<int> event;
    std::vector<std::string> calls;
    SubscriptionToken Add(const std::string& name) {
        return event.Subscribe([this, name](int v) { calls.push_back(name + std::to_string(v)); });
    }
};

TEST_F(Events, HandlersRunInSubscriptionOrderAndUnsubscribeRemovesOne) {
    Add("a");
    SubscriptionToken b = Add("b");
    Add("c");
    event.Invoke(1);
    event.Unsubscribe(b);
    event.Unsubscribe(b);  // twice is harmless
    // A default-constructed token belongs to no handler, so nothing is removed.
    event.Unsubscribe(SubscriptionToken{});
    event.Invoke(2);
    EXPECT_EQ(calls, (std::vector<std::string>{"a1", "b1", "c1", "a2", "c2"}));
    EXPECT_EQ(event.Count(), 2u);
}

TEST_F(Events, AHandlerMayUnsubscribeItselfDuringDispatch) {
    SubscriptionToken self;
    // Captures that die with the handler catch a handler freed while it runs (ASan).
    auto payload = std::make_shared<std::string>("self");
    // The token is captured by reference because it gets its value only when Subscribe returns,
    // after the lambda has been made.
    self = event.Subscribe([this, &self, payload](int v) {
        event.Unsubscribe(self);
        calls.push_back(*payload + std::to_string(v));
    });
    Add("after");
    event.Invoke(1);
    event.Invoke(2);
    EXPECT_EQ(calls, (std::vector<std::string>{"self1", "after1", "after2"}));
}

TEST_F(Events, AHandlerUnsubscribingALaterOneStopsItInTheSameDispatch) {
    SubscriptionToken later;
    // Runs first and removes a handler that the same dispatch has not reached yet. It stays
    // subscribed itself, so with "last" two handlers remain.
    event.Subscribe([this, &later](int) { event.Unsubscribe(later); });
    later = Add("later");
    Add("last");
    event.Invoke(1);
    EXPECT_EQ(calls, (std::vector<std::string>{"last1"}));
    EXPECT_EQ(event.Count(), 2u);
}

TEST_F(Events, HandlersSubscribedDuringDispatchRunFromTheNextInvoke) {
    bool added = false;
    event.Subscribe([this, &added](int) {
        // Without this flag the second Invoke would add another 20 handlers.
        if (added) return;
        added = true;
        // Enough new handlers to make the list grow while it is walked.
        for (int i = 0; i < 20; ++i) Add("new");
    });
    Add("old");
    event.Invoke(1);
    EXPECT_EQ(calls, (std::vector<std::string>{"old1"}));
    calls.clear();
    event.Invoke(2);
    // The 20 new handlers and "old"; the handler that adds them writes nothing itself.
    EXPECT_EQ(calls.size(), 21u);
    EXPECT_EQ(calls.front(), "old2");
}

TEST_F(Events, ClearAndNestedInvokeDuringDispatchAreSafe) {
    int depth = 0;
    event.Subscribe([&](int v) {
        // Only the outermost call invokes again, otherwise this would recurse without end. The
        // inner dispatch finishes first, so x11 is written before x1.
        if (depth++ == 0) event.Invoke(v + 10);  // re-entrant dispatch
    });
    Add("x");
    event.Invoke(1);
    EXPECT_EQ(calls, (std::vector<std::string>{"x11", "x1"}));

    calls.clear();
    Event<> cleared;
    int after = 0;
    // Clearing also stops the dispatch in progress: the second handler does not run even in the
    // first Invoke, so `after` stays 0.
    cleared.Subscribe([&] { cleared.Clear(); });
    cleared.Subscribe([&] { ++after; });
    cleared.Invoke();
    cleared.Invoke();
    EXPECT_EQ(after, 0);
    EXPECT_EQ(cleared.Count(), 0u);
}

}  // namespace
