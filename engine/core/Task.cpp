// Frame tasks: coroutines owned by a component, resumed by the frame loop after Update or after rendering,
// by what their innermost coroutine awaits. Easy to get wrong: a frame may not be destroyed while it runs,
// so a kill from inside only marks the task, and one that suspends during a phase waits for the next one.
#include "engine/core/Task.h"

#include <algorithm>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"

namespace engine {

namespace {
// Records what the innermost coroutine of a task waits for; false outside a started task.
detail::TaskState* Suspend(Task::Handle h, detail::WaitKind kind) {
    // Start sets this link on the root task and awaiting a nested task copies it from the parent,
    // so it must be in place before the coroutine first suspends.
    detail::TaskState* s = h.promise().state;
    if (!s) {
        Log::Error("A frame task awaited outside StartTask; it will never resume");
        return nullptr;
    }
    // Run resumes this innermost coroutine directly; when it finishes, its continuation hands
    // control back to the parent that awaited it.
    s->leaf = h;
    s->wait = kind;
    s->setFrame = Time::frameCount();
    s->setSerial = s->scheduler->phaseSerial();
    return s;
}

const SceneObject* OwnerObject(const detail::TaskState& s) {
    if (!s.owner || !s.ownerControl || s.ownerControl->deleted) return nullptr;
    return s.owner->sceneObject();
}
}  // namespace

void NextFrame::await_suspend(Task::Handle h) const { Suspend(h, detail::WaitKind::NextFrame); }

void EndOfFrame::await_suspend(Task::Handle h) const { Suspend(h, detail::WaitKind::EndOfFrame); }

void Seconds::await_suspend(Task::Handle h) const {
    // With game time at 2.0 and 0.5 seconds to wait, until becomes 2.5: a frame at 2.4 leaves the
    // task waiting and one at 2.6 resumes it.
    if (auto* s = Suspend(h, detail::WaitKind::Seconds)) s->until = Time::timeAsDouble() + double(seconds);
}

void SecondsRealtime::await_suspend(Task::Handle h) const {
    if (auto* s = Suspend(h, detail::WaitKind::SecondsRealtime))
        s->until = Time::realtimeSinceStartupAsDouble() + double(seconds);
}

void Until::await_suspend(Task::Handle h) {
    if (auto* s = Suspend(h, detail::WaitKind::Until)) s->condition = std::move(condition);
}

TaskScheduler::~TaskScheduler() { Clear(); }

TaskHandle TaskScheduler::Start(Component* owner, Task task) {
    if (!task.valid() || task.done()) return {};
    auto state = std::make_unique<detail::TaskState>();
    detail::TaskState* s = state.get();
    s->id = mNextId++;
    s->scheduler = this;
    s->owner = owner;
    if (owner) s->ownerControl = owner->controlBlock();
    s->root = std::move(task);
    s->root.handle().promise().state = s;
    mTasks.push_back(std::move(state));
    TaskHandle handle{s->id};
    Run(*s);
    return s->killed ? TaskHandle{} : handle;
}

void TaskScheduler::Run(detail::TaskState& s) {
    std::coroutine_handle<> h = s.leaf ? s.leaf : std::coroutine_handle<>(s.root.handle());
    // The old wait is cleared before resuming, since the coroutine may record its next one before
    // resume returns.
    s.leaf = {};
    s.wait = detail::WaitKind::None;
    s.condition = nullptr;
    s.running = true;
    h.resume();  // exceptions are kept in the promises, never thrown here
    s.running = false;
    if (s.killed) {
        Finish(s);
        return;
    }
    if (!s.root.done()) return;
    // An exception that escapes a nested task is rethrown in its parent by await_resume, so one
    // that no frame catches ends up in the root's promise.
    if (auto ex = s.root.handle().promise().exception) {
        try {
            std::rethrow_exception(ex);
        } catch (const std::exception& e) {
            Log::Error(std::string("Exception in a frame task: ") + e.what(), OwnerObject(s));
        } catch (...) {
            Log::Error("Unknown exception in a frame task", OwnerObject(s));
        }
    }
    Finish(s);
}

void TaskScheduler::Finish(detail::TaskState& s) {
    s.killed = true;
    s.owner = nullptr;
    s.ownerControl.reset();
    s.condition = nullptr;
    s.leaf = {};
    // Moved to a local so the frames are destroyed at the end of this function, when the entry
    // already counts as dead to destructors that query it.
    Task dying = std::move(s.root);  // destroys the whole chain of frames, innermost last
}

void TaskScheduler::Kill(detail::TaskState& s) {
    if (s.killed) return;
    if (s.running) {
        s.killed = true;  // freed by Run once it suspends: a frame may not be destroyed while it runs
        return;
    }
    Finish(s);
}

void TaskScheduler::Stop(TaskHandle handle) {
    for (auto& s : mTasks)
        if (s->id == handle.id) Kill(*s);
    Compact();
}

void TaskScheduler::Stop(Component* owner, TaskHandle handle) {
    for (auto& s : mTasks)
        if (s->id == handle.id && s->owner == owner) Kill(*s);
    Compact();
}

void TaskScheduler::StopAll(Component* owner) {
    for (std::size_t i = 0; i < mTasks.size(); ++i)
        if (mTasks[i]->owner == owner && !mTasks[i]->killed) Kill(*mTasks[i]);
    Compact();
}

void TaskScheduler::Clear() {
    for (std::size_t i = 0; i < mTasks.size(); ++i) Kill(*mTasks[i]);
    Compact();
}

std::size_t TaskScheduler::Count(const Component* owner) const {
    return std::size_t(std::count_if(mTasks.begin(), mTasks.end(), [&](const auto& s) {
        return !s->killed && (!owner || s->owner == owner);
    }));
}

bool TaskScheduler::IsAlive(TaskHandle handle) const {
    return std::any_of(mTasks.begin(), mTasks.end(),
                       [&](const auto& s) { return s->id == handle.id && !s->killed; });
}

void TaskScheduler::Compact() {
    // ResumePhase walks mTasks by index, so erasing during a phase would shift entries under it;
    // it compacts once its loop is over.
    if (mIterating > 0) return;
    std::erase_if(mTasks, [](const auto& s) { return s->killed && !s->running; });
}

bool TaskScheduler::Ready(const detail::TaskState& s, bool endOfFrame) const {
    using detail::WaitKind;
    // A task that suspends while the serial is 6 is passed over until a phase raises it to 7.
    if (s.setSerial >= mPhaseSerial) return false;  // suspended during this very phase
    if (endOfFrame) return s.wait == WaitKind::EndOfFrame;
    // A task that awaits NextFrame during Update of frame 10 passes the serial test in that
    // frame's next phase, and this line holds it until frame 11. EndOfFrame is decided above, so
    // it can still resume in frame 10.
    if (Time::frameCount() <= s.setFrame) return false;
    switch (s.wait) {
        case WaitKind::NextFrame: return true;
        case WaitKind::Seconds: return Time::timeAsDouble() >= s.until;
        case WaitKind::SecondsRealtime: return Time::realtimeSinceStartupAsDouble() >= s.until;
        case WaitKind::Until: return !s.condition || s.condition();
        default: return false;
    }
}

void TaskScheduler::ResumePhase(bool endOfFrame) {
    ++mPhaseSerial;
    ++mIterating;
    // Tasks started meanwhile are past `n` and wait for a later phase.
    const std::size_t n = mTasks.size();
    for (std::size_t i = 0; i < n; ++i) {
        detail::TaskState* s = mTasks[i].get();
        if (s->killed || s->running) continue;
        if (!s->ownerControl || !s->ownerControl->alive) {
            Kill(*s);  // its owner was destroyed this frame
            continue;
        }
        // An Until condition is called inside Ready, so what it throws is caught here and ends
        // that task alone while the phase goes on.
        bool ready = false;
        try {
            ready = Ready(*s, endOfFrame);
        } catch (const std::exception& e) {
            Log::Error(std::string("Exception in a frame task's Until condition: ") + e.what(), OwnerObject(*s));
            Kill(*s);
            continue;
        } catch (...) {
            Log::Error("Unknown exception in a frame task's Until condition", OwnerObject(*s));
            Kill(*s);
            continue;
        }
        if (ready) Run(*s);
    }
    --mIterating;
    Compact();
}

void TaskScheduler::ResumeAfterUpdate() { ResumePhase(false); }

void TaskScheduler::ResumeEndOfFrame() { ResumePhase(true); }

}  // namespace engine
