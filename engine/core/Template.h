#pragma once

#include <functional>
#include <utility>

#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"

namespace engine {

// An object template: a factory that builds a fresh object tree under a parent and returns its root
// component. There is no deep copy; each Instantiate runs the build function again. Awake/OnEnable of
// the new objects wait until the build function returns, so it can wire fields first.
template <class T>
class Template {
public:
    using Build = std::function<T*(SceneObject* parent)>;

    Template() = default;
    // A template from its build function (which makes its objects under `parent`, or as roots of the
    // active scene with SceneObject::Create when `parent` is null).
    Template(Build build) : mBuild(std::move(build)) {}

    // Builds a new tree under `parent` (null: a root of the active scene); null when unset.
    T* Instantiate(SceneObject* parent = nullptr) const {
        if (!mBuild) return nullptr;
        Scene* scene = parent ? parent->scene() : SceneManager::activeScene();
        if (!scene) {
            Log::Error("Template: nothing to build in (no parent and no active scene)");
            return nullptr;
        }
        scene->BeginDeferredAwake();
        struct End {
            Scene* s;
            ~End() { s->EndDeferredAwake(); }
        } end{scene};
        return mBuild(parent);
    }
    // Builds a new tree under the object of `parent`.
    T* Instantiate(Transform* parent) const { return Instantiate(parent ? parent->sceneObject() : nullptr); }
    // True when a build function is set.
    explicit operator bool() const { return bool(mBuild); }

private:
    Build mBuild;
};

}  // namespace engine
