#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Event.h"
#include "engine/core/Ref.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Task.h"

namespace engine {

// One loaded screen: its root objects (which own everything under them), its frame tasks, and the
// per-frame lists the frame loop walks. Usually made by SceneManager from a registered builder; the Runtime
// steps the active one. A Scene made directly wakes its components at AddComponent and runs a frame
// phase only when that phase's function below is called.
class Scene {
public:
    explicit Scene(std::string name);
    // Destroys every object (OnDisable/OnDestroy, children first) if Unload has not run.
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    // The name it was loaded by.
    const std::string& name() const { return mName; }
    // Makes an object: a root (last) or, with `parent`, its last child.
    SceneObject* CreateObject(std::string name, SceneObject* parent = nullptr);
    // The root objects in order (destroyed ones left out).
    std::vector<SceneObject*> rootObjects() const;
    // Number of roots (destroyed ones count until the end of the frame).
    int rootCount() const { return int(mRoots.size()); }
    // An object by path from the roots, "Canvas/PausePanel" (inactive ones too); null when absent.
    SceneObject* Find(std::string_view path) const;
    // The first active object with this tag, depth first from the roots; null when none.
    SceneObject* FindWithTag(std::string_view tag) const;
    // Every active object with this tag.
    std::vector<SceneObject*> FindAllWithTag(std::string_view tag) const;
    // The first component of type T in the scene, depth first (on active objects unless asked).
    template <class T>
    T* FindObjectOfType(bool includeInactive = false) const;
    // Every component of type T in the scene.
    template <class T>
    std::vector<T*> FindObjectsOfType(bool includeInactive = false) const;
    // Calls `visit` on every live object, parents before children, until it returns true; returns that object.
    SceneObject* Visit(const std::function<bool(SceneObject*)>& visit) const;
    // Number of live objects.
    std::size_t objectCount() const;
    // How many searches (FindObjectOfType / FindObjectsOfType / FindWithTag / FindAllWithTag) any scene ran
    // so far: tests check that per-frame code runs none.
    static std::uint64_t searches() { return sSearches; }

    // Its frame tasks.
    TaskScheduler& tasks() { return mTasks; }

    // Frame phases, called by the frame loop in this order each frame.
    void RunStarts();
    void RunFixedUpdate();
    void RunUpdate();
    void ResumeTasksAfterUpdate() { mTasks.ResumeAfterUpdate(); }
    void RunLateUpdate();
    void ResumeTasksEndOfFrame() { mTasks.ResumeEndOfFrame(); }
    // Runs OnDisable/OnDestroy of everything destroyed this frame and frees it.
    void FlushDestroyed();
    // Sends OnApplicationPause / OnApplicationFocus to every active and enabled component.
    void SendApplicationPause(bool paused);
    void SendApplicationFocus(bool focused);

    // Holds Awake/OnEnable of components added meanwhile until the matching End (scene builders and
    // template builds use this so fields can be wired before Awake). Nests.
    void BeginDeferredAwake() { ++mDeferDepth; }
    void EndDeferredAwake();
    bool awakeDeferred() const { return mDeferDepth > 0; }

    // Destroys every object now (OnDisable/OnDestroy, children first) and kills every task.
    void Unload();
    bool unloading() const { return mUnloading; }

private:
    friend class SceneObject;
    friend class Component;
    friend class Object;
    friend class SceneManager;

    // Ends any deferral and runs Awake/OnEnable over the whole scene, roots in order (after a builder).
    void AwakeAll();
    // A list of components for one per-frame call; slots are nulled on removal and compacted later, so
    // components may come and go while it is walked.
    struct SlotList {
        std::vector<Component*> items;
        int walking = 0;
        bool dirty = false;
        void Add(Component* c, int& slot);
        void Remove(int& slot);
        void Compact(int Component::*slotMember);
    };
    void Register(Component* c);
    void Unregister(Component* c);
    void QueueStart(Component* c) { mPendingStart.emplace_back(c); }
    void QueueDestroy(Object* o) { mPendingDestroy.emplace_back(o); }
    void NoteDeferred(SceneObject* o) { mDeferred.emplace_back(o); }
    template <class F>
    void Walk(SlotList& list, int Component::*slotMember, UpdateFlags flag, F&& call);

    std::string mName;
    std::vector<std::unique_ptr<SceneObject>> mRoots;
    SlotList mUpdate, mLate, mFixed;
    std::vector<Ref<Component>> mPendingStart;
    std::vector<Ref<Object>> mPendingDestroy;
    std::vector<Ref<SceneObject>> mDeferred;
    TaskScheduler mTasks;
    int mDeferDepth = 0;
    bool mUnloading = false;
    static inline std::uint64_t sSearches = 0;
};

template <class T>
T* Scene::FindObjectOfType(bool includeInactive) const {
    ++sSearches;
    T* found = nullptr;
    Visit([&](SceneObject* o) {
        if (!includeInactive && !o->activeInHierarchy()) return false;
        found = o->GetComponent<T>();
        return found != nullptr;
    });
    return found;
}

template <class T>
std::vector<T*> Scene::FindObjectsOfType(bool includeInactive) const {
    ++sSearches;
    std::vector<T*> out;
    Visit([&](SceneObject* o) {
        if (includeInactive || o->activeInHierarchy()) {
            auto more = o->GetComponents<T>();
            out.insert(out.end(), more.begin(), more.end());
        }
        return false;
    });
    return out;
}

// Scenes by name. One scene is active at a time; loading replaces it (only static state survives).
class SceneManager {
public:
    using Builder = std::function<void(Scene&)>;

    // Registers (or replaces) the builder of scene `name`.
    static void RegisterScene(std::string name, Builder builder);
    // Forgets the builder of scene `name` (tests that stand one in for a while).
    static void UnregisterScene(std::string_view name);
    // True when a builder is registered under `name`.
    static bool HasScene(std::string_view name);
    // Registered scene names, sorted.
    static std::vector<std::string> sceneNames();
    // Loads scene `name` at the end of this frame. Unknown name: logs an error, the current scene stays.
    static void LoadScene(std::string name);
    // Loads now (start-up and tests; never from inside a frame callback). False (and an error) when unknown.
    // The old scene's objects are destroyed first; then the builder runs; then every Awake/OnEnable of the
    // new scene (parents before children, in order); Starts come at the start of the next frame.
    static bool LoadSceneNow(const std::string& name);
    // The active scene, or null before the first load.
    static Scene* activeScene();
    // The scene waiting to load at the end of this frame ("" when none).
    static const std::string& pendingScene();
    // Loads the pending scene, if any (the frame loop's last phase). True when it loaded one.
    static bool ProcessPendingLoad();
    // Destroys the active scene (none is active afterwards).
    static void UnloadActiveScene();
    // Raised after a scene is built and awoken.
    static Event<Scene&>& sceneLoaded();
    // Unloads the active scene, drops a pending load and the sceneLoaded handlers; registrations stay.
    static void Reset();
};

}  // namespace engine
