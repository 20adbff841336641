// The frame loop's order and clock, application information and hooks, the log's object paths.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "engine/core/Application.h"
#include "engine/core/Threads.h"
#include "engine/core/Time.h"
#include "testing/TestHarness.h"
#include "tests/engine_core/Probe.h"

using engine::Application;
using engine::FramePhase;
using engine::Object;
using engine::Scene;
using engine::SceneManager;
using engine::SceneObject;
using engine::Task;
using engine::Time;
using probe::Journal;
using probe::Note;

namespace {

// Notes every frame callback and one of each task wait, to show where each runs in the frame.
class FrameWitness : public engine::Behaviour {
public:
    // Set by the test to record a single frame; Update clears it again.
    bool armed = false;
    // Carries the recording on into LateUpdate, since Update has already cleared `armed` by then.
    bool lateArmed = false;
    void FixedUpdate() override {
        if (armed) Note("FixedUpdate");
    }
    void Update() override {
        if (!armed) return;
        Note("Update");
        armed = false;
        lateArmed = true;
        // Made and destroyed within one Update, so the object never reaches Start and only its
        // OnDestroy is noted.
        SceneObject* doomed = sceneObject()->scene()->CreateObject("Doomed");
        doomed->AddComponent<Witnessed>();
        Object::Destroy(doomed);
        // Only requests the load. The running frame is finished first, and the new scene is built
        // near its end.
        SceneManager::LoadScene("FrameOrder2");
    }
    void LateUpdate() override {
        if (lateArmed) Note("LateUpdate");
        lateArmed = false;
    }
    void OnDestroy() override { Note("OnDestroy:Witness"); }
    // The test starts this task, steps once, clears the journal and then measures the next step.
    // The first wait is used up by the unmeasured step, so the second one ends inside the measured
    // frame.
    Task Waits() {
        co_await engine::NextFrame{};
        co_await engine::NextFrame{};
        Note("Task:NextFrame");
        co_await engine::EndOfFrame{};
        Note("Task:EndOfFrame");
    }
    // Adds its object's name to each entry, so that "Fresh" and "Doomed" can be told apart in one
    // journal.
    class Witnessed : public engine::Behaviour {
    public:
        void Start() override { Note("Start:" + sceneObject()->name); }
        void OnDestroy() override { Note("OnDestroy:" + sceneObject()->name); }
    };
};

TEST(Frame, OneStepRunsThePhasesInTheDocumentedOrder) {
    engine::TestHarness h;
    Journal().clear();
    SceneManager::RegisterScene("FrameOrder", [](Scene& s) { s.CreateObject("Witness")->AddComponent<FrameWitness>(); });
    SceneManager::RegisterScene("FrameOrder2", [](Scene&) { Note("Build:FrameOrder2"); });
    for (auto [phase, name] : {std::pair{FramePhase::Input, "Input"}, std::pair{FramePhase::Render, "Render"},
                               std::pair{FramePhase::Canvas, "Canvas"}, std::pair{FramePhase::FrameEnd, "FrameEnd"}}) {
        // The init-capture copies the name, because before C++20 a lambda could not capture a
        // structured binding directly.
        h.app().AddFrameHook(phase, [name = name] {
            // Hooks run in every frame. They stay silent while the journal is empty, so the setup
            // frames leave no entries, and the "Begin" note below switches them on.
            if (!Journal().empty()) Note(name);
        });
    }
    ASSERT_TRUE(h.LoadScene("FrameOrder"));
    h.Step();
    auto* w = h.Find("Witness")->GetComponent<FrameWitness>();
    w->StartTask(w->Waits());
    h.Step();
    Journal().clear();

    w->armed = true;
    // Added between frames, so its Start falls into the measured step: after the fixed steps and
    // before Update.
    h.scene()->CreateObject("Fresh")->AddComponent<FrameWitness::Witnessed>();
    Note("Begin");
    engine::MainThreadQueue::Instance().Post([] { Note("MainThreadJob"); });
    // The tail of the expected list shows how the scene changes: the explicitly destroyed object
    // goes first, then the old scene's objects, then the new scene is built, and the FrameEnd
    // hooks run after that.
    h.Step();
    // Two fixed steps per 1/60 s frame at 120 Hz.
    EXPECT_EQ(Journal(), (std::vector<std::string>{"Begin", "Input", "MainThreadJob", "FixedUpdate", "FixedUpdate",
                                                   "Start:Fresh", "Update", "Task:NextFrame", "LateUpdate", "Render",
                                                   "Canvas", "Task:EndOfFrame", "OnDestroy:Doomed",
                                                   "OnDestroy:Witness", "OnDestroy:Fresh", "Build:FrameOrder2",
                                                   "FrameEnd"}))
        << "an object made and destroyed in one frame gets Awake and OnDestroy, never Start";
}

TEST(Frame, AFailingMainThreadJobIsLoggedAndTheOthersStillRun) {
    engine::TestHarness h;
    std::vector<int> ran;
    auto& queue = engine::MainThreadQueue::Instance();
    queue.Post([&] { ran.push_back(1); });
    // Placed between two good jobs, to show that the exception ends only its own job and not the
    // whole queue.
    queue.Post([] { throw std::runtime_error("bad reply"); });
    queue.Post([&] { ran.push_back(3); });
    h.Step();
    EXPECT_EQ(ran, (std::vector<int>{1, 3}));
    EXPECT_TRUE(h.HasError("bad reply"));
    // The failing job is taken off the queue like the others, so it is not tried again in the next
    // frame.
    EXPECT_EQ(queue.Pending(), 0u);
}

TEST(Frame, RunOrPostRunsAtOnceOnTheMainThreadAndWaitsForTheFrameElsewhere) {
    engine::TestHarness h;
    // Makes the test's own thread the one on which RunOrPost runs a job at once.
    engine::MainThreadQueue::MarkMainThread();
    std::vector<int> ran;
    engine::MainThreadQueue::RunOrPost([&] { ran.push_back(1); });
    EXPECT_EQ(ran, (std::vector<int>{1}));
    // The join makes sure that the worker has made its call before `ran` is read, so a missing 2
    // means the job was posted and not merely late. It also keeps the two threads from using the
    // vector at the same time.
    std::thread([&] { engine::MainThreadQueue::RunOrPost([&] { ran.push_back(2); }); }).join();
    EXPECT_EQ(ran, (std::vector<int>{1})) << "a job from a worker must not run on the worker";
    h.Step();
    EXPECT_EQ(ran, (std::vector<int>{1, 2}));
}

TEST(Frame, FixedStepsRunAt120HzWhateverTheFrameRate) {
    engine::TestHarness h;
    struct Counter : engine::Behaviour {
        int fixed = 0;
        float dt = 0;
        void FixedUpdate() override {
            ++fixed;
            // Kept for the test, because deltaTime gives the fixed step only while FixedUpdate
            // runs.
            dt = Time::deltaTime();
        }
    };
    SceneManager::RegisterScene("Fixed", [](Scene& s) { s.CreateObject("C")->AddComponent<Counter>(); });
    ASSERT_TRUE(h.LoadScene("Fixed"));
    h.Step();  // Start
    Counter* c = h.Find("C")->GetComponent<Counter>();
    // At 1/60 s a frame holds 2 fixed steps, at 1/30 s 4 and at 0.25 s 30. At 1/144 s a frame is
    // shorter than a step, so the remainder must carry over for 144 frames to add up to 120 steps.
    for (double frameTime : {1.0 / 60, 1.0 / 30, 1.0 / 144, 0.25}) {
        h.SetFrameTime(frameTime);
        int before = c->fixed;
        h.StepSeconds(1.0);
        // The counter keeps running across the rounds, hence the difference. One step of slack
        // allows for time left over at either end of the second.
        EXPECT_NEAR(c->fixed - before, 120, 1) << frameTime;
        EXPECT_FLOAT_EQ(c->dt, 1.0f / 120) << "deltaTime reads the fixed step inside FixedUpdate";
    }
}

TEST(Frame, TimeFollowsTheClockWithScaleAndClamp) {
    engine::TestHarness h;
    SceneManager::RegisterScene("Clock", [](Scene&) {});
    ASSERT_TRUE(h.LoadScene("Clock"));
    // Loading a scene does not count as a frame.
    EXPECT_EQ(Time::frameCount(), 0);
    h.SetFrameTime(0.25);
    h.Step(2);
    EXPECT_EQ(Time::frameCount(), 2);
    EXPECT_FLOAT_EQ(Time::deltaTime(), 0.25f);
    EXPECT_FLOAT_EQ(Time::time(), 0.5f);
    // The scale applies to the next frame only and not to time already passed: 0.25 * 0.5 = 0.125
    // is added to 0.5 and gives 0.625, while unscaled time goes on to 0.75.
    Time::SetTimeScale(0.5f);
    h.Step();
    EXPECT_FLOAT_EQ(Time::deltaTime(), 0.125f);
    EXPECT_FLOAT_EQ(Time::unscaledDeltaTime(), 0.25f);
    EXPECT_FLOAT_EQ(Time::time(), 0.625f);
    EXPECT_FLOAT_EQ(Time::unscaledTime(), 0.75f);
    // Back to 1, so that the clamped delta below can be compared with maximumDeltaTime directly.
    Time::SetTimeScale(1);
    h.clock().Advance(10);  // a stall: counted as at most maximumDeltaTime
    h.Step();
    EXPECT_FLOAT_EQ(Time::deltaTime(), Time::maximumDeltaTime());
    // 0.75 s from the three frames, 10 s of stall and the 0.25 s of the last step make 11. The
    // clamp shortens the frame's delta, not this reading.
    EXPECT_FLOAT_EQ(Time::realtimeSinceStartup(), 11.0f) << "real time is the clock's";
    h.clock().Advance(0.5);
    EXPECT_FLOAT_EQ(Time::realtimeSinceStartup(), 11.5f) << "read live, not once per frame";
    EXPECT_FLOAT_EQ(Time::timeSinceLevelLoad(), Time::time());
}

// Keeps each value received, in order, so that a test sees missing and repeated calls as well as
// wrong ones.
class PauseListener : public engine::Behaviour {
public:
    std::vector<bool> pauses;
    std::vector<bool> focus;
    void OnApplicationPause(bool paused) override { pauses.push_back(paused); }
    void OnApplicationFocus(bool focused) override { focus.push_back(focused); }
};

TEST(ApplicationInfo, PauseAndFocusReachEveryActiveEnabledComponentOnly) {
    engine::TestHarness h;
    // The scene builder fills these in while LoadScene runs; the scene owns the components.
    PauseListener *on = nullptr, *disabled = nullptr, *inactive = nullptr, *deep = nullptr;
    SceneManager::RegisterScene("Pause", [&](Scene& s) {
        on = s.CreateObject("On")->AddComponent<PauseListener>();
        // On a child object, to show that the message reaches below the root objects.
        deep = s.CreateObject("Root")->CreateChild("Deep")->AddComponent<PauseListener>();
        disabled = s.CreateObject("Disabled")->AddComponent<PauseListener>();
        // Two separate ways to be left out: here the component is disabled on an active object,
        // below the component is enabled but its object is inactive.
        disabled->SetEnabled(false);
        SceneObject* off = s.CreateObject("Off");
        inactive = off->AddComponent<PauseListener>();
        off->SetActive(false);
    });
    ASSERT_TRUE(h.LoadScene("Pause"));
    // No Step follows, so the callbacks must have run by the time the call returns.
    Application::SendPause(true);
    EXPECT_TRUE(Application::isPaused());
    Application::SendPause(false);
    Application::SendFocus(false);
    EXPECT_FALSE(Application::isFocused());
    EXPECT_EQ(on->pauses, (std::vector<bool>{true, false}));
    EXPECT_EQ(deep->pauses, (std::vector<bool>{true, false}));
    EXPECT_EQ(on->focus, std::vector<bool>{false});
    EXPECT_TRUE(disabled->pauses.empty());
    EXPECT_TRUE(inactive->pauses.empty());
}

TEST(ApplicationInfo, VersionIsTheProjectVersion) {
    std::ifstream cmake(std::string(SKYHOP_SOURCE_DIR) + "/CMakeLists.txt");
    std::stringstream text;
    text << cmake.rdbuf();
    std::smatch m;
    std::string s = text.str();
    // If the file cannot be opened the text is empty, and the test stops here instead of comparing
    // an empty match.
    ASSERT_TRUE(std::regex_search(s, m, std::regex(R"(project\(\s*Skyhop\s+VERSION\s+([0-9.]+))")));
    EXPECT_EQ(Application::version(), m[1].str());
    // Raising the project version means changing this literal too; the check above follows the
    // build file by itself.
    EXPECT_EQ(Application::version(), "2.1.0");
}

TEST(ApplicationInfo, PlatformOverrideFolderPathsAndOpenUrl) {
    engine::TestHarness h;
    // With no override set this is the real platform, so the test expects to run on Linux.
    EXPECT_EQ(Application::platformName(), "Linux");
    EXPECT_FALSE(Application::isMobilePlatform());
    Application::SetPlatformOverride(engine::RuntimePlatform::Android);
    EXPECT_EQ(Application::platformName(), "Android");
    EXPECT_TRUE(Application::isMobilePlatform());
    Application::SetPlatformOverride(engine::RuntimePlatform::IPhonePlayer);
    EXPECT_TRUE(Application::isMobilePlatform());
    // An empty optional removes the override, and the real platform shows again.
    Application::SetPlatformOverride(std::nullopt);
    EXPECT_EQ(Application::platform(), engine::RuntimePlatform::LinuxPlayer);

    EXPECT_EQ(Application::persistentDataPath(), h.dataDir());
    EXPECT_EQ(Application::temporaryCachePath(), h.cacheDir());
    EXPECT_NE(h.dataDir(), h.cacheDir());
    EXPECT_TRUE(std::filesystem::is_directory(h.dataDir()));

    Application::SetTargetFrameRate(60);
    EXPECT_EQ(Application::targetFrameRate(), 60);

    Application::OpenURL("https://example.org/a");
    EXPECT_EQ(h.warnings().size(), 1u) << "no hook: a warning, nothing else";
    std::vector<std::string> opened;
    // With a hook set, the URL goes to the hook exactly as it was passed.
    Application::SetOpenUrlHook([&](const std::string& url) { opened.push_back(url); });
    Application::OpenURL("https://example.org/b");
    EXPECT_EQ(opened, std::vector<std::string>{"https://example.org/b"});
}

TEST(ApplicationInfo, ResetBetweenHarnessesLeavesNoOverrides) {
    std::string firstData;
    {
        // The inner scope destroys the first harness, so its cleanup has run before the checks
        // below.
        engine::TestHarness h;
        firstData = h.dataDir();
        Application::SetPlatformOverride(engine::RuntimePlatform::Android);
        Application::SetTargetFrameRate(30);
        // A file inside shows that the folder is removed along with its contents, not only when it
        // is empty.
        std::ofstream(firstData + "/leftover.txt") << "x";
    }
    EXPECT_FALSE(std::filesystem::exists(firstData)) << "temp folders are removed";
    engine::TestHarness h;
    EXPECT_FALSE(Application::isMobilePlatform());
    // -1 is what is read while no target has been set.
    EXPECT_EQ(Application::targetFrameRate(), -1);
    EXPECT_NE(h.dataDir(), firstData);
}

TEST(LogContext, ErrorsWithAnObjectNameItsPath) {
    engine::TestHarness h;
    SceneManager::RegisterScene("LogScene", [](Scene& s) { s.CreateObject("Canvas")->CreateChild("Panel"); });
    ASSERT_TRUE(h.LoadScene("LogScene"));
    // The object passed along adds its path from the root, in parentheses, after the message.
    engine::Log::Error("Missing sprite", h.Find("Canvas/Panel"));
    ASSERT_EQ(h.errors().size(), 1u);
    EXPECT_EQ(h.errors()[0], "Missing sprite (Canvas/Panel)");
}

}  // namespace
