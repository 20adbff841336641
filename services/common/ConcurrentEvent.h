#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "engine/core/Event.h"

namespace Skyhop {

// A callback list that any thread may subscribe to, unsubscribe from or raise. The SDKs call back on
// threads of their own, so the list is swapped as a whole under a lock and a raise walks a snapshot:
// a handler that unsubscribes during a raise is still called by that raise, never by a later one.
template <class... Args>
class ConcurrentEvent {
public:
    using Handler = std::function<void(Args...)>;
    using Token = std::uint64_t;

    // Adds a handler at the end of the list; returns the token Unsubscribe takes.
    Token Subscribe(Handler handler) {
        std::lock_guard lock(mMutex);
        auto next = std::make_shared<List>(mList ? *mList : List{});
        Token token = mNextToken++;
        next->push_back({token, std::move(handler)});
        mList = std::move(next);
        return token;
    }

    ConcurrentEvent() = default;
    ConcurrentEvent(const ConcurrentEvent&) = delete;
    ConcurrentEvent& operator=(const ConcurrentEvent&) = delete;
    // A connection ending on another thread meanwhile finishes first; later ones find the list gone.
    ~ConcurrentEvent() {
        if (!mLink) return;
        std::lock_guard lock(mLink->mutex);
        mLink->event = nullptr;
    }

    // Adds a handler that stays subscribed while the returned connection lives (it may end on any thread).
    [[nodiscard]] engine::Connection Connect(Handler handler) {
        {
            std::lock_guard lock(mMutex);
            if (!mLink) mLink = std::make_shared<Link>(this);
        }
        return engine::Connection(mLink, Subscribe(std::move(handler)));
    }

    // Removes the handler of this token; an unknown token is ignored.
    void Unsubscribe(Token token) {
        std::lock_guard lock(mMutex);
        if (!mList) return;
        auto next = std::make_shared<List>();
        for (const auto& entry : *mList)
            if (entry.token != token) next->push_back(entry);
        mList = std::move(next);
    }

    // Calls every handler subscribed at the moment of the call, in subscription order, on this thread.
    void Invoke(Args... args) const {
        std::shared_ptr<const List> snapshot;
        {
            std::lock_guard lock(mMutex);
            snapshot = mList;
        }
        if (!snapshot) return;
        for (const auto& entry : *snapshot) entry.handler(args...);
    }

    // True while at least one handler is subscribed.
    bool HasSubscribers() const { return Count() > 0; }

    // Number of subscribed handlers.
    std::size_t Count() const {
        std::lock_guard lock(mMutex);
        return mList ? mList->size() : 0;
    }

    // Drops every handler.
    void Clear() {
        std::lock_guard lock(mMutex);
        mList.reset();
    }

private:
    struct Entry {
        Token token;
        Handler handler;
    };
    using List = std::vector<Entry>;

    struct Link final : engine::detail::EventLink {
        explicit Link(ConcurrentEvent* e) : event(e) {}
        void Drop(std::uint64_t token) override {
            std::lock_guard lock(mutex);
            if (event) event->Unsubscribe(token);
        }
        bool Has(std::uint64_t token) const override {
            std::lock_guard lock(mutex);
            if (!event) return false;
            std::lock_guard listLock(event->mMutex);
            if (!event->mList) return false;
            for (const Entry& entry : *event->mList)
                if (entry.token == token) return true;
            return false;
        }
        mutable std::mutex mutex;
        ConcurrentEvent* event;
    };

    mutable std::mutex mMutex;
    std::shared_ptr<Link> mLink;
    std::shared_ptr<const List> mList;
    Token mNextToken = 1;
};

}  // namespace Skyhop
