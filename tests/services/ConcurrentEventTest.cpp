// The SDK-facing event's connections: ended on any thread, safe when the event goes first.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "services/common/ConcurrentEvent.h"

namespace {

using Skyhop::ConcurrentEvent;

TEST(ConcurrentEventConnections, EndingOneOnAnotherThreadStopsItsHandlerOnly) {
    ConcurrentEvent<int> event;
    std::atomic<int> gone{0}, kept{0};
    engine::Connection goes = event.Connect([&](int v) { gone += v; });
    engine::Connection stays = event.Connect([&](int v) { kept += v; });
    event.Invoke(1);
    std::thread([&] { goes.Disconnect(); }).join();
    event.Invoke(2);
    EXPECT_EQ(gone, 1);
    EXPECT_EQ(kept, 3);
    EXPECT_EQ(event.Count(), 1u);
}

TEST(ConcurrentEventConnections, AHandlerEndingItselfIsStillCalledByThatRaiseOnly) {
    ConcurrentEvent<> event;
    int calls = 0;
    engine::Connection self;
    self = event.Connect([&] {
        ++calls;
        self.Disconnect();
    });
    event.Invoke();
    event.Invoke();
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(self.connected());
}

TEST(ConcurrentEventConnections, TheEventDestroyedFirstLeavesTheConnectionsEmpty) {
    auto event = std::make_unique<ConcurrentEvent<>>();
    engine::Connections bag;
    bag += event->Connect([] {});
    engine::Connection alone = event->Connect([] {});
    event.reset();
    EXPECT_FALSE(alone.connected());
    EXPECT_EQ(bag.Count(), 0u);
    // Ending them afterwards reaches for no freed event (the sanitisers would say), on any thread.
    std::thread([&] { alone.Disconnect(); }).join();
    bag.Clear();
}

}  // namespace
