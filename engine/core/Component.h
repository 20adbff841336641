#pragma once

#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/core/Event.h"
#include "engine/core/Object.h"
#include "engine/core/Ref.h"
#include "engine/core/Task.h"
#include "engine/core/Threads.h"

namespace engine {

class SceneObject;
class Scene;
class Transform;

// Which per-frame calls a component gets. AddComponent<T> works it out by itself: a class gets Update,
// LateUpdate or FixedUpdate only when it (or a base between it and Component) overrides that function.
enum class UpdateFlags : unsigned { None = 0, Update = 1, LateUpdate = 2, FixedUpdate = 4 };
constexpr UpdateFlags operator|(UpdateFlags a, UpdateFlags b) { return UpdateFlags(unsigned(a) | unsigned(b)); }
constexpr bool HasFlag(UpdateFlags set, UpdateFlags f) { return (unsigned(set) & unsigned(f)) != 0; }

// A piece of behaviour on a scene object. Lifecycle, per component:
//   Awake      once, when its object is first active in the hierarchy (after a scene builder or a template
//              build returns; at once in AddComponent otherwise);
//   OnEnable   after Awake and whenever it becomes active and enabled again;
//   Start      once, before its first Update (at the start of the first frame after it became active and
//              enabled; objects made during a frame get Start at the start of the next frame);
//   Update / LateUpdate / FixedUpdate   every frame (fixed: at 120 Hz) while active and enabled;
//   OnDisable  when it stops being active and enabled (SetActive(false), SetEnabled(false), destruction);
//   OnDestroy  at destruction (end of the frame of Destroy), only if it was awoken.
// Parents go before children for Awake/OnEnable, children before parents for OnDisable/OnDestroy.
// Exceptions thrown by these hooks are logged as errors with the object's path.
class Component : public Object {
public:
    ~Component() override;

    // The scene object it sits on (set before the constructor body runs when made by AddComponent).
    SceneObject* sceneObject() const { return mObject; }
    // Its object's transform.
    Transform& transform() const;
    // Its object's tag.
    const std::string& tag() const;
    // True when its object's tag is `t`.
    bool CompareTag(std::string_view t) const;
    // The scene of its object.
    Scene* scene() const;

    // Forwarders to its scene object.
    template <class T>
    T* GetComponent() const;
    template <class T>
    std::vector<T*> GetComponents() const;
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const;
    template <class T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;
    template <class T>
    T* GetComponentInParent(bool includeInactive = false) const;

    // Lifecycle hooks, empty by default (see the class comment for when each runs).
    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void Update() {}
    virtual void LateUpdate() {}
    virtual void FixedUpdate() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    // The application was paused (sent to background) or resumed.
    virtual void OnApplicationPause(bool paused) { (void)paused; }
    // The application gained or lost focus.
    virtual void OnApplicationFocus(bool focused) { (void)focused; }

    // Starts a frame task owned by this component: it runs now until its first co_await. Tasks die with
    // the component and when its object becomes inactive (not when a Behaviour is merely disabled).
    // On an inactive object it logs an error and returns an empty handle.
    TaskHandle StartTask(Task task);
    // Kills one of its tasks.
    void StopTask(TaskHandle handle);
    // Kills all of its tasks.
    void StopAllTasks();
    // Number of its live tasks.
    std::size_t taskCount() const;

    // Subscribes `handler` to `event` (anything with Connect: Event, UiEvent, ConcurrentEvent) until this
    // component goes: its connections end right after its OnDestroy, so no handler outlives it.
    template <class E, class F>
    void Listen(E& event, F&& handler) {
        mConnections.Add(event.Connect(std::forward<F>(handler)));
    }
    // Listen for an event raised on any thread (an SDK's): the handler runs on the main thread, and only
    // while this component still exists then.
    template <class E, class F>
    void ListenOnMainThread(E& event, F handler) {
        const Ref<Component> self(this);
        Listen(event, [self, handler = std::move(handler)](const auto&... args) {
            MainThreadQueue::RunOrPost([self, handler, args...] {
                if (self) handler(args...);
            });
        });
    }
    // The connections Listen keeps (add one made elsewhere to tie it to this component).
    Connections& connections() { return mConnections; }

    // True while its object is active in the hierarchy and it is enabled (OnEnable has run).
    bool isActiveAndEnabled() const { return mEnabledCalled; }
    // True once Awake has run / Start has run.
    bool awoken() const { return mAwoken; }
    bool started() const { return mStarted; }

protected:
    Component();

    // The enabled flag (Behaviour exposes it).
    bool enabledFlag() const { return mEnabled; }
    void SetEnabledFlag(bool on);

private:
    friend class SceneObject;
    friend class Scene;

    void MarkDestroyed() override;
    void DestroyNow() override;

    SceneObject* mObject = nullptr;
    Connections mConnections;
    UpdateFlags mFlags = UpdateFlags::None;
    bool mEnabled = true;
    bool mAwoken = false;
    bool mStarted = false;
    bool mEnabledCalled = false;
    bool mTornDown = false;  // OnDisable/OnDestroy of its destruction have run
    int mUpdateSlot = -1;
    int mLateSlot = -1;
    int mFixedSlot = -1;
};

// A component that can be switched on and off; game components derive from it.
class Behaviour : public Component {
public:
    // Whether it is switched on (it still needs an active object to run).
    bool enabled() const { return enabledFlag(); }
    // Switches it on or off: OnEnable/OnDisable follow when its object is active.
    void SetEnabled(bool on) { SetEnabledFlag(on); }

protected:
    Behaviour() = default;
};

namespace detail {
// Works out which per-frame hooks T overrides (an inaccessible or overloaded hook counts as overridden).
template <class T>
constexpr UpdateFlags UpdateFlagsOf() {
    unsigned f = 0;
    if constexpr (requires { &T::Update; }) {
        if constexpr (!std::is_same_v<decltype(&T::Update), void (Component::*)()>) f |= 1;
    } else {
        f |= 1;
    }
    if constexpr (requires { &T::LateUpdate; }) {
        if constexpr (!std::is_same_v<decltype(&T::LateUpdate), void (Component::*)()>) f |= 2;
    } else {
        f |= 2;
    }
    if constexpr (requires { &T::FixedUpdate; }) {
        if constexpr (!std::is_same_v<decltype(&T::FixedUpdate), void (Component::*)()>) f |= 4;
    } else {
        f |= 4;
    }
    return UpdateFlags(f);
}

// The object a component under construction belongs to (so constructors may use sceneObject()).
SceneObject*& ConstructingOwner();
struct ConstructionScope {
    SceneObject* previous;
    explicit ConstructionScope(SceneObject* owner) : previous(ConstructingOwner()) { ConstructingOwner() = owner; }
    ~ConstructionScope() { ConstructingOwner() = previous; }
    ConstructionScope(const ConstructionScope&) = delete;
    ConstructionScope& operator=(const ConstructionScope&) = delete;
};
}  // namespace detail

}  // namespace engine

// SceneObject completes the template forwarders above.
#include "engine/core/SceneObject.h"
