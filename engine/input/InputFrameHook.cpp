/*
 * Registers the input update with the app's frame loop.
 */
#include "engine/input/InputFrameHook.h"

#include "engine/core/Runtime.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"

namespace engine {

int InstallInputFrameHook(Runtime& app) {
    // The time is read inside the lambda, at each run, not once at install.
    return app.AddFrameHook(FramePhase::Input, [] { Input::Update(Time::unscaledDeltaTime()); });
}

}  // namespace engine
