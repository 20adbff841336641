#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/async/Error.h"
#include "engine/async/Scheduler.h"
#include "engine/async/Subscription.h"
#include "engine/core/Log.h"

namespace engine {

template <class T>
class Single;
template <class T>
class Emitter;

namespace detail {

inline Error ErrorFromCurrentException() {
    try {
        throw;
    } catch (const std::exception& e) {
        return Error(e.what());
    } catch (...) {
        return Error("unknown exception");
    }
}

// One subscription's shared state. Whoever comes first (the result or a disposal) wins; the lock only
// guards the flags, callbacks run outside it so a callback may dispose or subscribe freely.
template <class T>
class SingleState final : public Disposable {
public:
    using ValueFn = std::function<void(T)>;
    using ErrorFn = std::function<void(Error)>;
    using CancelFn = std::function<void()>;

    SingleState(ValueFn onValue, ErrorFn onError)
        : mOnValue(std::move(onValue)), mOnError(std::move(onError)) {}

    void Dispose() override {
        ValueFn onValue;
        ErrorFn onError;
        std::vector<CancelFn> cancels;
        {
            std::lock_guard lock(mMutex);
            if (mEnded) return;
            mEnded = true;
            onValue.swap(mOnValue);
            onError.swap(mOnError);
            cancels.swap(mCancels);
        }
        for (auto& cancel : cancels) cancel();
    }

    bool IsDisposed() const override {
        std::lock_guard lock(mMutex);
        return mEnded;
    }

    void Succeed(T value) {
        ValueFn onValue;
        std::vector<CancelFn> cancels;
        if (!Finish(&onValue, nullptr, &cancels)) return;
        if (onValue) {
            try {
                onValue(std::move(value));
            } catch (...) {
                Log::Error("stream subscriber threw: " + ErrorFromCurrentException().message);
            }
        }
        for (auto& cancel : cancels) cancel();
    }

    void Fail(Error error) {
        ErrorFn onError;
        std::vector<CancelFn> cancels;
        if (!Finish(nullptr, &onError, &cancels)) return;
        if (onError) {
            try {
                onError(std::move(error));
            } catch (...) {
                Log::Error("stream error handler threw: " + ErrorFromCurrentException().message);
            }
        }
        for (auto& cancel : cancels) cancel();
    }

    // Cleanup runs when the subscription ends either way; at once if it has already ended.
    void AddCancel(CancelFn cancel) {
        {
            std::lock_guard lock(mMutex);
            if (!mEnded) {
                mCancels.push_back(std::move(cancel));
                return;
            }
        }
        cancel();
    }

private:
    bool Finish(ValueFn* onValue, ErrorFn* onError, std::vector<CancelFn>* cancels) {
        ValueFn dropValue;
        ErrorFn dropError;
        std::lock_guard lock(mMutex);
        if (mEnded) return false;
        mEnded = true;
        (onValue ? *onValue : dropValue).swap(mOnValue);
        (onError ? *onError : dropError).swap(mOnError);
        cancels->swap(mCancels);
        return true;
    }

    mutable std::mutex mMutex;
    bool mEnded = false;
    ValueFn mOnValue;
    ErrorFn mOnError;
    std::vector<CancelFn> mCancels;
};

}  // namespace detail

// The producer side of one subscription, handed to Single::Create. Safe to call from any thread, once.
template <class T>
class Emitter {
public:
    // Delivers the value; the first of OnSuccess/OnError wins, later calls are ignored.
    void OnSuccess(T value) const { mState->Succeed(std::move(value)); }
    // Delivers the error; ignored after the first result or a disposal.
    void OnError(Error error) const { mState->Fail(std::move(error)); }
    // True once the subscriber disposed or the result was delivered: long work may stop early.
    bool IsDisposed() const { return mState->IsDisposed(); }
    // Runs cancel when the subscription ends (disposal or result); at once if it has already ended.
    void SetCancel(std::function<void()> cancel) const { mState->AddCancel(std::move(cancel)); }
    // Disposes another subscription when this one ends; held weakly so no ownership cycle forms.
    void SetDisposable(const Subscription& other) const {
        mState->AddCancel([weak = other.Weak()] {
            if (auto target = weak.lock()) target->Dispose();
        });
    }

private:
    template <class U>
    friend class Single;
    explicit Emitter(std::shared_ptr<detail::SingleState<T>> state) : mState(std::move(state)) {}

