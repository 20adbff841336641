// A scene's objects and its per-frame lists: slot lists that components join and leave while a phase walks
// them, deferred Awake for builders, and destruction at the end of the frame. Easy to get wrong: a removed
// slot is only nulled, and the list compacted when no walk is under way, so a walk's indices stay valid.
#include "engine/core/Scene.h"

#include <algorithm>
#include <unordered_set>

#include "engine/core/LifecycleCall.h"
#include "engine/core/Log.h"

namespace engine {

namespace {
// The static local runs its initialiser once per process, so making more scenes does not install
// the describer again. The lambda captures nothing and so depends on no particular scene.
void InstallLogDescriber() {
    static bool installed = [] {
        Log::SetContextDescriber([](const SceneObject* o) { return o->path(); });
        return true;
    }();
    (void)installed;
}
}  // namespace

Scene::Scene(std::string name) : mName(std::move(name)) { InstallLogDescriber(); }

Scene::~Scene() { Unload(); }

SceneObject* Scene::CreateObject(std::string objectName, SceneObject* parent) {
    // The parent's own scene makes the object instead, so an object and its parent never end up in
    // different scenes.
    if (parent && parent->mScene != this) return parent->mScene->CreateObject(std::move(objectName), parent);
    std::unique_ptr<SceneObject> owned(new SceneObject(this, std::move(objectName)));
    SceneObject* o = owned.get();
    if (parent) {
        o->mParent = parent;
        parent->mChildren.push_back(std::move(owned));
        // A child made under a destroyed parent is born gone. Otherwise a Ref to it would test
        // true until the parent frees it.
        if (parent->IsDestroyed()) o->SetAliveFlag(false);
    } else {
        mRoots.push_back(std::move(owned));
    }
    return o;
}

std::vector<SceneObject*> Scene::rootObjects() const {
    std::vector<SceneObject*> out;
    for (const auto& r : mRoots)
        if (!r->IsDestroyed()) out.push_back(r.get());
    return out;
}

// Finds by path from the roots: "/a/b/c" loses its leading slash, "a" is matched against root
// names and "b/c" goes to that root's Find. Roots may share a name, so a failed search below one
// moves on to the next. An empty path gives null.
SceneObject* Scene::Find(std::string_view path) const {
    while (!path.empty() && path.front() == '/') path.remove_prefix(1);
    std::size_t slash = path.find('/');
    std::string_view first = path.substr(0, slash);
    if (first.empty()) return nullptr;
    for (const auto& r : mRoots) {
        if (r->IsDestroyed() || r->name != first) continue;
        if (slash == std::string_view::npos) return r.get();
        if (SceneObject* found = r->Find(path.substr(slash + 1))) return found;
    }
    return nullptr;
}

// Walks depth first, parents before children, and stops at the first object for which `visit`
// returns true. A destroyed object hides its whole subtree.
SceneObject* Scene::Visit(const std::function<bool(SceneObject*)>& visit) const {
    struct Walker {
        const std::function<bool(SceneObject*)>& visit;
        SceneObject* Go(SceneObject* o) {
            if (o->IsDestroyed()) return nullptr;
            if (visit(o)) return o;
            // Indexed, with the size read again each turn, because `visit` may add children and so
            // reallocate the vector; children appended this way are visited too.
            for (std::size_t i = 0; i < o->mChildren.size(); ++i)
                if (SceneObject* hit = Go(o->mChildren[i].get())) return hit;
            return nullptr;
        }
    } walker{visit};
    for (std::size_t i = 0; i < mRoots.size(); ++i)
        if (SceneObject* hit = walker.Go(mRoots[i].get())) return hit;
    return nullptr;
}

SceneObject* Scene::FindWithTag(std::string_view tag) const {
    ++sSearches;
    return Visit([&](SceneObject* o) { return o->tag == tag && o->activeInHierarchy(); });
}

std::vector<SceneObject*> Scene::FindAllWithTag(std::string_view tag) const {
    ++sSearches;
    std::vector<SceneObject*> out;
    Visit([&](SceneObject* o) {
        if (o->tag == tag && o->activeInHierarchy()) out.push_back(o);
        // False keeps the walk going, so every match is collected.
        return false;
    });
    return out;
}

std::size_t Scene::objectCount() const {
    std::size_t n = 0;
    Visit([&](SceneObject*) {
        ++n;
        return false;
    });
    return n;
}

void Scene::SlotList::Add(Component* c, int& slot) {
    slot = int(items.size());
    items.push_back(c);
}

// A negative slot means the component is not in this list, so removing twice does nothing.
void Scene::SlotList::Remove(int& slot) {
    if (slot < 0) return;
    items[std::size_t(slot)] = nullptr;
    slot = -1;
    dirty = true;
}

// Closes the gaps and keeps the order: [A, null, C] becomes [A, C] and C's slot goes from 2 to 1.
// During a walk it returns with `dirty` still set, leaving the work to a later call.
void Scene::SlotList::Compact(int Component::*slotMember) {
    if (walking > 0 || !dirty) return;
    std::size_t out = 0;
    for (std::size_t i = 0; i < items.size(); ++i) {
        Component* c = items[i];
        if (!c) continue;
        // The stored slot must follow the move, or a later Remove would null another component's
        // entry.
        c->*slotMember = int(out);
        items[out++] = c;
    }
    items.resize(out);
    dirty = false;
}

// Call once per registration: a second Add would overwrite the slot, and Remove could no longer
// reach the first entry.
void Scene::Register(Component* c) {
    if (HasFlag(c->mFlags, UpdateFlags::Update)) mUpdate.Add(c, c->mUpdateSlot);
    if (HasFlag(c->mFlags, UpdateFlags::LateUpdate)) mLate.Add(c, c->mLateSlot);
    if (HasFlag(c->mFlags, UpdateFlags::FixedUpdate)) mFixed.Add(c, c->mFixedSlot);
}

void Scene::Unregister(Component* c) {
    mUpdate.Remove(c->mUpdateSlot);
    mLate.Remove(c->mLateSlot);
    mFixed.Remove(c->mFixedSlot);
}

template <class F>
void Scene::Walk(SlotList& list, int Component::*slotMember, UpdateFlags, F&& call) {
    list.Compact(slotMember);
    // A count rather than a flag, so a walk nested in another does not let the list be compacted
    // under the outer one.
    ++list.walking;
    // Components added meanwhile are past `n`; they have not started yet anyway.
    const std::size_t n = list.items.size();
    for (std::size_t i = 0; i < n; ++i) {
        // Read from the list each turn, since a callback may have nulled this entry or made the
        // vector reallocate.
        Component* c = list.items[i];
        if (!c || !c->mStarted || !c->mEnabledCalled || c->IsDestroyed()) continue;
        call(c);
    }
    --list.walking;
    list.Compact(slotMember);
}

void Scene::RunStarts() {
    std::vector<Ref<Component>> pending;
    // Swapped out first, so components queued by a Start wait for the next call and do not disturb
    // this loop.
    pending.swap(mPendingStart);
    for (auto& ref : pending) {
        Component* c = ref.get();
        if (!c || c->mStarted || !c->mEnabledCalled) continue;
        // Set before the call, so a component queued twice, or whose Start fails, is not started
        // again.
        c->mStarted = true;
        detail::SafeCall(c, "Start", [&] { c->Start(); });
    }
}

void Scene::RunFixedUpdate() {
    // Runtime::Step runs the fixed steps before RunStarts, so a component started in this frame
    // gets its first FixedUpdate in a later one.
    Walk(mFixed, &Component::mFixedSlot, UpdateFlags::FixedUpdate,
         [](Component* c) { detail::SafeCall(c, "FixedUpdate", [&] { c->FixedUpdate(); }); });
}

void Scene::RunUpdate() {
    Walk(mUpdate, &Component::mUpdateSlot, UpdateFlags::Update,
         [](Component* c) { detail::SafeCall(c, "Update", [&] { c->Update(); }); });
}

void Scene::RunLateUpdate() {
    Walk(mLate, &Component::mLateSlot, UpdateFlags::LateUpdate,
         [](Component* c) { detail::SafeCall(c, "LateUpdate", [&] { c->LateUpdate(); }); });
}

void Scene::FlushDestroyed() {
    // OnDestroy may destroy more; those are handled in this same pass.
    for (std::size_t i = 0; i < mPendingDestroy.size(); ++i) {
        // A copy, because DestroyNow may append to the list and reallocate it.
        Ref<Object> ref = mPendingDestroy[i];
        // These objects already read as gone, so get() would return null. `deleted` tells whether
        // the memory is still there, as an owner earlier in the list may have freed it.
        if (!ref.control() || ref.control()->deleted) continue;
        ref.raw()->DestroyNow();
    }
    mPendingDestroy.clear();
}

namespace {
// Collects the targets before sending, so a callback may create or destroy objects freely. Each
// one is tested again just before its call, as an earlier callback may have disabled or destroyed
// it.
template <class F>
void SendToEnabled(const Scene& scene, F&& send) {
    std::vector<Ref<Component>> targets;
    scene.Visit([&](SceneObject* o) {
        for (int i = 0; i < o->componentCount(); ++i) {
            Component* c = o->GetComponentAt(i);
            if (!c->IsDestroyed() && c->isActiveAndEnabled()) targets.emplace_back(c);
        }
        return false;
    });
    for (auto& ref : targets)
        if (Component* c = ref.get(); c && c->isActiveAndEnabled()) send(c);
}
}  // namespace

void Scene::SendApplicationPause(bool paused) {
    SendToEnabled(*this, [&](Component* c) {
        detail::SafeCall(c, "OnApplicationPause", [&] { c->OnApplicationPause(paused); });
    });
}

void Scene::SendApplicationFocus(bool focused) {
    SendToEnabled(*this, [&](Component* c) {
        detail::SafeCall(c, "OnApplicationFocus", [&] { c->OnApplicationFocus(focused); });
    });
}

void Scene::EndDeferredAwake() {
    // Only the outermost end of nested deferrals goes on; a call without a matching begin is
    // ignored.
    if (mDeferDepth == 0 || --mDeferDepth > 0) return;
    std::vector<Ref<SceneObject>> noted;
    noted.swap(mDeferred);
    std::unordered_set<const SceneObject*> set;
    for (auto& r : noted)
        if (r) set.insert(r.raw());
    // Start from the highest noted ancestor of each, so parents wake before children.
    std::vector<Ref<SceneObject>> tops;
    std::unordered_set<const SceneObject*> seen;
    for (auto& r : noted) {
        SceneObject* o = r.get();
        if (!o) continue;
        // Climbs all the way to the root, so the highest noted ancestor wins even across unnoted
        // ones. With A > B > C and only A and C noted, both give A, and `seen` keeps it once.
        SceneObject* top = o;
        for (SceneObject* p = o->mParent; p; p = p->mParent)
            if (set.count(p)) top = p;
        if (seen.insert(top).second) tops.emplace_back(top);
    }
    for (auto& t : tops)
        if (t) t->EnablePass();
}

void Scene::AwakeAll() {
    // Drops any open deferral; its later EndDeferredAwake finds depth zero and returns.
    mDeferDepth = 0;
    mDeferred.clear();
    std::vector<Ref<SceneObject>> roots;
    for (auto& r : mRoots) roots.emplace_back(r.get());
    for (auto& r : roots)
        if (r) r->EnablePass();
}

void Scene::Unload() {
    // Never reset here, so a callback calling Unload, or the destructor after an explicit Unload,
    // does nothing.
    if (mUnloading) return;
    mUnloading = true;
    // OnDestroy may make or destroy objects; a few passes catch those, then everything goes.
    for (int pass = 0; pass < 4 && !mRoots.empty(); ++pass) {
        std::vector<Ref<SceneObject>> roots;
        for (auto& r : mRoots) roots.emplace_back(r.get());
        for (auto& r : roots) {
            if (!r.raw() || r.control()->deleted) continue;
            // The whole subtree reads as gone before its first callback runs, while roots later in
            // the list are still alive.
            r.raw()->MarkSubtreeGone();
            r.raw()->RunDestroyCallbacks();
        }
        std::vector<std::unique_ptr<SceneObject>> doomed;
        // Emptied through a local, so a root created while these are being freed lands in `mRoots`
        // for the next pass, not in the vector being cleared.
        doomed.swap(mRoots);
        doomed.clear();
    }
    mRoots.clear();
    mTasks.Clear();
    mPendingStart.clear();
    mPendingDestroy.clear();
    mDeferred.clear();
}

}  // namespace engine
