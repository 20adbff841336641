#pragma once

#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/core/SceneObject.h"

namespace engine {

// One pointer (the mouse's left button, or one finger) as the handlers see it. Positions are frame
// pixels with the origin at the bottom-left, like the UI's drawing.
struct PointerEventData {
    int pointerId = -1;  // -1 the mouse, else the touch's fingerId
    Vector2 position;
    Vector2 delta;  // moved since the last frame
    Vector2 pressPosition;
    Vector2 scrollDelta;  // wheel notches (+y away from the user)
    bool dragging = false;
    bool eligibleForClick = false;
    // A drag handler may turn this off in OnInitializePotentialDrag to start dragging at once (sliders).
    bool useDragThreshold = true;
    Ref<SceneObject> pointerEnter;     // the object under the pointer
    Ref<SceneObject> pointerPress;     // the object that took the press (down or click handler)
    Ref<SceneObject> rawPointerPress;  // the object hit at the press
    Ref<SceneObject> pointerDrag;      // the object that takes the drag
};

// Handler interfaces: a UI component derives from the ones it needs. The event system finds the first
// object, from the one hit up through its parents, with an active and enabled component of the kind, and
// calls every such component on that object.
class IPointerEnterHandler {
public:
    virtual ~IPointerEnterHandler() = default;
    virtual void OnPointerEnter(PointerEventData& e) = 0;
};
class IPointerExitHandler {
public:
    virtual ~IPointerExitHandler() = default;
    virtual void OnPointerExit(PointerEventData& e) = 0;
};
class IPointerDownHandler {
public:
    virtual ~IPointerDownHandler() = default;
    virtual void OnPointerDown(PointerEventData& e) = 0;
};
class IPointerUpHandler {
public:
    virtual ~IPointerUpHandler() = default;
    virtual void OnPointerUp(PointerEventData& e) = 0;
};
class IPointerClickHandler {
public:
    virtual ~IPointerClickHandler() = default;
    virtual void OnPointerClick(PointerEventData& e) = 0;
};
class IInitializePotentialDragHandler {
public:
    virtual ~IInitializePotentialDragHandler() = default;
    virtual void OnInitializePotentialDrag(PointerEventData& e) = 0;
};
class IBeginDragHandler {
public:
    virtual ~IBeginDragHandler() = default;
    virtual void OnBeginDrag(PointerEventData& e) = 0;
};
class IDragHandler {
public:
    virtual ~IDragHandler() = default;
    virtual void OnDrag(PointerEventData& e) = 0;
};
class IEndDragHandler {
public:
    virtual ~IEndDragHandler() = default;
    virtual void OnEndDrag(PointerEventData& e) = 0;
};
class IScrollHandler {
public:
    virtual ~IScrollHandler() = default;
    virtual void OnScroll(PointerEventData& e) = 0;
};
// Selection: one object at a time is selected (a pressed selectable, a focused text field).
class ISelectHandler {
public:
    virtual ~ISelectHandler() = default;
    virtual void OnSelect() = 0;
};
class IDeselectHandler {
public:
    virtual ~IDeselectHandler() = default;
    virtual void OnDeselect() = 0;
};

// Turns engine::Input's mouse and touches into pointer events on the topmost raycast target under each
// pointer: enter/exit (hover), down, up, click (up over the object that took the down, unless a drag
// took over), drag past a threshold (begin, drag, end) and wheel scrolls; and keeps the selection.
// While the cursor is locked (mouse look) the mouse points at nothing; touches always count.
// The UI system runs it once a frame; it has no per-scene state beyond the current selection.
class EventSystem {
public:
    // The selected object, or null.
    static SceneObject* currentSelectedGameObject();
    // Selects `object` (null: nothing): OnDeselect on the old selection, then OnSelect on the new one.
    static void SetSelectedGameObject(SceneObject* object);
    // Pixels a pressed pointer must move before a drag starts (10 unless set).
    static float pixelDragThreshold();
    static void SetPixelDragThreshold(float pixels);

    // Frame use: one frame of pointer input. True when any handler ran or the selection changed.
    static bool Process();
    // Forgets pointers and the selection (StaticReset).
    static void Reset();

    // The object with an active and enabled component of handler type H: `object` or its nearest parent.
    template <class H>
    static SceneObject* GetEventHandler(SceneObject* object);
    // Calls `call(handler)` on every active and enabled H on `object`; true when there was one.
    template <class H, class F>
    static bool Execute(SceneObject* object, F&& call);
};

template <class H>
SceneObject* EventSystem::GetEventHandler(SceneObject* object) {
    for (SceneObject* o = object; o; o = o->parent()) {
        if (o->IsDestroyed()) return nullptr;
        for (int i = 0; i < o->componentCount(); ++i) {
            Component* c = o->GetComponentAt(i);
            if (c && !c->IsDestroyed() && c->isActiveAndEnabled() && dynamic_cast<H*>(c)) return o;
        }
    }
    return nullptr;
}

template <class H, class F>
bool EventSystem::Execute(SceneObject* object, F&& call) {
    if (!object || object->IsDestroyed()) return false;
    bool any = false;
    Ref<SceneObject> guard(object);
    // Handlers may add or destroy components; walk by index and re-check the object each time.
    for (int i = 0; guard && i < object->componentCount(); ++i) {
        Component* c = object->GetComponentAt(i);
        if (!c || c->IsDestroyed() || !c->isActiveAndEnabled()) continue;
        if (H* h = dynamic_cast<H*>(c)) {
            any = true;
            call(*h);
        }
    }
    return any;
}

}  // namespace engine
