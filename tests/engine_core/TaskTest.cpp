// Frame tasks on a controlled clock: when each kind of wait resumes, nesting, killing, failures.
#include <gtest/gtest.h>

#include <map>
#include <stdexcept>

#include "engine/core/Time.h"
#include "testing/TestHarness.h"
#include "tests/engine_core/Probe.h"

using engine::Object;
using engine::Ref;
using engine::Scene;
using engine::SceneObject;
using engine::Task;
using engine::Time;
using probe::IndexOf;
using probe::Journal;
using probe::Note;
using probe::Probe;

namespace {

// Counts coroutine frames torn down (a local of the task).
struct Sentinel {
    // Points at a counter owned by the test, which must outlive the task's frame because the
    // destructor writes through it.
    int* destroyed;
    // Runs when a task finishes and also when it is killed while waiting. The counter alone can't
    // tell these apart, so tests also look for the task's closing note in the journal.
    ~Sentinel() { ++*destroyed; }
};

// A probe that also keeps the game time of every frame and hosts the tasks under test.
class Host : public Probe {
public:
    std::map<long, double> frameTimes;
    // The base call keeps the journal entry and the updates counter going. The time is stored per
    // frame number so that a test can look up the frame a task resumed on and the one before it.
    void Update() override {
        Probe::Update();
        frameTimes[Time::frameCount()] = Time::timeAsDouble();
    }

