#pragma once

namespace engine {

class Runtime;

// Makes the app run Input::Update (with the frame's unscaled time) at its input phase; returns the hook's
// token for Runtime::RemoveFrameHook. Pair it with Input::SetBackend for the device source.
int InstallInputFrameHook(Runtime& app);

}  // namespace engine
