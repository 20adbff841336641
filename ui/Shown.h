#pragma once

#include <type_traits>

#include "engine/core/Ref.h"
#include "engine/core/SceneObject.h"

namespace Skyhop {

// Shows or hides `object`; a missing one is skipped.
inline void SetShown(engine::SceneObject* object, bool shown) {
    if (object) object->SetActive(shown);
}

// Shows or hides the object of `widget` (a scene object or a component on one); a missing or destroyed
// widget is skipped, as layouts leave out what a screen does not have.
template <class T>
void SetShown(const engine::Ref<T>& widget, bool shown) {
    if (!widget) return;
    if constexpr (std::is_base_of_v<engine::SceneObject, T>)
        widget->SetActive(shown);
    else
        widget->sceneObject()->SetActive(shown);
}

// True when `widget` exists and its object is active in the hierarchy.
template <class T>
bool IsShown(const engine::Ref<T>& widget) {
    if (!widget) return false;
    if constexpr (std::is_base_of_v<engine::SceneObject, T>)
        return widget->activeInHierarchy();
    else
        return widget->sceneObject()->activeInHierarchy();
}

}  // namespace Skyhop
