// The runner on the offscreen GL context: what reaches the screen, the pause path, window events and the
// Screen. Window events are pushed into SDL's queue, so they travel the same road as a desktop's.
#include <SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Application.h"
#include "engine/core/Scene.h"
#include "engine/core/StaticReset.h"
#include "engine/input/Input.h"
#include "engine/platform/GameLoop.h"
#include "engine/render/Screen.h"
#include "engine/render/ScreenCapture.h"
#include "testing/TestHarness.h"
#include "tests/engine_platform/PlatformScenes.h"

namespace engine {
namespace {

using namespace platform_test;

// Drives a GameLoop one frame at a time through the test harness and checks what comes out:
// pixels, device counters, Screen values, key state and the pause and focus callbacks. The fixture
// builds a headless loop on the harness's application and is skipped where no GL context exists. A
// test sets something up, by loading a scene, queueing an SDL event or adding a hook, then calls
// Step and only then reads results, because queued input is handled inside the step. Tests for a
// desktop window, the null device or a loop with its own application build their loop themselves.
constexpr int W = 96, H = 64;

// Records what the application tells its components.
class PauseProbe : public Behaviour {
public:
    // Each call is appended in order, so comparing the whole vector also catches repeated, missing
    // or swapped calls.
    std::vector<bool> pauses, focuses;
    void OnApplicationPause(bool paused) override { pauses.push_back(paused); }
    void OnApplicationFocus(bool focused) override { focuses.push_back(focused); }
};

// Captures the screen from an end-of-frame task, as game code does for previews.
class EndOfFrameShooter : public Behaviour {
public:
    std::shared_ptr<Texture2D> shot;
    void Start() override { StartTask(Shoot()); }

private:
    // The task is suspended until the end of the frame, so shot stays null before that point. The
    // test expects it filled after a single Step.
    Task Shoot() {
        co_await EndOfFrame{};
        shot = ScreenCapture::CaptureScreenshotAsTexture();
    }
};

GameLoopConfig Headless(int width = W, int height = H) {
    GameLoopConfig c;
    c.display = GameLoopConfig::Display::Headless;
    c.width = width;
    c.height = height;
    return c;
}

class GameLoopTest : public ::testing::Test {
protected:
    // The scene only needs registering here; each test loads it if it wants it. A skip raised in
    // SetUp prevents the test body from running, but TearDown still runs.
    void SetUp() override {
        RegisterRedCubeScene();
        loop = std::make_unique<GameLoop>(Headless(), h.app());
        if (loop->mode() != GameLoopMode::Headless) GTEST_SKIP() << "no offscreen GL context here";
    }
    void TearDown() override {
        // The scene goes first, while the loop and its device still exist.
        SceneManager::UnloadActiveScene();
        loop.reset();
    }

    void PushWindowEvent(Uint8 event) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.windowID = SDL_GetWindowID(loop->window()->Handle());
        e.window.event = event;
        // SDL_PushEvent returns 1 only when the event was queued: 0 means a filter dropped it and
        // a negative value is an error. A failed ASSERT returns from this helper only, so the
        // calling test carries on with the failure recorded.
        ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
    }
    void PushKey(Uint32 type, SDL_Scancode code) {
        SDL_Event e{};
        e.type = type;
        e.key.windowID = SDL_GetWindowID(loop->window()->Handle());
        // Only the scancode is filled in and the keycode stays zero, so the key tests depend on
        // keys being recognised by scancode.
        e.key.keysym.scancode = code;
        ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
    }
    Color32 Pixel(int x, int y) { return frame.GetPixel32(x, y); }
    // Pixel reads this stored copy, so call ReadFrame again after every Step whose picture
    // matters.
    void ReadFrame() { frame = loop->device().ReadPixels(); }

