#pragma once

#include <cstddef>
#include <vector>

#include "engine/core/Component.h"

namespace engine {

// Instances of a component type listed for per-frame passes, so those visit them and never walk whole
// scenes. Order is not kept (removal swaps the last one in). Main thread only, like the components.
template <class T>
class InstanceRegistry {
public:
    static constexpr std::size_t NotListed = ~std::size_t{0};
    static const std::vector<T*>& All() { return List(); }
    static void Add(T* item, std::size_t& slot) {
        if (slot != NotListed) return;
        slot = List().size();
        List().push_back(item);
    }
    static void Remove(std::size_t& slot, std::size_t T::*slotMember) {
        std::vector<T*>& list = List();
        if (slot >= list.size()) return;
        list[slot] = list.back();
        list[slot]->*slotMember = slot;
        list.pop_back();
        slot = NotListed;
    }

private:
    static std::vector<T*>& List() {
        static std::vector<T*> list;
        return list;
    }
};

// A behaviour listed in InstanceRegistry<T> while it is enabled on an active object: a per-frame pass reads
// Listed() instead of searching scenes. T derives from ListedWhileEnabled<T>; an override of OnEnable or
// OnDisable must call this one.
template <class T>
class ListedWhileEnabled : public Behaviour {
public:
    ListedWhileEnabled() = default;
    ~ListedWhileEnabled() override { Unlist(); }
    ListedWhileEnabled(const ListedWhileEnabled&) = delete;
    ListedWhileEnabled& operator=(const ListedWhileEnabled&) = delete;
    void OnEnable() override { InstanceRegistry<T>::Add(static_cast<T*>(this), mListedSlot); }
    void OnDisable() override { Unlist(); }
    // Every one listed now, in no particular order (any scene).
    static const std::vector<T*>& Listed() { return InstanceRegistry<T>::All(); }

private:
    void Unlist() { InstanceRegistry<T>::Remove(mListedSlot, &T::mListedSlot); }
    std::size_t mListedSlot = InstanceRegistry<T>::NotListed;
};

}  // namespace engine
