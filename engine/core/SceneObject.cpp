// A scene object's components and children, and the lifecycle calls that follow activation: OnDisable
// children first, Awake and OnEnable parents first, teardown once per component. Easy to get wrong: any
// callback may destroy or add objects, so each pass walks Refs taken beforehand and checks them after.
#include "engine/core/SceneObject.h"

#include <algorithm>
#include <unordered_set>

#include "engine/core/LifecycleCall.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"

namespace engine {

// Each callback pairs with its opposite: OnDisable runs only if OnEnable did, and OnDestroy only
// if Awake did, so a component whose object was never activated gets neither. A repeat call
// returns at mTornDown.
void SceneObject::TearDown(Component* c) {
    Scene* scene = c->mObject ? c->mObject->mScene : nullptr;
    if (c->mTornDown) return;
    c->mTornDown = true;
    c->SetAliveFlag(false);
    if (c->mEnabledCalled) {
        c->mEnabledCalled = false;
        detail::SafeCall(c, "OnDisable", [&] { c->OnDisable(); });
    }
    if (c->mAwoken) detail::SafeCall(c, "OnDestroy", [&] { c->OnDestroy(); });
    // Its handlers go with it: an event raised later in this teardown must not reach a destroyed component.
    c->mConnections.Clear();
    if (scene) scene->mTasks.StopAll(c);
}

SceneObject::SceneObject(Scene* scene, std::string objectName)
    : Object(std::move(objectName)), mScene(scene) {}

SceneObject::~SceneObject() {
    // Children go before the components, and both before the scene lists they are registered in.
    mChildren.clear();
    mComponents.clear();
}

SceneObject* SceneObject::Create(std::string objectName, SceneObject* parent) {
    if (parent) return parent->CreateChild(std::move(objectName));
    Scene* scene = SceneManager::activeScene();
    return scene ? scene->CreateObject(std::move(objectName)) : nullptr;
}

bool SceneObject::activeInHierarchy() const {
    for (const SceneObject* o = this; o; o = o->mParent)
        if (!o->mActiveSelf) return false;
    return true;
}

// On a destroyed object only the flag changes and no callback runs. Under an inactive parent the
// flag is kept too, and takes effect once the ancestors are active.
void SceneObject::SetActive(bool active) {
    if (mActiveSelf == active) return;
    mActiveSelf = active;
    if (!IsDestroyed()) ApplyActivation();
}

Component* SceneObject::GetComponentAt(int index) const {
    return index >= 0 && index < int(mComponents.size()) ? mComponents[std::size_t(index)].get() : nullptr;
}

SceneObject* SceneObject::GetChild(int index) const {
    return index >= 0 && index < int(mChildren.size()) ? mChildren[std::size_t(index)].get() : nullptr;
}

SceneObject* SceneObject::CreateChild(std::string childName) {
    return mScene->CreateObject(std::move(childName), this);
}

// Takes the first live child matching each name and never backtracks: if two siblings are both "A"
// and only the second holds "B", "A/B" gives null. Empty parts are skipped, so "A//B" equals
// "A/B", and an empty path gives null.
SceneObject* SceneObject::Find(std::string_view relativePath) const {
    const SceneObject* at = this;
    std::size_t pos = 0;
    while (pos <= relativePath.size()) {
        std::size_t slash = relativePath.find('/', pos);
        if (slash == std::string_view::npos) slash = relativePath.size();
        std::string_view part = relativePath.substr(pos, slash - pos);
        // Moved on before the empty-part check, or the continue would loop forever. For "Canvas/"
        // pos goes 0, 7, 8, and 8 exceeds the size of 7, which ends the loop.
        pos = slash + 1;
        if (part.empty()) continue;
        const SceneObject* next = nullptr;
        for (const auto& child : at->mChildren)
            if (!child->IsDestroyed() && child->name == part) {
                next = child.get();
                break;
            }
        if (!next) return nullptr;
        at = next;
    }
    return at == this ? nullptr : const_cast<SceneObject*>(at);
}

std::string SceneObject::path() const {
    std::vector<const SceneObject*> chain;
    for (const SceneObject* o = this; o; o = o->mParent) chain.push_back(o);
    std::string out;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        if (!out.empty()) out += '/';
        out += (*it)->name;
    }
    return out;
}

// The object takes ownership before Awake, so Awake can already find the component through its
// object. On a destroyed object the component is stored but marked dead, and is neither registered
// nor awoken.
Component* SceneObject::AttachComponent(std::unique_ptr<Component> component, UpdateFlags flags) {
    Component* c = component.get();
    c->mObject = this;
    c->mFlags = flags;
    mComponents.push_back(std::move(component));
    if (IsDestroyed()) {
        c->SetAliveFlag(false);
        return c;
    }
    mScene->Register(c);
    if (mScene->awakeDeferred()) {
        mScene->NoteDeferred(this);
    } else if (activeInHierarchy()) {
        Ref<Component> alive(c);
        // Set before the call, so an Awake that switches the object off and on cannot reach Awake
        // again through EnablePass.
        c->mAwoken = true;
        detail::SafeCall(c, "Awake", [&] { c->Awake(); });
        // Awake may have destroyed the component, switched the object off, or already caused
        // OnEnable through a nested SetActive, so each is tested again.
        if (alive && c->mEnabled && !c->mEnabledCalled && activeInHierarchy()) {
            c->mEnabledCalled = true;
            detail::SafeCall(c, "OnEnable", [&] { c->OnEnable(); });
            if (!c->mStarted) mScene->QueueStart(c);
        }
    }
    return c;
}

