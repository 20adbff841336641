#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/Transform.h"

namespace engine {

class Scene;

// An object in a scene: a transform, a list of components, children, a tag and an active flag.
// Owned by its scene (root objects) or by its parent; hold Ref<SceneObject> across frames.
class SceneObject : public Object {
public:
    // "Untagged" unless set; FindWithTag looks it up.
    std::string tag = "Untagged";

    ~SceneObject() override;

    // Makes an object under `parent`, or a root of the active scene when `parent` is null (null when there
    // is no active scene).
    static SceneObject* Create(std::string name, SceneObject* parent = nullptr);

    // Its transform (position, rotation, scale, hierarchy).
    Transform& transform() { return mTransform; }
    const Transform& transform() const { return mTransform; }

    // Switches the object on or off; Awake/OnEnable/OnDisable follow for it and its children.
    void SetActive(bool active);
    // Its own active flag.
    bool activeSelf() const { return mActiveSelf; }
    // True when it and all its ancestors are active.
    bool activeInHierarchy() const;
    // True when its tag is `t`.
    bool CompareTag(std::string_view t) const { return tag == t; }

    // Adds a component built from `args`. Awake (then OnEnable) runs at once when the object is active in
    // the hierarchy and no scene builder or template build is running; otherwise when that ends or when the
    // object is first activated.
    template <class T, class... A>
    T* AddComponent(A&&... args);
    // The first component of type T (or a subclass), skipping destroyed ones; null when none.
    template <class T>
    T* GetComponent() const;
    // Every component of type T.
    template <class T>
    std::vector<T*> GetComponents() const;
    // The first T on itself, then its children depth first; only on active objects unless asked.
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const;
    // Every T on itself and its descendants (depth first); only on active objects unless asked.
    template <class T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;
    // The first T on itself, then its ancestors; only on active objects unless asked.
    template <class T>
    T* GetComponentInParent(bool includeInactive = false) const;
    // Number of components (destroyed ones count until the end of the frame).
    int componentCount() const { return int(mComponents.size()); }
    // The component at `index` (null when out of range).
    Component* GetComponentAt(int index) const;

    // The scene it belongs to.
    Scene* scene() const { return mScene; }
    // Its parent object, or null for a root.
    SceneObject* parent() const { return mParent; }
    // Sibling indices from the root down: comparing two keys tells which object comes first in hierarchy
    // order (for the few passes that pick "the first" among registered components).
    std::vector<int> HierarchyOrderKey() const;
    // Number of child objects.
    int childCount() const { return int(mChildren.size()); }
    // The child object at `index` (null when out of range).
    SceneObject* GetChild(int index) const;
    // Makes a new child object (last sibling).
    SceneObject* CreateChild(std::string childName);
    // Descendant by relative path of names, "Canvas/PausePanel/ResumeButton" (inactive ones too).
    SceneObject* Find(std::string_view relativePath) const;
    // Its hierarchy path from the root, "Root/Child/Grandchild".
    std::string path() const;

private:
    friend class Scene;
    friend class Transform;
    friend class Component;
    friend class Object;

    SceneObject(Scene* scene, std::string objectName);

    Component* AttachComponent(std::unique_ptr<Component> component, UpdateFlags flags);
    void MarkDestroyed() override;
    void DestroyNow() override;
    void MarkSubtreeGone();
    // OnDisable then OnDestroy (once each), and the end of its tasks.
    static void TearDown(Component* c);
    void RunDestroyCallbacks();
    // Brings Awake/OnEnable/OnDisable in line with the current flags, for it and its subtree.
    void ApplyActivation();
    void DisablePass();
    void EnablePass();
    std::vector<std::unique_ptr<SceneObject>>& siblingList();
    std::unique_ptr<SceneObject> DetachFromSiblings();
    static bool TypeMatchesActive(const SceneObject* o, bool includeInactive) {
        return includeInactive || o->activeInHierarchy();
    }

    Scene* mScene;
    SceneObject* mParent = nullptr;
    Transform mTransform{this};
    bool mActiveSelf = true;
    std::vector<std::unique_ptr<Component>> mComponents;
    std::vector<std::unique_ptr<SceneObject>> mChildren;
};

template <class T, class... A>
T* SceneObject::AddComponent(A&&... args) {
    static_assert(std::is_base_of_v<Component, T>, "AddComponent needs a Component type");
    std::unique_ptr<T> owned;
    {
        detail::ConstructionScope scope(this);
        owned = std::make_unique<T>(std::forward<A>(args)...);
    }
    T* raw = owned.get();
    AttachComponent(std::move(owned), detail::UpdateFlagsOf<T>());
    return raw;
}

template <class T>
T* SceneObject::GetComponent() const {
    for (const auto& c : mComponents)
        if (!c->IsDestroyed())
            if (T* t = dynamic_cast<T*>(c.get())) return t;
    return nullptr;
}

template <class T>
std::vector<T*> SceneObject::GetComponents() const {
    std::vector<T*> out;
    for (const auto& c : mComponents)
        if (!c->IsDestroyed())
            if (T* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    return out;
}

template <class T>
T* SceneObject::GetComponentInChildren(bool includeInactive) const {
    if (IsDestroyed()) return nullptr;
    if (TypeMatchesActive(this, includeInactive))
        if (T* t = GetComponent<T>()) return t;
    for (const auto& child : mChildren)
        if (T* t = child->GetComponentInChildren<T>(includeInactive)) return t;
    return nullptr;
}

template <class T>
std::vector<T*> SceneObject::GetComponentsInChildren(bool includeInactive) const {
    std::vector<T*> out;
    if (IsDestroyed()) return out;
    if (TypeMatchesActive(this, includeInactive)) out = GetComponents<T>();
    for (const auto& child : mChildren) {
        auto more = child->GetComponentsInChildren<T>(includeInactive);
        out.insert(out.end(), more.begin(), more.end());
    }
    return out;
}

template <class T>
T* SceneObject::GetComponentInParent(bool includeInactive) const {
    for (const SceneObject* o = this; o; o = o->mParent)
        if (!o->IsDestroyed() && TypeMatchesActive(o, includeInactive))
            if (T* t = o->GetComponent<T>()) return t;
    return nullptr;
}

template <class T>
T* Component::GetComponent() const {
    return mObject ? mObject->GetComponent<T>() : nullptr;
}
template <class T>
std::vector<T*> Component::GetComponents() const {
    return mObject ? mObject->GetComponents<T>() : std::vector<T*>{};
}
template <class T>
T* Component::GetComponentInChildren(bool includeInactive) const {
    return mObject ? mObject->GetComponentInChildren<T>(includeInactive) : nullptr;
}
template <class T>
std::vector<T*> Component::GetComponentsInChildren(bool includeInactive) const {
    return mObject ? mObject->GetComponentsInChildren<T>(includeInactive) : std::vector<T*>{};
}
template <class T>
T* Component::GetComponentInParent(bool includeInactive) const {
    return mObject ? mObject->GetComponentInParent<T>(includeInactive) : nullptr;
}

}  // namespace engine
