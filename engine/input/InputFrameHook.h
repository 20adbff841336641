#pragma once

namespace engine {

class App;

// Makes the app run Input::Update (with the frame's unscaled time) at its input phase; returns the hook's
// token for App::RemoveFrameHook. Pair it with Input::SetBackend for the device source.
int InstallInputFrameHook(App& app);

}  // namespace engine
