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

namespace detail {
// What a Connection reaches its event through; the event owns it and lets it go when it dies.
class EventLink {
public:
    virtual ~EventLink() = default;
    virtual void Drop(std::uint64_t id) = 0;
    virtual bool Has(std::uint64_t id) const = 0;
};
}  // namespace detail

// One subscription that ends when this object does (or at Disconnect). Movable, not copyable. It holds the
// event only weakly: an event destroyed first leaves it empty, and its end then does nothing.
class Connection {
public:
    Connection() = default;
    Connection(std::weak_ptr<detail::EventLink> link, std::uint64_t id) : mLink(std::move(link)), mId(id) {}
    Connection(Connection&& other) noexcept
        : mLink(std::move(other.mLink)), mId(std::exchange(other.mId, 0)) {}
    Connection& operator=(Connection&& other) noexcept {
        if (this != &other) {
            Disconnect();
            mLink = std::move(other.mLink);
            mId = std::exchange(other.mId, 0);
        }
        return *this;
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    ~Connection() { Disconnect(); }

    // Removes the handler now (no effect when it is gone already or its event is).
    void Disconnect() {
        if (std::shared_ptr<detail::EventLink> link = mLink.lock()) link->Drop(mId);
        mLink.reset();
        mId = 0;
    }
    // True while the handler is subscribed through this connection (not removed some other way, such as
    // a Clear of its event) and its event still exists.
    bool connected() const {
        const std::shared_ptr<detail::EventLink> link = mLink.lock();
        return mId != 0 && link && link->Has(mId);
    }

private:
    std::weak_ptr<detail::EventLink> mLink;
    std::uint64_t mId = 0;
};

// The connections of one owner (a component, a view model): all end together when the bag does, so no
// owner writes its own list of unsubscribes.
class Connections {
public:
    Connections() = default;
    Connections(Connections&&) noexcept = default;
    Connections& operator=(Connections&& other) noexcept {
        if (this != &other) {
            Clear();
            mList = std::move(other.mList);
        }
        return *this;
    }
    Connections(const Connections&) = delete;
    Connections& operator=(const Connections&) = delete;
    ~Connections() { Clear(); }

    // Keeps `connection` until Clear or the bag's end.
    void Add(Connection connection) {
        // Connections whose event has gone are dropped, so a long-lived owner's bag does not grow forever.
        std::erase_if(mList, [](const Connection& c) { return !c.connected(); });
        mList.push_back(std::move(connection));
    }
    Connections& operator+=(Connection connection) {
        Add(std::move(connection));
        return *this;
    }
    // Ends every connection, the last added first.
    void Clear() {
        // Moved out first: a handler removed here may own objects whose ends add to or clear this bag.
        std::vector<Connection> list = std::move(mList);
        mList.clear();
        while (!list.empty()) list.pop_back();
    }
    // Number of connections still subscribed.
    std::size_t Count() const {
        std::size_t n = 0;
        for (const Connection& c : mList) n += c.connected() ? 1 : 0;
        return n;
    }

private:
    std::vector<Connection> mList;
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
    // Connections still open end empty: their handlers went with the list.
    ~Event() {
        if (mLink) mLink->event = nullptr;
    }

    // Adds a handler; returns the token that removes it.
    SubscriptionToken Subscribe(Handler handler) {
        SubscriptionToken token{++mLastId};
        mEntries.push_back(Entry{token.id, std::make_shared<Handler>(std::move(handler)), false});
        ++mLive;
        return token;
    }
    // Adds a handler that stays subscribed while the returned connection lives.
    [[nodiscard]] Connection Connect(Handler handler) {
        if (!mLink) mLink = std::make_shared<Link>(this);
        return Connection(mLink, Subscribe(std::move(handler)).id);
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

    struct Link final : detail::EventLink {
        explicit Link(Event* e) : event(e) {}
        void Drop(std::uint64_t id) override {
            if (event) event->Unsubscribe(SubscriptionToken{id});
        }
        bool Has(std::uint64_t id) const override {
            if (!event) return false;
            for (const Entry& e : event->mEntries)
                if (e.id == id) return !e.removed;
            return false;
        }
        Event* event;
    };

    std::vector<Entry> mEntries;
    // Made at the first Connect; connections hold it weakly, so they see this event's end.
    std::shared_ptr<Link> mLink;
    std::uint64_t mLastId = 0;
    std::size_t mLive = 0;
    int mDepth = 0;
    bool mDirty = false;
};

}  // namespace engine
