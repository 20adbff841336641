// A component's enabled flag, its tasks and its own destruction. Easy to get wrong: switching the flag
// before Awake only records it (the enable pass acts on it later), and DestroyNow ends by erasing the
// component from its object's list, which frees it, so nothing may touch it after.
#include "engine/core/Component.h"

#include <algorithm>

#include "engine/core/LifecycleCall.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"

namespace engine {

namespace detail {
SceneObject*& ConstructingOwner() {
    // One slot per thread, so objects built on different threads do not get each other's owner.
    thread_local SceneObject* owner = nullptr;
    return owner;
}
}  // namespace detail

Component::Component() : mObject(detail::ConstructingOwner()) {}

Component::~Component() {
    if (mObject && mObject->mScene) {
        mObject->mScene->Unregister(this);
        mObject->mScene->mTasks.StopAll(this);
    }
}

Transform& Component::transform() const { return mObject->transform(); }

const std::string& Component::tag() const {
    // Static because the function returns a reference, which must outlive the call.
    static const std::string untagged = "Untagged";
    return mObject ? mObject->tag : untagged;
}

bool Component::CompareTag(std::string_view t) const { return tag() == t; }

Scene* Component::scene() const { return mObject ? mObject->scene() : nullptr; }

void Component::SetEnabledFlag(bool on) {
    if (mEnabled == on) return;
    mEnabled = on;
    // Before Awake only the flag is stored and no hook runs.
    if (!mObject || IsDestroyed() || !mAwoken) return;
    bool want = mEnabled && mObject->activeInHierarchy();
    if (want && !mEnabledCalled) {
        // Set before the hook runs, so a component that disables itself inside OnEnable gets its
        // OnDisable.
        mEnabledCalled = true;
        detail::SafeCall(this, "OnEnable", [&] { OnEnable(); });
        // Queued on each enabling until Start has run once.
        if (!mStarted && mObject->mScene) mObject->mScene->QueueStart(this);
    } else if (!want && mEnabledCalled) {
        mEnabledCalled = false;
        detail::SafeCall(this, "OnDisable", [&] { OnDisable(); });
    }
}

TaskHandle Component::StartTask(Task task) {
    if (!mObject || !mObject->mScene || IsDestroyed()) return {};
    if (!mObject->activeInHierarchy()) {
        Log::Error("Task couldn't be started because the object '" + mObject->name + "' is inactive", mObject);
        return {};
    }
    return mObject->mScene->mTasks.Start(this, std::move(task));
}

void Component::StopTask(TaskHandle handle) {
    if (mObject && mObject->mScene) mObject->mScene->mTasks.Stop(this, handle);
}

void Component::StopAllTasks() {
    if (mObject && mObject->mScene) mObject->mScene->mTasks.StopAll(this);
}

std::size_t Component::taskCount() const {
    return mObject && mObject->mScene ? mObject->mScene->mTasks.Count(this) : 0;
}

// Only marks and queues; the memory stays valid until the scene handles its queue.
void Component::MarkDestroyed() {
    SetAliveFlag(false);
    if (mObject && mObject->mScene) mObject->mScene->QueueDestroy(this);
}

void Component::DestroyNow() {
    SceneObject* owner = mObject;
    SceneObject::TearDown(this);
    if (!owner) return;  // not made by AddComponent: whoever made it owns it
    auto& list = owner->mComponents;
    auto it = std::find_if(list.begin(), list.end(), [this](const auto& p) { return p.get() == this; });
    if (it != list.end()) list.erase(it);  // frees this component: nothing may follow
}

}  // namespace engine
