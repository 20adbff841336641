#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <type_traits>

#include "engine/core/Object.h"

namespace engine {

// Weak reference to a SceneObject or a Component (or a subclass): tests false once the target is destroyed.
// Hold these across frames, never raw pointers.
template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    // Refers to `target` (null gives an empty Ref).
    Ref(T* target) : mPtr(target) {
        if (target) mControl = static_cast<const Object*>(target)->controlBlock();
    }
    // Converts from a Ref to a subclass.
    template <class U>
        requires(std::is_convertible_v<U*, T*> && !std::is_same_v<U, T>)
    Ref(const Ref<U>& other) : mPtr(other.raw()), mControl(other.control()) {}

    // True while the target exists (not destroyed).
    explicit operator bool() const { return mPtr && mControl && mControl->alive; }
    // The target, or null once it is destroyed.
    T* get() const { return *this ? mPtr : nullptr; }
    // Member access; null (and so a crash) once destroyed: test the Ref first.
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }

    // Identity comparisons (two Refs to the same object are equal even after it is destroyed).
    bool operator==(const Ref& o) const { return mPtr == o.mPtr; }
    bool operator==(const T* p) const { return mPtr == p; }
    // `ref == nullptr` is true once the target is gone, as "if (!ref)" is.
    bool operator==(std::nullptr_t) const { return !*this; }
    bool operator<(const Ref& o) const { return std::less<const T*>()(mPtr, o.mPtr); }

    // The pointer even when destroyed (engine use: identity only, never dereference).
    T* raw() const { return mPtr; }
    const std::shared_ptr<detail::ControlBlock>& control() const { return mControl; }

private:
    T* mPtr = nullptr;
    std::shared_ptr<detail::ControlBlock> mControl;
};

}  // namespace engine

template <class T>
struct std::hash<engine::Ref<T>> {
    std::size_t operator()(const engine::Ref<T>& r) const noexcept { return std::hash<const T*>()(r.raw()); }
};
