#include "engine/input/InputFrameHook.h"

#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/platform/App.h"

namespace engine {

int InstallInputFrameHook(App& app) {
    return app.AddFrameHook(FramePhase::Input, [] { Input::Update(Time::unscaledDeltaTime()); });
}

}  // namespace engine