// Both passes run on every change and the current flags decide which has work: after switching
// off, EnablePass returns at its first test.
void SceneObject::ApplyActivation() {
    DisablePass();
    EnablePass();
}

namespace {
std::vector<Ref<SceneObject>> ChildRefs(const std::vector<std::unique_ptr<SceneObject>>& children) {
    std::vector<Ref<SceneObject>> out;
    out.reserve(children.size());
    for (const auto& c : children) out.emplace_back(c.get());
    return out;
}
std::vector<Ref<Component>> ComponentRefs(const std::vector<std::unique_ptr<Component>>& components) {
    std::vector<Ref<Component>> out;
    out.reserve(components.size());
    for (const auto& c : components) out.emplace_back(c.get());
    return out;
}
}  // namespace

// Children first, like destruction; tasks end when the object leaves the active hierarchy.
void SceneObject::DisablePass() {
    bool active = activeInHierarchy();
    if (active) {
        // Only disabled-but-called components can need OnDisable here; their subtree may still hold some.
        for (auto& child : ChildRefs(mChildren))
            if (child) child->DisablePass();
        return;
    }
    for (auto& child : ChildRefs(mChildren))
        if (child) child->DisablePass();
    for (auto& ref : ComponentRefs(mComponents)) {
        Component* c = ref.get();
        if (!c) continue;
        if (c->mEnabledCalled) {
            c->mEnabledCalled = false;
            detail::SafeCall(c, "OnDisable", [&] { c->OnDisable(); });
        }
        // Also reached when no OnDisable was due, so a disabled component's tasks end with the
        // object's activity. One destroyed by its own OnDisable is left to TearDown.
        if (ref) mScene->mTasks.StopAll(c);
    }
}

// Parents first: Awake (once) then OnEnable for each component, then the children.
void SceneObject::EnablePass() {
    if (IsDestroyed() || !activeInHierarchy()) return;
    if (mScene->awakeDeferred()) {
        mScene->NoteDeferred(this);
        return;
    }
    for (auto& ref : ComponentRefs(mComponents)) {
        Component* c = ref.get();
        if (!c) continue;
        if (!c->mAwoken) {
            c->mAwoken = true;
            detail::SafeCall(c, "Awake", [&] { c->Awake(); });
        }
        // Activity is read afresh for each component: if the first one's Awake switches the object
        // off, the later ones still get Awake here but no OnEnable.
        if (ref && c->mEnabled && !c->mEnabledCalled && activeInHierarchy()) {
            c->mEnabledCalled = true;
            detail::SafeCall(c, "OnEnable", [&] { c->OnEnable(); });
            if (!c->mStarted) mScene->QueueStart(c);
        }
    }
    for (auto& child : ChildRefs(mChildren))
        if (child) child->EnablePass();
}

// Only flips flags, with no callbacks and nothing freed, so the whole subtree already counts as
// destroyed when the first OnDisable or OnDestroy runs.
void SceneObject::MarkSubtreeGone() {
    SetAliveFlag(false);
    for (auto& c : mComponents) c->SetAliveFlag(false);
    for (auto& child : mChildren) child->MarkSubtreeGone();
}

void SceneObject::MarkDestroyed() {
    MarkSubtreeGone();
    mScene->QueueDestroy(this);
}

// The alive flags are already cleared by now, so a plain Ref test would skip everything. The raw
// pointer and the control block's deleted mark tell whether the memory still exists.
void SceneObject::RunDestroyCallbacks() {
    for (auto& child : ChildRefs(mChildren))
        if (child.raw() && !child.control()->deleted) child.raw()->RunDestroyCallbacks();
    for (auto& ref : ComponentRefs(mComponents))
        if (ref.raw() && !ref.control()->deleted) TearDown(ref.raw());
}

void SceneObject::DestroyNow() {
    Ref<SceneObject> self(this);
    MarkSubtreeGone();
    RunDestroyCallbacks();
    if (self.control()->deleted) return;  // a callback freed it already
    std::unique_ptr<SceneObject> owned = DetachFromSiblings();
    // `owned` frees the subtree here.
}

// Indices are gathered from the object upwards, then reversed so the root's comes first. Sibling
// index 2 under a root with index 1 gives {1, 2}, which sorts after its parent {1} and before {2}.
std::vector<int> SceneObject::HierarchyOrderKey() const {
    std::vector<int> key;
    for (const SceneObject* o = this; o; o = o->parent()) key.push_back(o->transform().GetSiblingIndex());
    std::reverse(key.begin(), key.end());
    return key;
}

std::vector<std::unique_ptr<SceneObject>>& SceneObject::siblingList() {
    return mParent ? mParent->mChildren : mScene->mRoots;
}

std::unique_ptr<SceneObject> SceneObject::DetachFromSiblings() {
    auto& list = siblingList();
    auto it = std::find_if(list.begin(), list.end(), [this](const auto& p) { return p.get() == this; });
    if (it == list.end()) return nullptr;
    // Ownership moves out before the erase, which would otherwise delete this object in the middle
    // of its own method. The caller then holds the only owner, and dropping it frees the subtree.
    std::unique_ptr<SceneObject> owned = std::move(*it);
    list.erase(it);
    return owned;
}

}  // namespace engine
