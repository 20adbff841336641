#include "engine/async/Subscription.h"

#include <algorithm>

namespace engine {

void Subscription::Dispose() {
    if (mTarget) mTarget->Dispose();
}

bool Subscription::IsDisposed() const {
    return !mTarget || mTarget->IsDisposed();
}

void Subscription::AddTo(DisposeBag& bag) const {
    bag.Add(*this);
}

DisposeBag::~DisposeBag() {
    Dispose();
}

void DisposeBag::Add(Subscription subscription) {
    std::lock_guard lock(mMutex);
    // Long-lived components add many one-shot requests; ended ones need not be kept.
    std::erase_if(mItems, [](const Subscription& s) { return s.IsDisposed(); });
    mItems.push_back(std::move(subscription));
}

DisposeBag& DisposeBag::operator+=(Subscription subscription) {
    Add(std::move(subscription));
    return *this;
}

void DisposeBag::Dispose() {
    std::vector<Subscription> items;
    {
        std::lock_guard lock(mMutex);
        items.swap(mItems);
    }
    // Outside the lock: a disposal may run callbacks that add to this very bag.
    for (auto& item : items) item.Dispose();
}

std::size_t DisposeBag::Size() const {
    std::lock_guard lock(mMutex);
    return mItems.size();
}

}  // namespace engine