    std::shared_ptr<detail::SingleState<T>> mState;
};

// A stream of exactly one value or one error. Nothing runs before Subscribe; each subscription runs the
// work anew (use Cache to share it). Results for game code go through ObserveOn(Schedulers::MainThread()).
template <class T>
class Single {
public:
    using ValueType = T;
    using Source = std::function<void(Emitter<T>)>;

    // A stream that fails with "empty stream" (so a default-made member is harmless).
    Single() : Single(Fail(Error("empty stream"))) {}

    // Delivers a copy of value to each subscriber, at subscribe.
    static Single Just(T value) {
        auto held = std::make_shared<const T>(std::move(value));
        return Create([held](Emitter<T> out) { out.OnSuccess(*held); });
    }
    // Fails every subscriber with error, at subscribe.
    static Single Fail(Error error) {
        auto held = std::make_shared<const Error>(std::move(error));
        return Create([held](Emitter<T> out) { out.OnError(*held); });
    }
    // Calls factory at each subscribe and subscribes to the stream it returns.
    static Single Defer(std::function<Single()> factory) {
        return Create([factory = std::move(factory)](Emitter<T> out) { Run(factory().mSource, out); });
    }
    // Runs work at each subscribe; work reports through the emitter, from any thread, once.
    static Single Create(std::function<void(Emitter<T>)> work) {
        return Single(std::make_shared<const Source>(std::move(work)));
    }

    // Starts the work; onValue or onError runs once, on the thread the result arrives on. Without onError an
    // error is logged as a warning.
    Subscription Subscribe(std::function<void(T)> onValue, std::function<void(Error)> onError = {}) const {
        if (!onError) {
            onError = [](Error error) { Log::Warning("unhandled stream error: " + error.message); };
        }
        auto state = std::make_shared<detail::SingleState<T>>(std::move(onValue), std::move(onError));
        Run(mSource, Emitter<T>(state));
        return Subscription(state);
    }

    // Shares one run of the work: it starts at the first subscribe; every subscriber, also those arriving
    // while it is in flight, gets a copy of the same value or error. A failure is kept too (no retry).
    Single Cache() const {
        struct Core {
            std::mutex mutex;
            bool started = false;
            std::optional<T> value;
            std::optional<Error> error;
            std::vector<Emitter<T>> waiting;
        };
        auto core = std::make_shared<Core>();
        return Create([core, source = mSource](Emitter<T> out) {
            std::optional<T> value;
            std::optional<Error> error;
            bool start = false;
            {
                std::lock_guard lock(core->mutex);
                if (core->value) {
                    value = core->value;
                } else if (core->error) {
                    error = core->error;
                } else {
                    std::erase_if(core->waiting, [](const Emitter<T>& e) { return e.IsDisposed(); });
                    core->waiting.push_back(out);
                    start = !core->started;
                    core->started = true;
                }
            }
            if (value) return out.OnSuccess(std::move(*value));
            if (error) return out.OnError(std::move(*error));
            if (!start) return;
            auto finish = [core](std::optional<T> v, std::optional<Error> e) {
                std::vector<Emitter<T>> waiting;
                {
                    std::lock_guard lock(core->mutex);
                    core->value = std::move(v);
                    core->error = std::move(e);
                    waiting.swap(core->waiting);
                }
                for (auto& w : waiting) {
                    if (core->value) {
                        w.OnSuccess(*core->value);
                    } else {
                        w.OnError(*core->error);
                    }
                }
            };
            // Nobody owns this inner subscription: one subscriber leaving must not cancel the others' work.
            auto inner = std::make_shared<detail::SingleState<T>>(
                [finish](T v) { finish(std::move(v), std::nullopt); },
                [finish](Error e) { finish(std::nullopt, std::move(e)); });
            Run(source, Emitter<T>(inner));
        });
    }

    // Turns the value into fn(value); an exception thrown by fn becomes the error.
    template <class F>
    auto Map(F fn) const -> Single<std::decay_t<std::invoke_result_t<F&, T>>> {
        using R = std::decay_t<std::invoke_result_t<F&, T>>;
        static_assert(!std::is_void_v<R>, "Map needs a value; return engine::Unit{} for none");
        auto f = std::make_shared<F>(std::move(fn));
        return Single<R>::Create([source = mSource, f](Emitter<R> out) {
            Pipe(
                source,
                [out, f](T value) {
                    std::optional<R> mapped;
                    try {
                        mapped.emplace(std::invoke(*f, std::move(value)));
                    } catch (...) {
                        return out.OnError(detail::ErrorFromCurrentException());
                    }
                    out.OnSuccess(std::move(*mapped));
                },
                [out](Error error) { out.OnError(std::move(error)); }, out);
        });
    }

