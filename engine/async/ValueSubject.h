#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "engine/async/Subscription.h"

namespace engine {

// Holds a latest value and tells subscribers about it: the current value at subscribe, then every OnNext in
// order. Subscribers run in subscription order on the thread that calls OnNext; a handler may dispose itself
// or others, subscribe, or call OnNext (that value is delivered after the current one has reached everyone).
// Once completed, the subject keeps its last value for Value(), but a new subscriber gets only onCompleted.
template <class T>
class ValueSubject {
public:
    using NextFn = std::function<void(const T&)>;
    using CompletedFn = std::function<void()>;

    // Starts with the given value.
    explicit ValueSubject(T initial = T()) : mCore(std::make_shared<Core>(std::move(initial))) {}
    ValueSubject(const ValueSubject&) = delete;
    ValueSubject& operator=(const ValueSubject&) = delete;

    // Delivers the current value to onNext at once (or onCompleted if completed), then later events.
    Subscription Subscribe(NextFn onNext, CompletedFn onCompleted = {}) {
        auto entry = std::make_shared<Entry>(mCore, std::move(onNext), std::move(onCompleted));
        std::optional<Event> current;
        {
            std::lock_guard lock(mCore->mutex);
            if (!mCore->completed) mCore->entries.push_back(entry);
            current.emplace(Event{mCore->sequence, mCore->completed, mCore->value});
        }
        Deliver(*entry, *current);
        return Subscription(entry);
    }

    // Sets the value and delivers it to every subscriber; ignored once completed.
    void OnNext(T value) {
        {
            std::lock_guard lock(mCore->mutex);
            if (mCore->completed) return;
            mCore->value = value;
            mCore->queue.push_back(Event{++mCore->sequence, false, std::move(value)});
        }
        Pump();
    }

    // Ends the subject: every subscriber gets onCompleted and is dropped.
    void OnCompleted() {
        {
            std::lock_guard lock(mCore->mutex);
            if (mCore->completed) return;
            mCore->completed = true;
            mCore->queue.push_back(Event{++mCore->sequence, true, mCore->value});
        }
        Pump();
    }

    // The latest value.
    T Value() const {
        std::lock_guard lock(mCore->mutex);
        return mCore->value;
    }

    // True once OnCompleted was called.
    bool IsCompleted() const {
        std::lock_guard lock(mCore->mutex);
        return mCore->completed;
    }

    // Number of live subscribers.
    std::size_t SubscriberCount() const {
        std::lock_guard lock(mCore->mutex);
        return mCore->entries.size();
    }

private:
    struct Event {
        std::uint64_t sequence;
        bool completed;
        T value;
    };
    struct Entry;
    struct Core {
        explicit Core(T initial) : value(std::move(initial)) {}
        std::mutex mutex;
        T value;
        std::uint64_t sequence = 1;
        bool completed = false;
        bool delivering = false;
        std::deque<Event> queue;
        std::vector<std::shared_ptr<Entry>> entries;
    };
    struct Handlers {
        NextFn onNext;
        CompletedFn onCompleted;
    };
    struct Entry final : detail::Disposable {
        Entry(const std::shared_ptr<Core>& core, NextFn onNext, CompletedFn onCompleted)
            : core(core),
              handlers(std::make_shared<Handlers>(Handlers{std::move(onNext), std::move(onCompleted)})) {}

        void Dispose() override {
            {
                std::lock_guard lock(mutex);
                if (!handlers) return;
                handlers.reset();  // a running handler keeps its own reference, see Deliver
            }
            if (auto c = core.lock()) {
                std::lock_guard lock(c->mutex);
                std::erase_if(c->entries,
                              [this](const std::shared_ptr<Entry>& e) { return e.get() == this; });
            }
        }
        bool IsDisposed() const override {
            std::lock_guard lock(mutex);
            return !handlers;
        }

        mutable std::mutex mutex;
        std::weak_ptr<Core> core;
        std::shared_ptr<Handlers> handlers;
        std::uint64_t seen = 0;
    };

    // One event to one entry; the sequence number keeps a subscriber from seeing a value twice or out of
    // order when it subscribes in the middle of a delivery.
    static void Deliver(Entry& entry, const Event& event) {
        std::shared_ptr<Handlers> handlers;
        {
            std::lock_guard lock(entry.mutex);
            if (!entry.handlers || entry.seen >= event.sequence) return;
            entry.seen = event.sequence;
            handlers = entry.handlers;
            if (event.completed) entry.handlers.reset();
        }
        if (event.completed) {
            if (handlers->onCompleted) handlers->onCompleted();
        } else if (handlers->onNext) {
            handlers->onNext(event.value);
        }
    }

    // Delivers queued events one at a time to a snapshot of the subscribers; only the outermost call pumps.
    void Pump() {
        auto core = mCore;  // a handler may destroy the subject itself
        std::unique_lock lock(core->mutex);
        if (core->delivering) return;
        core->delivering = true;
        while (!core->queue.empty()) {
            Event event = std::move(core->queue.front());
            core->queue.pop_front();
            auto snapshot = core->entries;
            if (event.completed) core->entries.clear();
            lock.unlock();
            for (auto& entry : snapshot) Deliver(*entry, event);
            lock.lock();
        }
        core->delivering = false;
    }

    std::shared_ptr<Core> mCore;
};

}  // namespace engine
