#include <gtest/gtest.h>

#include "engine/core/Runtime.h"
#include "engine/core/StaticReset.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/input/InputFrameHook.h"
#include "engine/input/ScriptedInput.h"

namespace engine {
namespace {

// The app's input phase polls the set backend and eases axes with the frame's real time.
TEST(InputFrameHook, AppStepPollsTheBackendWithFrameTime) {
    StaticReset::ResetAll();
    {
        ManualClock clock;
        Runtime app(clock);
        InstallInputFrameHook(app);
        ScriptedInput scripted;
        Input::SetBackend(&scripted);

        app.Step();
        scripted.PressKey(KeyCode::D);
        clock.Advance(0.1);
        app.Step();
        EXPECT_TRUE(Input::GetKeyDown(KeyCode::D));
        EXPECT_NEAR(Input::GetAxis("Horizontal"), 0.3f, 1e-4f);
        clock.Advance(0.1);
        app.Step();
        EXPECT_FALSE(Input::GetKeyDown(KeyCode::D));
        EXPECT_NEAR(Input::GetAxis("Horizontal"), 0.6f, 1e-4f);

        StaticReset::ResetAll();  // forgets the backend too
        EXPECT_EQ(Input::backend(), nullptr);
        EXPECT_FALSE(Input::GetKey(KeyCode::D));
    }
    Time::SetClock(nullptr);
    StaticReset::ResetAll();
}

}  // namespace
}  // namespace engine
