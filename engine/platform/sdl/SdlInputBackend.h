#pragma once

#include <memory>

#include "engine/input/InputBackend.h"
#include "engine/input/KeyCode.h"

union SDL_Event;
struct SDL_Window;

namespace engine {

// Turns SDL events into input state. The platform's event pump hands every SDL_Event to HandleEvent;
// Input::NewFrame then collects them once a frame through Poll. Keys are read by scancode (physical
// position). Mouse events that SDL synthesises from touches are dropped, so one finger is one touch and
// never also a mouse. The first connected game controller drives Input's gamepad state.
// Destroy it before SDL_Quit.
class SdlInputBackend : public InputBackend {
public:
    // With openGameControllers, starts SDL's game controller subsystem and opens controllers as they appear.
    explicit SdlInputBackend(SDL_Window* window = nullptr, bool openGameControllers = true);
    ~SdlInputBackend() override;
    SdlInputBackend(const SdlInputBackend&) = delete;
    SdlInputBackend& operator=(const SdlInputBackend&) = delete;

    // Sets the window whose size scales touch positions and is reported as the screen size (may be null).
    void SetWindow(SDL_Window* window);
    // Sets the screen size by hand (when there is no window).
    void SetScreenSize(int width, int height);
    // Takes one SDL event; returns true when it was an input event this backend used.
    bool HandleEvent(const SDL_Event& event);

    void Poll(InputState& state) override;
    // Applies cursor lock (SDL relative mouse mode), cursor visibility and text input, when SDL video runs.
    void ApplyRequests(const InputRequests& requests) override;

private:
    struct Impl;
    std::unique_ptr<Impl> _impl;
};

// The key at an SDL scancode, or KeyCode::None.
KeyCode KeyCodeFromScancode(int scancode);

}  // namespace engine
