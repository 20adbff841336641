#pragma once

#include <memory>
#include <string>

namespace engine {

namespace detail {
// Shared by an object and every Ref to it: `alive` drops at Destroy, `deleted` once the memory is gone.
struct ControlBlock {
    bool alive = true;
    bool deleted = false;
};
}  // namespace detail

// Base of SceneObject and Component: a name and a lifetime that weak references can see.
class Object {
public:
    std::string name;

    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    // Destroys a scene object (with its components and children) or a component at the end of the frame;
    // from this call on it reads as gone: every Ref to it (and to its components and children) tests false.
    static void Destroy(Object* obj);
    // Destroys at once (OnDisable, OnDestroy, memory freed). Prefer Destroy inside frame callbacks.
    static void DestroyImmediate(Object* obj);
    // True once Destroy or DestroyImmediate has been called on it (or on an ancestor).
    bool IsDestroyed() const { return !mControl->alive; }

    // The control block weak references keep (engine use).
    const std::shared_ptr<detail::ControlBlock>& controlBlock() const { return mControl; }

protected:
    friend class Scene;
    friend class SceneObject;
    friend class Component;
    Object() = default;
    explicit Object(std::string objectName) : name(std::move(objectName)) {}

    // Marks this object (and what it owns) as gone and queues its end-of-frame destruction.
    virtual void MarkDestroyed() = 0;
    // Runs OnDisable/OnDestroy and frees it now.
    virtual void DestroyNow() = 0;
    void SetAliveFlag(bool alive) { mControl->alive = alive; }

private:
    std::shared_ptr<detail::ControlBlock> mControl = std::make_shared<detail::ControlBlock>();
};

}  // namespace engine
