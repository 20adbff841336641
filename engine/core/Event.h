#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace engine {

// Returned by Event::Subscribe; give it back to Unsubscribe. Empty (false) by default.
struct SubscriptionToken {
    std::uint64_t id = 0;
    explicit operator bool() const { return id != 0; }
    bool operator==(const SubscriptionToken&) const = default;
};

// A multicast list of handlers, called in subscription order. Safe to change while it dispatches: a
// handler may unsubscribe itself or others (they are not called any more in this dispatch) and may
// subscribe new handlers (they run from the next Invoke). Main thread only.
template <class... Args>
class Event {
public:
    using Handler = std::function<void(Args...)>;

    Event() = default;
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    // Adds a handler; returns the token that removes it.
    SubscriptionToken Subscribe(Handler handler) {
        SubscriptionToken token{++mLastId};
        mEntries.push_back(Entry{token.id, std::make_shared<Handler>(std::move(handler)), false});
        ++mLive;
        return token;
    }
    // Removes the handler of `token` (no effect when already removed).
    void Unsubscribe(SubscriptionToken token) {
        for (std::size_t i = 0; i < mEntries.size(); ++i) {
            Entry& e = mEntries[i];
            if (e.id != token.id || e.removed) continue;
            e.removed = true;
            --mLive;
            // A running handler must outlive its own call, so removal waits for the dispatch to end.
            if (mDepth == 0) mEntries.erase(mEntries.begin() + std::ptrdiff_t(i));
            else mDirty = true;
            return;
        }
    }
    // Calls every handler subscribed before this call, in subscription order.
    void Invoke(Args... args) {
        struct Depth {
            Event* e;
            ~Depth() {
                if (--e->mDepth == 0 && e->mDirty) e->Compact();
            }
        } guard{this};
        ++mDepth;
        const std::size_t n = mEntries.size();
        for (std::size_t i = 0; i < n; ++i) {
            if (mEntries[i].removed) continue;
            // Held apart from the list: a handler subscribing during dispatch may grow (and move) it.
            std::shared_ptr<Handler> h = mEntries[i].handler;
            if (*h) (*h)(args...);
        }
    }
    // Removes every handler.
    void Clear() {
        for (Entry& e : mEntries) e.removed = true;
        mLive = 0;
        if (mDepth == 0) mEntries.clear();
        else mDirty = true;
    }
    // Number of subscribed handlers.
    std::size_t Count() const { return mLive; }

private:
    struct Entry {
        std::uint64_t id;
        std::shared_ptr<Handler> handler;
        bool removed;
    };
    void Compact() {
        std::erase_if(mEntries, [](const Entry& e) { return e.removed; });
        mDirty = false;
    }

    std::vector<Entry> mEntries;
    std::uint64_t mLastId = 0;
    std::size_t mLive = 0;
    int mDepth = 0;
    bool mDirty = false;
};

}  // namespace engine
