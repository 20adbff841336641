#pragma once

#include <functional>
#include <utility>

#include "engine/core/Event.h"

namespace engine {

// A widget's listener list (a button's click, a slider's value change). Listeners run in the order
// added; one may remove itself or all the others while it runs.
template <class... Args>
class UiEvent {
public:
    using Listener = std::function<void(Args...)>;

    // Adds a listener; the token removes it again.
    SubscriptionToken AddListener(Listener listener) { return mEvent.Subscribe(std::move(listener)); }
    // Adds a listener that stays while the returned connection lives.
    [[nodiscard]] Connection Connect(Listener listener) { return mEvent.Connect(std::move(listener)); }
    // Removes the listener of `token` (no effect when already gone).
    void RemoveListener(SubscriptionToken token) { mEvent.Unsubscribe(token); }
    // Removes every listener.
    void RemoveAllListeners() { mEvent.Clear(); }
    // Calls every listener.
    void Invoke(Args... args) { mEvent.Invoke(args...); }
    // Number of listeners.
    std::size_t listenerCount() const { return mEvent.Count(); }

private:
    Event<Args...> mEvent;
};

}  // namespace engine
