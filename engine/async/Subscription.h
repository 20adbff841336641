#pragma once

#include <cstddef>
#include <memory>
#include <mutex>
#include <vector>

namespace engine {

namespace detail {
// Anything a subscription handle can cancel.
class Disposable {
public:
    virtual ~Disposable() = default;
    virtual void Dispose() = 0;
    virtual bool IsDisposed() const = 0;
};
}  // namespace detail

class DisposeBag;

// Handle of one subscription. Dropping the handle does not cancel (put it in a DisposeBag for that).
class Subscription {
public:
    Subscription() = default;
    // Wraps a cancellable target (used by the stream types).
    explicit Subscription(std::shared_ptr<detail::Disposable> target) : mTarget(std::move(target)) {}

    // Cancels: no callback runs after this returns, unless one is already running on another thread.
    void Dispose();
    // True once disposed or once the stream has delivered its end; an empty handle counts as disposed.
    bool IsDisposed() const;
    // Hands this subscription to a bag that disposes it with the bag.
    void AddTo(DisposeBag& bag) const;
    // A weak handle; operator chains use it so upstream and downstream never own each other.
    std::weak_ptr<detail::Disposable> Weak() const { return mTarget; }

private:
    std::shared_ptr<detail::Disposable> mTarget;
};

// Keeps subscriptions and disposes all of them at destruction, so a component drops its streams when it goes.
class DisposeBag {
public:
    DisposeBag() = default;
    ~DisposeBag();
    DisposeBag(const DisposeBag&) = delete;
    DisposeBag& operator=(const DisposeBag&) = delete;

    // Keeps a subscription until the bag is disposed.
    void Add(Subscription subscription);
    // Same as Add.
    DisposeBag& operator+=(Subscription subscription);
    // Disposes every kept subscription now; the bag stays usable.
    void Dispose();
    // Number of kept subscriptions (ended ones are pruned on Add).
    std::size_t Size() const;

private:
    mutable std::mutex mMutex;
    std::vector<Subscription> mItems;
};

}  // namespace engine