    // Everything before the first co_await runs inside StartTask, so startTime is the game time of
    // the call. Both pointers must stay valid until the task has ended.
    Task WaitSeconds(float s, long* resumedFrame, double* startTime) {
        *startTime = Time::timeAsDouble();
        co_await engine::Seconds{s};
        *resumedFrame = Time::frameCount();
    }
    Task NoteNextFrames(int n) {
        for (int i = 0; i < n; ++i) {
            co_await engine::NextFrame{};
            Note("Task:next");
        }
    }
    // Has no end of its own and stops only when it is killed or its owner goes away.
    Task NoteEveryEndOfFrame() {
        for (;;) {
            co_await engine::EndOfFrame{};
            Note("Task:eof");
        }
    }
    // Taken by value and moved into the wait, so the condition lives in the coroutine frame and a
    // temporary lambda from the caller is enough.
    Task WaitUntil(std::function<bool()> condition) {
        co_await engine::Until{std::move(condition)};
        Note("Task:until");
    }
    // Waits far longer than the tests step, so its frame goes away by being killed and the note
    // must not appear.
    Task LongWait(int* destroyed) {
        Sentinel s{destroyed};
        co_await engine::Seconds{100};
        Note("Task:never");
    }
    // Inner and Outer are given the same counter, so a value of 2 means both frames are gone.
    Task Inner(int* destroyed) {
        Sentinel s{destroyed};
        Note("Task:inner-begin");
        co_await engine::NextFrame{};
        co_await engine::NextFrame{};
        Note("Task:inner-end");
    }
    Task Outer(int* destroyed) {
        Sentinel s{destroyed};
        Note("Task:outer-begin");
        co_await Inner(destroyed);
        Note("Task:outer-end");
    }
    // Throws after a wait, so the exception comes out of a later resume and not out of StartTask.
    Task FailLater() {
        co_await engine::NextFrame{};
        throw std::runtime_error("map text is broken");
    }
    // An exception from the awaited task surfaces at the co_await, so an ordinary try block around
    // it works.
    Task CatchInner() {
        try {
            co_await FailLater();
        } catch (const std::exception& e) {
            Note(std::string("Task:caught ") + e.what());
        }
    }
    // The body goes on after the destroy call until the next co_await, so its frame has to survive
    // that call even when the destruction is immediate. The task must not be resumed after that
    // wait.
    Task DestroyOwnObject(bool immediate, int* destroyed) {
        Sentinel s{destroyed};
        co_await engine::NextFrame{};
        if (immediate) Object::DestroyImmediate(sceneObject());
        else Object::Destroy(sceneObject());
        co_await engine::NextFrame{};
        Note("Task:after-own-destroy");
    }
};

// Gives each test a Host two levels deep that has already had one Update, with an empty journal.
// The parent object lets tests destroy or deactivate the host from above.
class Tasks : public ::testing::Test {
protected:
    void SetUp() override {
        Journal().clear();
        engine::SceneManager::RegisterScene("TaskHost", [](Scene& s) {
            s.CreateObject("Level")->CreateChild("Host")->AddComponent<Host>();
        });
        ASSERT_TRUE(h.LoadScene("TaskHost"));
        host = h.Find("Level/Host")->GetComponent<Host>();
        h.SetFrameTime(0.125);  // exact in binary, so the exact-boundary cases below really land on it
        // Uses up the host's first frame. Tests therefore begin with updates at 1, and the entries
        // written so far are cleared next.
        h.Step();
        Journal().clear();
    }
    // Frames the tasks tore down. Declared before the harness: a task still waiting at the end of a test
    // is torn down by the harness's reset and counts here then.
    int destroyed = 0;
    engine::TestHarness h;
    // Plain pointer into the loaded scene, so it must not be used once a test has destroyed the
    // host's object.
    Host* host = nullptr;
};

// The parameter is the length of a frame in seconds.
class OneSecondWait : public Tasks, public ::testing::WithParamInterface<double> {};

TEST_P(OneSecondWait, ResumesOnTheFirstFrameAtOrAfterOneSecondOfGameTime) {
    h.SetFrameTime(GetParam());
    h.Step();  // start from inside a frame's time, not from zero
    long resumed = -1;
    double start = 0;
    long startFrame = Time::frameCount();
    host->StartTask(host->WaitSeconds(1.0f, &resumed, &start));
    h.StepSeconds(3.0);
    // Has to stop the test on failure: resumed would still be -1, and the at() lookups below throw
    // for a frame that was not recorded.
    ASSERT_GT(resumed, startFrame);
    // With frames of 0.3 s the times after the start are 0.3, 0.6, 0.9 and 1.2, so the fourth
    // frame resumes. With 0.25 s the fourth lands exactly on 1.0 and must count as reached.
    EXPECT_GE(host->frameTimes.at(resumed), start + 1.0);
    EXPECT_LT(host->frameTimes.at(resumed - 1), start + 1.0) << "it must not wait a frame longer";
}

INSTANTIATE_TEST_SUITE_P(FrameTimes, OneSecondWait, ::testing::Values(1.0 / 60, 0.1, 0.25, 0.3, 1.0 / 3));

TEST_F(Tasks, NextFrameResumesAfterUpdateOfTheFollowingFrameEachTime) {
    host->StartTask(host->NoteNextFrames(2));
    EXPECT_TRUE(Journal().empty());
    h.Step();
    EXPECT_EQ(Journal(), (std::vector<std::string>{"Update:Host", "Task:next", "LateUpdate:Host"}));
    // Three frames have now passed but the loop asked for two waits, so the last frame adds no
    // note.
    h.Step(2);
    EXPECT_EQ(probe::CountOf("Task:next"), 2) << "one per frame, and the task then ends";
    EXPECT_EQ(host->taskCount(), 0u);
}

TEST_F(Tasks, EndOfFrameResumesAfterLateUpdateAndRenderingOncePerFrame) {
    h.app().AddFrameHook(engine::FramePhase::Render, [] { Note("Render"); });
    h.app().AddFrameHook(engine::FramePhase::Canvas, [] { Note("Canvas"); });
    host->StartTask(host->NoteEveryEndOfFrame());
    h.Step(3);
    EXPECT_EQ(probe::CountOf("Task:eof"), 3);
    // One frame writes five entries, so this slice is the first of the three frames. The hooks put
    // rendering on record, which places the task after both Render and Canvas.
    std::vector<std::string> firstFrame(Journal().begin(), Journal().begin() + 5);
    EXPECT_EQ(firstFrame, (std::vector<std::string>{"Update:Host", "LateUpdate:Host", "Render", "Canvas", "Task:eof"}));
}

TEST_F(Tasks, UntilResumesOnTheFrameItsConditionHoldsAndSkipsWaitingWhenItHoldsAlready) {
    // Two steps bring updates to 3, which is still too few. The third brings it to 4 and the task
    // resumes within that same frame.
    host->StartTask(host->WaitUntil([this] { return host->updates >= 4; }));  // 1 update so far
    h.Step(2);
    EXPECT_EQ(probe::CountOf("Task:until"), 0);
    h.Step();
    EXPECT_EQ(probe::With("Task:until").size(), 1u);
    EXPECT_EQ(Journal()[Journal().size() - 2], "Task:until") << "after the 4th Update, before its LateUpdate";

    Journal().clear();
    // The condition already holds, so the whole body runs inside StartTask and the note is there
    // without a Step.
    auto handle = host->StartTask(host->WaitUntil([] { return true; }));
    EXPECT_EQ(Journal(), std::vector<std::string>{"Task:until"});
    EXPECT_FALSE(handle) << "a task that ended at once has no handle";
}

TEST_F(Tasks, ScaledSecondsFollowGameTimeAndRealtimeSecondsTheClock) {
    h.SetFrameTime(0.25);
    // Each 0.25 s frame now advances game time by 0.125 s. One second of game time takes 8 frames,
    // while one second of clock time takes 4.
    Time::SetTimeScale(0.5f);
    long scaled = -1, real = -1;
    double ignored = 0;
    long from = Time::frameCount();
    host->StartTask(host->WaitSeconds(1.0f, &scaled, &ignored));
    struct RealWait {
        static Task Run(long* out) {
            co_await engine::SecondsRealtime{1.0f};
            *out = Time::frameCount();
        }
    };
    host->StartTask(RealWait::Run(&real));
    h.Step(10);
    EXPECT_EQ(scaled - from, 8) << "1 s of game time at half speed is 2 s of clock";
    EXPECT_EQ(real - from, 4);
}

TEST_F(Tasks, NestedTasksRunInOrderAndBothFramesDieWithTheOwner) {
    host->StartTask(host->Outer(&destroyed));
    // No frame has run yet. StartTask carries on through Outer into Inner and returns at Inner's
    // first wait.
    EXPECT_EQ(Journal(), (std::vector<std::string>{"Task:outer-begin", "Task:inner-begin"}));
    h.Step(2);
    EXPECT_EQ(probe::With("Task:"),
              (std::vector<std::string>{"Task:outer-begin", "Task:inner-begin", "Task:inner-end", "Task:outer-end"}));
    EXPECT_EQ(destroyed, 2);

    Journal().clear();
    destroyed = 0;
    host->StartTask(host->Outer(&destroyed));
    // Leaves Inner at its second wait with Outer waiting on it, so both frames are alive when the
    // parent is destroyed.
    h.Step();
    Object::Destroy(host->sceneObject()->parent());
    EXPECT_EQ(destroyed, 0);
    h.Step();
    EXPECT_EQ(destroyed, 2) << "inner and outer frames both destroyed";
    h.Step(3);
    EXPECT_TRUE(probe::With("Task:inner-end").empty());
    EXPECT_TRUE(probe::With("Task:outer-end").empty());
    EXPECT_EQ(h.scene()->tasks().Count(), 0u);
}

TEST_F(Tasks, DeactivatingTheObjectKillsItsTasksButDisablingTheComponentDoesNot) {
    int destroyedA = 0, destroyedB = 0;
    host->StartTask(host->LongWait(&destroyedA));
    host->SetEnabled(false);
    h.Step();
    EXPECT_EQ(destroyedA, 0);
    EXPECT_EQ(host->taskCount(), 1u);
    host->SetEnabled(true);
    // Deactivates the parent, not the host itself, and takes no Step afterwards. The kill must
    // reach down the tree and happen within the call.
    host->sceneObject()->parent()->SetActive(false);
    EXPECT_EQ(destroyedA, 1);
    EXPECT_EQ(host->taskCount(), 0u);

    // And on an inactive object a task does not start at all.
    Journal().clear();
    auto handle = host->StartTask(host->Outer(&destroyedB));
    EXPECT_FALSE(handle);
    EXPECT_TRUE(Journal().empty()) << "its body never ran";
    EXPECT_TRUE(h.HasError("inactive"));
    EXPECT_EQ(h.scene()->tasks().Count(), 0u);
}

TEST_F(Tasks, StopTaskKillsOnlyThatTask) {
    int a = 0, b = 0;
    auto first = host->StartTask(host->LongWait(&a));
    auto second = host->StartTask(host->LongWait(&b));
    ASSERT_TRUE(first);
    ASSERT_FALSE(first == second);
    // The task's frame is torn down during the call, so the counters can be checked without
    // running a frame.
    host->StopTask(first);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 0);
    EXPECT_FALSE(h.scene()->tasks().IsAlive(first));
    EXPECT_TRUE(h.scene()->tasks().IsAlive(second));
    host->StopAllTasks();
    EXPECT_EQ(b, 1);
}

