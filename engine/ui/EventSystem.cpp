// Pointer events for the UI from the mouse and each touch: hover, press, release, click, drag past a
// threshold, wheel, and the one selection. Easy to get wrong: a click needs the release over the very
// object that took the press, and a drag taken by another object cancels that press with an up event.
#include "engine/ui/EventSystem.h"

#include <algorithm>
#include <map>
#include <vector>

#include "engine/input/Input.h"
#include "engine/render/Screen.h"
#include "engine/ui/UiSystem.h"

namespace engine {

namespace {
// Mouse and fingers share the pointers map, so this key must be one that no fingerId uses.
constexpr int MousePointer = -1;

struct State {
    // The mouse entry stays between frames, since its old position gives the next delta; a
    // finger's entry is erased when the touch ends.
    std::map<int, PointerEventData> pointers;
    Ref<SceneObject> selected;
    // True while SetSelectedGameObject runs its handlers.
    bool selecting = false;
    float dragThreshold = 10;
    bool dispatched = false;
};
State& S() {
    static State s;
    return s;
}

// Input positions are top-left pixels; the UI works bottom-left.
Vector2 ToUi(Vector2 topLeft) {
    // On a screen 720 pixels high, y = 100 from the top becomes 620 from the bottom.
    return {topLeft.x, float(Screen::height()) - topLeft.y};
}

template <class H, class F>
void Send(SceneObject* o, F&& call) {
    // Only sets the flag; Process clears it at the start of the frame, so one handled event is
    // enough for a true result.
    if (EventSystem::Execute<H>(o, std::forward<F>(call))) S().dispatched = true;
}

// Lists the object first and its root last, ending early at a destroyed object; null gives an
// empty list.
std::vector<SceneObject*> Chain(SceneObject* o) {
    std::vector<SceneObject*> out;
    for (; o && !o->IsDestroyed(); o = o->parent()) out.push_back(o);
    return out;
}

// Exit for the old object and its parents, enter for the new one and its parents, both up to (not
// including) the first parent they share.
void EnterExit(PointerEventData& p, SceneObject* now) {
    SceneObject* before = p.pointerEnter.get();
    if (before == now) return;
    const std::vector<SceneObject*> oldChain = Chain(before), newChain = Chain(now);
    auto inNew = [&](SceneObject* o) {
        return std::find(newChain.begin(), newChain.end(), o) != newChain.end();
    };
    auto inOld = [&](SceneObject* o) {
        return std::find(oldChain.begin(), oldChain.end(), o) != oldChain.end();
    };
    // Stored before the handlers run, so even OnPointerExit sees the new object here.
    p.pointerEnter = now;
    // Going from C (under B under A) to D (under A): C and B get an exit, the walk stops at the
    // shared A, then only D gets an enter.
    for (SceneObject* o : oldChain) {
        if (inNew(o)) break;
        Send<IPointerExitHandler>(o, [&](IPointerExitHandler& h) { h.OnPointerExit(p); });
    }
    for (SceneObject* o : newChain) {
        if (inOld(o)) break;
        Send<IPointerEnterHandler>(o, [&](IPointerEnterHandler& h) { h.OnPointerEnter(p); });
    }
}

void DeselectIfSelectionChanged(SceneObject* hit) {
    // Pressing a child of the selected object finds that object again and keeps the selection;
    // pressing something with no select handler gives null and clears it.
    SceneObject* selectable = EventSystem::GetEventHandler<ISelectHandler>(hit);
    if (selectable != S().selected.get()) EventSystem::SetSelectedGameObject(nullptr);
}

void Press(PointerEventData& p, SceneObject* hit) {
    p.eligibleForClick = true;
    p.delta = {};
    p.dragging = false;
    p.useDragThreshold = true;
    p.pressPosition = p.position;
    // Must come before the down handlers: one that selects its own object would otherwise lose
    // that selection again here.
    DeselectIfSelectionChanged(hit);

    SceneObject* pressed = EventSystem::GetEventHandler<IPointerDownHandler>(hit);
    // With no down handler around, the click handler counts as the pressed object, so that Release
    // can still match it for a click.
    if (pressed)
        Send<IPointerDownHandler>(pressed, [&](IPointerDownHandler& h) { h.OnPointerDown(p); });
    else
        pressed = EventSystem::GetEventHandler<IPointerClickHandler>(hit);
    p.pointerPress = pressed;
    p.rawPointerPress = hit;
    // Set before the handler below is called, and useDragThreshold was reset above, so a handler
    // that turns the threshold off keeps it off for this whole press.
    p.pointerDrag = EventSystem::GetEventHandler<IDragHandler>(hit);
    if (p.pointerDrag)
        Send<IInitializePotentialDragHandler>(
            p.pointerDrag.get(), [&](IInitializePotentialDragHandler& h) { h.OnInitializePotentialDrag(p); });
}

// Sends up, then click, then end of drag, and clears the press state only afterwards, so handlers
// still see it. canClick is false when the press is broken off (touch canceled, cursor locked).
void Release(PointerEventData& p, SceneObject* hit, bool canClick) {
    if (SceneObject* pressed = p.pointerPress.get())
        Send<IPointerUpHandler>(pressed, [&](IPointerUpHandler& h) { h.OnPointerUp(p); });
    SceneObject* clickHandler = EventSystem::GetEventHandler<IPointerClickHandler>(hit);
    // The pointerPress test matters when nothing was pressed and nothing clickable is hit: the two
    // nulls would compare equal.
    if (canClick && p.eligibleForClick && p.pointerPress && p.pointerPress.get() == clickHandler)
        Send<IPointerClickHandler>(clickHandler, [&](IPointerClickHandler& h) { h.OnPointerClick(p); });
    if (p.dragging && p.pointerDrag)
        Send<IEndDragHandler>(p.pointerDrag.get(), [&](IEndDragHandler& h) { h.OnEndDrag(p); });
    p.pointerPress = nullptr;
    p.rawPointerPress = nullptr;
    p.pointerDrag = nullptr;
    p.dragging = false;
    p.eligibleForClick = false;
}

void Drag(PointerEventData& p) {
    if (!p.pointerDrag) return;
    if (!p.dragging) {
        // Measured from the press position, not per frame, so slow movement adds up. With a
        // threshold of 10, an offset of (6, 8) has length 10 and starts the drag, while (6, 7) is
        // about 9.2 and does not.
        const float moved = (p.position - p.pressPosition).magnitude();
        if (p.useDragThreshold && moved < S().dragThreshold) return;
        Send<IBeginDragHandler>(p.pointerDrag.get(), [&](IBeginDragHandler& h) { h.OnBeginDrag(p); });
        p.dragging = true;
    }
    // A drag taken by another object (a list under a button) cancels the button's press.
    if (p.pointerPress && p.pointerPress.get() != p.pointerDrag.get()) {
        // When one object takes both press and drag this block is skipped, so releasing over it
        // still clicks.
        Send<IPointerUpHandler>(p.pointerPress.get(), [&](IPointerUpHandler& h) { h.OnPointerUp(p); });
        p.eligibleForClick = false;
        p.pointerPress = nullptr;
        p.rawPointerPress = nullptr;
    }
    // A pointer held still keeps its drag but sends no OnDrag. pointerDrag is tested again because
    // the handlers above receive p and can change it.
    if (p.pointerDrag && (p.delta.x != 0 || p.delta.y != 0))
        Send<IDragHandler>(p.pointerDrag.get(), [&](IDragHandler& h) { h.OnDrag(p); });
}

void ProcessMouse() {
    // A captured cursor is for looking around: it points at nothing, and a press that was under way ends.
    if (Cursor::lockState() == CursorLockMode::Locked) {
        auto it = S().pointers.find(MousePointer);
        if (it != S().pointers.end()) {
            // Runs on every locked frame, but after the first one the press fields and
            // pointerEnter are already clear, so nothing more is sent.
            Release(it->second, nullptr, false);
            EnterExit(it->second, nullptr);
        }
        return;
    }
    PointerEventData& p = S().pointers[MousePointer];
    p.pointerId = MousePointer;
    const Vector2 pos = ToUi(Input::mousePosition());
    // Needs the previous frame's position, so it comes before the overwrite.
    p.delta = pos - p.position;
    p.position = pos;
    SceneObject* hit = UiSystem::RaycastObject(pos);
    EnterExit(p, hit);
    // Press is tested before release, so when both are reported in one frame they still make a
    // click.
    if (Input::GetMouseButtonDown(MouseButton::Left)) Press(p, hit);
    if (Input::GetMouseButtonUp(MouseButton::Left))
        Release(p, hit, true);
    else if (Input::GetMouseButton(MouseButton::Left))
        Drag(p);
    const Vector2 wheel = Input::mouseScrollDelta();
    if (wheel.x != 0 || wheel.y != 0) {
        p.scrollDelta = wheel;
        if (SceneObject* h = EventSystem::GetEventHandler<IScrollHandler>(hit))
            Send<IScrollHandler>(h, [&](IScrollHandler& s) { s.OnScroll(p); });
        // Cleared so that later events of this pointer do not carry an old wheel movement.
        p.scrollDelta = {};
    }
}

void ProcessTouches() {
    for (const Touch& t : Input::touches()) {
        PointerEventData& p = S().pointers[t.fingerId];
        p.pointerId = t.fingerId;
        const Vector2 pos = ToUi(t.position);
        // A new finger has no earlier position; subtracting the default one would show a jump from
        // the corner to the enter handlers.
        p.delta = t.phase == TouchPhase::Began ? Vector2{} : pos - p.position;
        p.position = pos;
        SceneObject* hit = UiSystem::RaycastObject(pos);
        switch (t.phase) {
            case TouchPhase::Began:
                EnterExit(p, hit);
                Press(p, hit);
                break;
            case TouchPhase::Moved:
            case TouchPhase::Stationary:
                EnterExit(p, hit);
                Drag(p);
                break;
            case TouchPhase::Ended:
            case TouchPhase::Canceled:
                // A canceled touch still gets its up and end-drag events, but no click.
                Release(p, hit, t.phase == TouchPhase::Ended);
                EnterExit(p, nullptr);
                // Has to be last, because p refers into the entry erased here.
                S().pointers.erase(t.fingerId);
                break;
        }
    }
}
}  // namespace

SceneObject* EventSystem::currentSelectedGameObject() {
    return S().selected.get();
}

void EventSystem::SetSelectedGameObject(SceneObject* object) {
    State& s = S();
    if (s.selecting) return;  // a select handler selecting again would recurse
    if (object && object->IsDestroyed()) object = nullptr;
    if (object == s.selected.get()) return;
    // During OnDeselect the old object is still the current selection; the new one is stored
    // before its OnSelect. Nested calls return early until the flag drops.
    s.selecting = true;
    if (SceneObject* old = s.selected.get())
        Execute<IDeselectHandler>(old, [](IDeselectHandler& h) { h.OnDeselect(); });
    s.selected = object;
    if (object) Execute<ISelectHandler>(object, [](ISelectHandler& h) { h.OnSelect(); });
    s.selecting = false;
    s.dispatched = true;
}

float EventSystem::pixelDragThreshold() {
    return S().dragThreshold;
}
void EventSystem::SetPixelDragThreshold(float pixels) {
    // At 0 a drag starts on the first Drag call after the press, even without movement.
    S().dragThreshold = pixels < 0 ? 0 : pixels;
}

bool EventSystem::Process() {
    State& s = S();
    s.dispatched = false;
    ProcessMouse();
    ProcessTouches();
    return s.dispatched;
}

// Sends no up, exit or deselect events for what it drops, and also puts the drag threshold back to
// its starting value.
void EventSystem::Reset() {
    State& s = S();
    s.pointers.clear();
    s.selected = nullptr;
    s.selecting = false;
    s.dragThreshold = 10;
    s.dispatched = false;
}

}  // namespace engine