    // Continues with the stream fn(value) returns; errors of either stream pass through.
    template <class F>
    auto FlatMap(F fn) const -> Single<typename std::invoke_result_t<F&, T>::ValueType> {
        using R = typename std::invoke_result_t<F&, T>::ValueType;
        auto f = std::make_shared<F>(std::move(fn));
        return Single<R>::Create([source = mSource, f](Emitter<R> out) {
            Pipe(
                source,
                [out, f](T value) {
                    std::optional<Single<R>> next;
                    try {
                        next.emplace(std::invoke(*f, std::move(value)));
                    } catch (...) {
                        return out.OnError(detail::ErrorFromCurrentException());
                    }
                    Single<R>::Run(next->mSource, out);
                },
                [out](Error error) { out.OnError(std::move(error)); }, out);
        });
    }

    // On error, continues with the stream fallback(error) returns.
    Single Catch(std::function<Single(Error)> fallback) const {
        auto f = std::make_shared<std::function<Single(Error)>>(std::move(fallback));
        return Create([source = mSource, f](Emitter<T> out) {
            Pipe(
                source, [out](T value) { out.OnSuccess(std::move(value)); },
                [out, f](Error error) {
                    std::optional<Single> next;
                    try {
                        next.emplace((*f)(std::move(error)));
                    } catch (...) {
                        return out.OnError(detail::ErrorFromCurrentException());
                    }
                    Run(next->mSource, out);
                },
                out);
        });
    }

    // Calls onValue with the value before passing it on.
    Single Do(std::function<void(const T&)> onValue) const {
        return Create([source = mSource, onValue = std::move(onValue)](Emitter<T> out) {
            Pipe(
                source,
                [out, onValue](T value) {
                    onValue(value);
                    out.OnSuccess(std::move(value));
                },
                [out](Error error) { out.OnError(std::move(error)); }, out);
        });
    }

    // Calls onError with the error before passing it on.
    Single DoOnError(std::function<void(const Error&)> onError) const {
        return Create([source = mSource, onError = std::move(onError)](Emitter<T> out) {
            Pipe(
                source, [out](T value) { out.OnSuccess(std::move(value)); },
                [out, onError](Error error) {
                    onError(error);
                    out.OnError(std::move(error));
                },
                out);
        });
    }

    // Starts the work (the subscribe side effect) on the scheduler instead of the subscribing thread.
    Single SubscribeOn(Scheduler scheduler) const {
        return Create([source = mSource, scheduler](Emitter<T> out) {
            scheduler.Schedule([source, out] {
                if (!out.IsDisposed()) Run(source, out);
            });
        });
    }

    // Delivers the result through the scheduler; a disposal before the job runs still cancels it.
    Single ObserveOn(Scheduler scheduler) const {
        return Create([source = mSource, scheduler](Emitter<T> out) {
            Pipe(
                source,
                [out, scheduler](T value) {
                    // Boxed so the job stays copyable for std::function and big values are moved, not copied.
                    auto box = std::make_shared<T>(std::move(value));
                    scheduler.Schedule([out, box] { out.OnSuccess(std::move(*box)); });
                },
                [out, scheduler](Error error) { scheduler.Schedule([out, error] { out.OnError(error); }); },
                out);
        });
    }

private:
    template <class U>
    friend class Single;

    explicit Single(std::shared_ptr<const Source> source) : mSource(std::move(source)) {}

    // Runs a source with an emitter; a throwing source fails the subscription instead of escaping.
    static void Run(const std::shared_ptr<const Source>& source, const Emitter<T>& out) {
        try {
            (*source)(out);
        } catch (...) {
            out.OnError(detail::ErrorFromCurrentException());
        }
    }

    // Subscribes to an upstream source with the given callbacks, tied to downstream's end.
    template <class D>
    static void Pipe(const std::shared_ptr<const Source>& source, std::function<void(T)> onValue,
                     std::function<void(Error)> onError, const Emitter<D>& downstream) {
        auto state = std::make_shared<detail::SingleState<T>>(std::move(onValue), std::move(onError));
        downstream.SetDisposable(Subscription(state));
        Run(source, Emitter<T>(state));
    }

    std::shared_ptr<const Source> mSource;
};

}  // namespace engine