    // Members are destroyed in reverse order, so the harness must stay above the loop, which was
    // built on its application.
    TestHarness h;
    std::unique_ptr<GameLoop> loop;
    Texture2D frame;
};

TEST_F(GameLoopTest, CameraSeesTheRedCubeOverTheSky) {
    ASSERT_TRUE(h.LoadScene("PlatformTestRedCube"));
    h.Step();
    ReadFrame();
    ASSERT_EQ(frame.width(), W);
    ASSERT_EQ(frame.height(), H);
    EXPECT_TRUE(Reddish(Pixel(W / 2, H / 2)));
    // Row 0 is the bottom of the picture and row H - 1 the top.
    for (auto [x, y] : {std::pair{0, 0}, {W - 1, 0}, {0, H - 1}, {W - 1, H - 1}})
        EXPECT_TRUE(SkyColoured(Pixel(x, y))) << "corner " << x << ", " << y;
    // The sky is a gradient: the top row is the darker blue.
    EXPECT_LT(Pixel(0, H - 1).g, Pixel(0, 0).g);
    EXPECT_EQ(loop->device().Stats().meshDraws, 1);
}

TEST_F(GameLoopTest, MovingTheCameraAwayShowsOnlySky) {
    ASSERT_TRUE(h.LoadScene("PlatformTestRedCube"));
    h.Find("Main Camera")->transform().SetEulerAngles({0, 180, 0});  // looks away from the cube
    h.Step();
    ReadFrame();
    EXPECT_TRUE(SkyColoured(Pixel(W / 2, H / 2)));
}

TEST_F(GameLoopTest, UiAddedInTheCanvasPhaseLandsOnTopOfThe3DFrame) {
    ASSERT_TRUE(h.LoadScene("PlatformTestRedCube"));
    // Added after the loop's hooks, as the UI layer's is: the device still draws after it.
    h.app().AddFrameHook(FramePhase::Canvas, [this] {
        // The rectangle is 24 by 16 pixels from the bottom-left corner, so (2, 2) lies inside it
        // and the centre pixel (48, 32) outside.
        loop->drawList().ui.AddRect(Rect{0, 0, W / 4.0f, H / 4.0f}, Color::green());
    });
    // Two frames, so that a rectangle left over from the first could show up in the draw-call
    // count below.
    h.Step(2);
    ReadFrame();
    const Color32 c = Pixel(2, 2);
    // The sky cannot pass these limits: its green is at most about 0.70 * 255 = 178 and its red at
    // least about 0.10 * 255 = 25.
    EXPECT_GT(c.g, 240);
    EXPECT_LT(c.r, 15);
    EXPECT_TRUE(Reddish(Pixel(W / 2, H / 2)));
    // Each frame starts from an empty list: one rectangle, not one per frame.
    EXPECT_EQ(loop->device().Stats().uiDrawCalls, 1);
}

TEST_F(GameLoopTest, EndOfFrameCapturesAndScreenshotRequestsSeeTheFrameJustDrawn) {
    ASSERT_TRUE(h.LoadScene("PlatformTestRedCube"));
    auto* shooter = h.scene()->CreateObject("Shooter")->AddComponent<EndOfFrameShooter>();
    std::shared_ptr<Texture2D> requested;
    int calls = 0;
    // The callback refers to locals of this test, so it has to be served by a Step inside the test
    // body.
    loop->RequestScreenshot([&](std::shared_ptr<Texture2D> t) {
        requested = std::move(t);
        ++calls;
    });
    h.Step();
    ASSERT_TRUE(shooter->shot);
    EXPECT_TRUE(Reddish(shooter->shot->GetPixel32(W / 2, H / 2)));
    ASSERT_TRUE(requested);
    EXPECT_EQ(requested->width(), W);
    EXPECT_TRUE(Reddish(requested->GetPixel32(W / 2, H / 2)));
    h.Step();
    EXPECT_EQ(calls, 1);  // a request is served once
}

TEST_F(GameLoopTest, FocusAndMinimiseReachOnApplicationPauseOncePerChange) {
    struct Case {
        const char* name;
        std::vector<std::vector<Uint8>> frames;  // window events pushed before each frame
        // Being unfocused or minimised is enough to pause, and both must clear before the resume
        // is sent. The focus list follows focus alone, which is why minimising by itself leaves it
        // empty.
        std::vector<bool> pauses;
        std::vector<bool> focuses;
    };
    const Case cases[] = {
        {"focus lost, then back",
         {{SDL_WINDOWEVENT_FOCUS_LOST}, {}, {SDL_WINDOWEVENT_FOCUS_GAINED}},
         {true, false},
         {false, true}},
        {"minimised and restored",
         {{SDL_WINDOWEVENT_MINIMIZED}, {SDL_WINDOWEVENT_RESTORED}},
         {true, false},
         {}},
        {"focus lost and minimised together pause once",
         {{SDL_WINDOWEVENT_FOCUS_LOST, SDL_WINDOWEVENT_MINIMIZED},
          {SDL_WINDOWEVENT_RESTORED, SDL_WINDOWEVENT_FOCUS_GAINED}},
         {true, false},
         {false, true}},
        {"restored but still without focus stays paused",
         {{SDL_WINDOWEVENT_FOCUS_LOST, SDL_WINDOWEVENT_MINIMIZED}, {SDL_WINDOWEVENT_RESTORED}},
         {true},
         {false}},
        {"repeated losses are one pause",
         {{SDL_WINDOWEVENT_FOCUS_LOST}, {SDL_WINDOWEVENT_FOCUS_LOST}, {SDL_WINDOWEVENT_FOCUS_GAINED}},
         {true, false},
         {false, true}},
        {"gaining focus when never lost sends nothing", {{SDL_WINDOWEVENT_FOCUS_GAINED}}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(h.LoadScene("PlatformTestRedCube"));
        auto* probe = h.scene()->CreateObject("Probe")->AddComponent<PauseProbe>();
        h.Step();
        for (const auto& events : c.frames) {
            // All events of one group are queued before a single Step, so the loop meets them in
            // the same frame.
            for (Uint8 e : events) PushWindowEvent(e);
            h.Step();
        }
        EXPECT_EQ(probe->pauses, c.pauses);
        EXPECT_EQ(probe->focuses, c.focuses);
        // The last callback gives the expected final state, and no callbacks at all means the loop
        // never paused.
        EXPECT_EQ(loop->paused(), !c.pauses.empty() && c.pauses.back());
        EXPECT_EQ(Application::isPaused(), loop->paused());
        // Back to focused and not minimised for the next case.
        PushWindowEvent(SDL_WINDOWEVENT_RESTORED);
        PushWindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
        // The records were compared above, so callbacks caused by this step do not count. The case
        // that ends without focus relies on it to leave the pause.
        h.Step();
        ASSERT_FALSE(loop->paused());
    }
}

TEST_F(GameLoopTest, KeysReachInputInTheFrameTheyArrive) {
    PushKey(SDL_KEYDOWN, SDL_SCANCODE_W);
    h.Step();
    // The state is read after Step has returned, so the key-down edge must last until the next
    // frame begins.
    EXPECT_TRUE(Input::GetKeyDown(KeyCode::W));
    PushKey(SDL_KEYUP, SDL_SCANCODE_W);
    h.Step();
    EXPECT_TRUE(Input::GetKeyUp(KeyCode::W));
}

// Presses F11 twice through SDL's queue: fullscreen on, then off. Skips where the driver refuses.
void CheckF11Toggles(TestHarness& h, GameLoop& loop) {
    // Press and release are both queued before the step, so the second call is a new press and not
    // a key still held.
    auto pressF11 = [&] {
        for (Uint32 type : {Uint32(SDL_KEYDOWN), Uint32(SDL_KEYUP)}) {
            SDL_Event e{};
            e.type = type;
            e.key.windowID = SDL_GetWindowID(loop.window()->Handle());
            e.key.keysym.scancode = SDL_SCANCODE_F11;
            ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
        }
        h.Step();
    };
    ASSERT_FALSE(loop.window()->IsFullscreen());
    pressF11();
    // The skip returns from this function only; anything a caller added after the call would still
    // run.
    if (!loop.window()->IsFullscreen())
        GTEST_SKIP() << "the '" << SDL_GetCurrentVideoDriver() << "' video driver has no fullscreen here";
    // The layout follows the window both ways within a few frames, without a resize by hand.
    SDL_Rect display{};
    SDL_GetDisplayBounds(SDL_GetWindowDisplayIndex(loop.window()->Handle()), &display);
    // The new size may arrive some frames after the switch, so this polls for up to 30 steps. If
    // it never arrives, the loop ends and the checks below fail.
    for (int i = 0; i < 30 && Screen::width() != display.w; ++i) h.Step();
    EXPECT_EQ(Screen::width(), display.w);
    EXPECT_EQ(Screen::height(), display.h);
    pressF11();
    EXPECT_FALSE(loop.window()->IsFullscreen());
    for (int i = 0; i < 30 && Screen::width() != W; ++i) h.Step();
    EXPECT_EQ(Screen::width(), W);
    EXPECT_EQ(Screen::height(), H);
    EXPECT_EQ(Screen::width(), loop.frameWidth());
}

TEST_F(GameLoopTest, F11TogglesFullscreen) {
    CheckF11Toggles(h, *loop);
}

// The same with a real window when a display exists (a desktop, or xvfb-run).
TEST(GameLoopWindow, F11TogglesFullscreen) {
    TestHarness h;
    GameLoopConfig c;
    c.display = GameLoopConfig::Display::Window;
    c.width = W;
    c.height = H;
    GameLoop loop(c, h.app());
    // Asking for a window can still give a headless loop, which is a reason to skip here and not a
    // failure.
    if (loop.headless()) GTEST_SKIP() << "no display here, so no desktop window (try xvfb-run)";
    CheckF11Toggles(h, loop);
}

TEST_F(GameLoopTest, QuitEventAsksTheAppToStop) {
    EXPECT_FALSE(h.app().quitRequested());
    SDL_Event e{};
    e.type = SDL_QUIT;
    ASSERT_EQ(SDL_PushEvent(&e), 1);
    h.Step();
    // Quitting is only a flag on the application: the step that handles the event still returns
    // normally.
    EXPECT_TRUE(h.app().quitRequested());
}

TEST_F(GameLoopTest, ScreenFollowsTheDrawableAndTheSafeAreaIsTheWholeScreen) {
    h.Step();
    EXPECT_EQ(Screen::width(), W);
    EXPECT_EQ(Screen::height(), H);
    EXPECT_EQ(Screen::safeArea(), (Rect{0, 0, float(W), float(H)}));

    loop->window()->SetSize(50, 30);
    h.Step();
    EXPECT_EQ(Screen::width(), 50);
    EXPECT_EQ(Screen::height(), 30);
    EXPECT_EQ(Screen::safeArea(), (Rect{0, 0, 50, 30}));
    EXPECT_EQ(loop->device().width(), 50);
    EXPECT_EQ(loop->device().height(), 30);
}

TEST(GameLoopSafeArea, OverrideHoldsWhileTheLoopLives) {
    TestHarness h;
    GameLoopConfig c = Headless();
    c.nullDevice = true;
    // Smaller than the 96 by 64 screen both ways, so it cannot be mistaken for the default
    // whole-screen area.
    c.safeArea = Rect{10, 0, 60, 54};
    {
        GameLoop loop(c, h.app());
        h.Step();
        EXPECT_EQ(Screen::safeArea(), (Rect{10, 0, 60, 54}));
        EXPECT_EQ(Screen::width(), W);
    }
    // Compared with Screen's own size, so the check holds whatever size is reported once the loop
    // is gone.
    EXPECT_EQ(Screen::safeArea(), (Rect{0, 0, float(Screen::width()), float(Screen::height())}));
}

TEST(GameLoopNullDevice, RunsScenesWithoutSdlOrPixels) {
    TestHarness h;
    RegisterRedCubeScene();
    GameLoopConfig c = Headless();
    c.nullDevice = true;
    GameLoop loop(c, h.app());
    EXPECT_EQ(loop.mode(), GameLoopMode::NullDevice);
    // With the null device there is no window, so code shared with such loops must not call
    // through window().
    EXPECT_EQ(loop.window(), nullptr);
    EXPECT_NE(loop.Describe().find("null device"), std::string::npos);
    ASSERT_TRUE(h.LoadScene("PlatformTestRedCube"));
    h.Step();
    // The draw list still reaches the device, which counts what a GPU would draw.
    EXPECT_EQ(loop.device().Stats().meshDraws, 1);
    EXPECT_EQ(loop.device().Stats().skyDraws, 1);
    EXPECT_EQ(loop.device().width(), W);
    SceneManager::UnloadActiveScene();
}

TEST(GameLoopOwnApp, RunStopsAtTheFrameCountOrAtQuitOnAFixedClock) {
    // No harness is used here, so static state is reset by hand on both sides. The clock check
    // below needs time to start from zero, and the inner block destroys the loop before the final
    // reset.
    StaticReset::ResetAll();
    GameLoopConfig c = Headless();
    c.nullDevice = true;
    c.fixedDeltaTime = 0.05;
    {
        GameLoop loop(c);
        // Four frames of 0.05 seconds put the clock at 0.2.
        EXPECT_EQ(loop.Run(4), 4);
        EXPECT_NEAR(Time::time(), 0.2, 1e-6);  // each Step moves the clock one frame time first
        EXPECT_DOUBLE_EQ(loop.frameTime(), 0.05);
        loop.app().AddFrameHook(FramePhase::FrameEnd, [&loop] {
            if (Time::frameCount() == 7) loop.app().Quit();
        });
        // The frame count carries on from the first run's 4, so frames 5, 6 and 7 run. The frame
        // that asks to quit is finished and counted, giving 3.
        EXPECT_EQ(loop.Run(100), 3);
    }
    StaticReset::ResetAll();
}

}  // namespace
}  // namespace engine
