#pragma once

#include <functional>

#include "engine/core/Event.h"

namespace Skyhop {

// A plain holder of the hurt and finish events, for code that wants them without a detector. Nothing in
// the game makes one; the detector raises its own events.
class EventsManager {
public:
    using Callback = std::function<void()>;

    // The player touched a hurt block.
    engine::Event<> HurtWasTriggered;
    // The player touched a finish block.
    engine::Event<> FinishWasTriggered;

    EventsManager() = default;
    EventsManager(const EventsManager&) = delete;
    EventsManager& operator=(const EventsManager&) = delete;

    // Adds a hurt handler; the token removes it.
    engine::SubscriptionToken SubscribeHurtWasTriggered(Callback callback);
    // Removes a hurt handler.
    void UnsubscribeHurtWasTriggered(engine::SubscriptionToken token);
    // Adds a finish handler; the token removes it.
    engine::SubscriptionToken SubscribeFinishWasTriggered(Callback callback);
    // Removes a finish handler.
    void UnsubscribeFinishWasTriggered(engine::SubscriptionToken token);

    // Raises HurtWasTriggered when it has subscribers.
    void DispatchHurtWasTriggered();
    // Raises FinishWasTriggered when it has subscribers.
    void DispatchFinishWasTriggered();
};

}  // namespace Skyhop
