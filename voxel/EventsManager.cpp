/*
 * Forwards subscribing, unsubscribing and raising to two public events, so going through these
 * methods or using the events directly reaches the same handlers.
 */
#include "voxel/EventsManager.h"

#include <utility>

namespace Skyhop {

engine::SubscriptionToken EventsManager::SubscribeHurtWasTriggered(Callback callback) {
    return HurtWasTriggered.Subscribe(std::move(callback));
}

void EventsManager::UnsubscribeHurtWasTriggered(engine::SubscriptionToken token) {
    // The token goes to HurtWasTriggered alone; one from SubscribeFinishWasTriggered belongs to
    // the other method.
    HurtWasTriggered.Unsubscribe(token);
}

engine::SubscriptionToken EventsManager::SubscribeFinishWasTriggered(Callback callback) {
    return FinishWasTriggered.Subscribe(std::move(callback));
}

void EventsManager::UnsubscribeFinishWasTriggered(engine::SubscriptionToken token) {
    FinishWasTriggered.Unsubscribe(token);
}

void EventsManager::DispatchHurtWasTriggered() {
    if (HurtWasTriggered.Count() > 0) HurtWasTriggered.Invoke();
}

void EventsManager::DispatchFinishWasTriggered() {
    if (FinishWasTriggered.Count() > 0) FinishWasTriggered.Invoke();
}

}  // namespace Skyhop