// True selects DestroyImmediate and false the deferred Destroy.
class TaskSelfDestroy : public Tasks, public ::testing::WithParamInterface<bool> {};

TEST_P(TaskSelfDestroy, ATaskMayDestroyItsOwnObjectAndIsThenEnded) {
    host->StartTask(host->DestroyOwnObject(GetParam(), &destroyed));
    // The first step resumes the task and destroys its object. The others give a task that was
    // wrongly kept the chance to resume and write its note.
    h.Step(4);
    EXPECT_EQ(destroyed, 1);
    EXPECT_TRUE(probe::With("Task:after-own-destroy").empty());
    EXPECT_EQ(h.Find("Level/Host"), nullptr);
    EXPECT_EQ(h.scene()->tasks().Count(), 0u);
}

INSTANTIATE_TEST_SUITE_P(DestroyKinds, TaskSelfDestroy, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Immediate" : "Deferred"; });

TEST_F(Tasks, AnExceptionIsLoggedWithTheOwnersPathAndCanBeCaughtByTheAwaitingTask) {
    // A bystander: the failures of the two tasks below must not end it.
    host->StartTask(host->LongWait(&destroyed));
    host->StartTask(host->FailLater());
    // Fails in the same way but catches the exception itself, so only the task above adds to the
    // error log and the count is 1.
    host->StartTask(host->CatchInner());
    h.Step();
    ASSERT_EQ(h.errors().size(), 1u);
    EXPECT_NE(h.errors()[0].find("map text is broken"), std::string::npos);
    EXPECT_NE(h.errors()[0].find("Level/Host"), std::string::npos);
    EXPECT_EQ(probe::With("Task:caught"), std::vector<std::string>{"Task:caught map text is broken"});
    EXPECT_EQ(host->taskCount(), 1u) << "the failed tasks ended, the other one lives on";
    EXPECT_EQ(destroyed, 0);
}

TEST_F(Tasks, TasksStartedWhileTasksResumeWaitForTheirOwnFrame) {
    // A task that starts another each time it resumes; the new one must not run in the same phase.
    struct Chain {
        static Task Link(Host* host, int depth) {
            co_await engine::NextFrame{};
            Note("Link:" + std::to_string(depth) + "@" + std::to_string(Time::frameCount()));
            // Runs while waiting tasks are being resumed. If the new task joined the round in
            // progress, all three links would report frame f+1 and not f+1, f+2 and f+3.
            if (depth < 3) host->StartTask(Link(host, depth + 1));
        }
    };
    long f = Time::frameCount();
    host->StartTask(Chain::Link(host, 1));
    h.Step(4);
    EXPECT_EQ(probe::With("Link:"), (std::vector<std::string>{"Link:1@" + std::to_string(f + 1),
                                                              "Link:2@" + std::to_string(f + 2),
                                                              "Link:3@" + std::to_string(f + 3)}));
}

}  // namespace
