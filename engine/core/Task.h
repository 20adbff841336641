#pragma once

#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "engine/core/Object.h"

namespace engine {

class Component;
class TaskScheduler;
namespace detail {
struct TaskState;
}

// A frame task: a C++20 coroutine started by Component::StartTask and resumed by the frame loop.
//   engine::Task Blink() { for (;;) { Toggle(); co_await engine::Seconds{0.5f}; } }
//   StartTask(Blink());
// A task runs synchronously at StartTask until its first co_await. It may co_await another Task (which
// starts at once and resumes the caller when it finishes). An exception thrown inside is logged as an
// error with the owner's path and ends the task; it never leaves the frame.
// Make tasks from member functions or free functions: a capturing lambda that is itself the coroutine
// dies before the task resumes (its captures with it).
class Task {
public:
    struct promise_type;
    using Handle = std::coroutine_handle<promise_type>;

    struct promise_type {
        detail::TaskState* state = nullptr;   // the scheduler entry of the outermost task
        std::coroutine_handle<> continuation;  // the task awaiting this one, if nested
        std::exception_ptr exception;

        Task get_return_object() { return Task(Handle::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        struct FinalAwaiter {
            bool await_ready() noexcept { return false; }
            std::coroutine_handle<> await_suspend(Handle h) noexcept {
                auto next = h.promise().continuation;
                return next ? next : std::noop_coroutine();
            }
            void await_resume() noexcept {}
        };
        FinalAwaiter final_suspend() noexcept { return {}; }
        void return_void() noexcept {}
        void unhandled_exception() noexcept { exception = std::current_exception(); }
    };

    // Awaiting a Task from another Task runs it to completion, then resumes the caller.
    struct Awaiter {
        Handle child;
        bool await_ready() const noexcept { return !child || child.done(); }
        std::coroutine_handle<> await_suspend(Handle parent) noexcept {
            child.promise().state = parent.promise().state;
            child.promise().continuation = parent;
            return child;
        }
        void await_resume() const {
            if (child && child.promise().exception) std::rethrow_exception(child.promise().exception);
        }
    };

    Task() = default;
    Task(Task&& o) noexcept : mHandle(std::exchange(o.mHandle, {})) {}
    Task& operator=(Task&& o) noexcept {
        if (this != &o) {
            Reset();
            mHandle = std::exchange(o.mHandle, {});
        }
        return *this;
    }
    ~Task() { Reset(); }

    Awaiter operator co_await() && noexcept { return Awaiter{mHandle}; }
    Awaiter operator co_await() & noexcept { return Awaiter{mHandle}; }

    // True when it holds a coroutine.
    bool valid() const { return bool(mHandle); }
    // True when the coroutine has finished.
    bool done() const { return !mHandle || mHandle.done(); }
    // The coroutine handle (engine use).
    Handle handle() const { return mHandle; }

private:
    explicit Task(Handle h) : mHandle(h) {}
    void Reset() {
        if (mHandle) mHandle.destroy();
        mHandle = {};
    }
    Handle mHandle;
};

// Resumes on the next frame, after Update.
struct NextFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Task::Handle h) const;
    void await_resume() const noexcept {}
};

// Resumes at the end of this frame (after rendering); awaited at the end of a frame, at the end of the next.
struct EndOfFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Task::Handle h) const;
    void await_resume() const noexcept {}
};

// Resumes on the first frame (after Update) at which `seconds` of game time (scaled) have passed; at
// least one frame later.
struct Seconds {
    float seconds = 0;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Task::Handle h) const;
    void await_resume() const noexcept {}
};

// As Seconds, in real time (unscaled, from the clock).
struct SecondsRealtime {
    float seconds = 0;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Task::Handle h) const;
    void await_resume() const noexcept {}
};

// Continues at once when `condition` holds; otherwise tests it every later frame after Update.
struct Until {
    std::function<bool()> condition;
    bool await_ready() const { return !condition || condition(); }
    void await_suspend(Task::Handle h);
    void await_resume() const noexcept {}
};

// Identifies a started task (for StopTask). Empty when the task could not start or ended at once.
struct TaskHandle {
    std::uint64_t id = 0;
    explicit operator bool() const { return id != 0; }
    bool operator==(const TaskHandle&) const = default;
};

namespace detail {
enum class WaitKind { None, NextFrame, EndOfFrame, Seconds, SecondsRealtime, Until };

struct TaskState {
    std::uint64_t id = 0;
    TaskScheduler* scheduler = nullptr;
    Component* owner = nullptr;
    std::shared_ptr<ControlBlock> ownerControl;
    Task root;
    std::coroutine_handle<> leaf;  // the innermost coroutine, suspended on `wait`
    WaitKind wait = WaitKind::None;
    double until = 0;
    long setFrame = 0;
    std::uint64_t setSerial = 0;
    std::function<bool()> condition;
    bool running = false;
    bool killed = false;
};
}  // namespace detail

// Runs the frame tasks of one scene. The frame loop calls the Resume phases; components start tasks
// through Component::StartTask.
class TaskScheduler {
public:
    TaskScheduler() = default;
    TaskScheduler(const TaskScheduler&) = delete;
    TaskScheduler& operator=(const TaskScheduler&) = delete;
    ~TaskScheduler();

    // Starts `task` for `owner`: runs it until its first suspension, then keeps it until it ends.
    TaskHandle Start(Component* owner, Task task);
    // Kills one task (its coroutine frames are destroyed; a running one right after it suspends).
    void Stop(TaskHandle handle);
    // Kills one task if `owner` owns it.
    void Stop(Component* owner, TaskHandle handle);
    // Kills every task of `owner`.
    void StopAll(Component* owner);
    // Kills every task.
    void Clear();
    // Resumes tasks waiting for NextFrame, Seconds, SecondsRealtime or Until (after Update).
    void ResumeAfterUpdate();
    // Resumes tasks waiting for EndOfFrame (after rendering).
    void ResumeEndOfFrame();
    // Number of live tasks (of `owner`, when given).
    std::size_t Count(const Component* owner = nullptr) const;
    // True while the task of `handle` is alive.
    bool IsAlive(TaskHandle handle) const;

    // Engine use: the phase counter an awaiter records when it suspends.
    std::uint64_t phaseSerial() const { return mPhaseSerial; }

private:
    void Run(detail::TaskState& s);
    void Kill(detail::TaskState& s);
    void Finish(detail::TaskState& s);
    void Compact();
    bool Ready(const detail::TaskState& s, bool endOfFrame) const;
    void ResumePhase(bool endOfFrame);

    std::vector<std::unique_ptr<detail::TaskState>> mTasks;
    std::uint64_t mNextId = 1;
    std::uint64_t mPhaseSerial = 1;
    int mIterating = 0;
};

}  // namespace engine
