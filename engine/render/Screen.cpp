/*
 * Holds the frame size, dpi and optional safe area in one function-local state that the getters
 * and setters reach through S(). The first such access also constructs the reset hook, whose
 * callback puts the defaults back.
 */
#include "engine/render/Screen.h"

#include "engine/core/StaticReset.h"

namespace engine {

namespace {
struct ScreenState {
    int width = 1280;
    int height = 720;
    float dpi = 96;
    std::optional<Rect> safeArea;
};

ScreenState& S() {
    static ScreenState s;
    static const engine::ResetHook resetHook("Screen", [] { Screen::Reset(); });
    return s;
}
}  // namespace

int Screen::width() {
    return S().width;
}
int Screen::height() {
    return S().height;
}
float Screen::dpi() {
    return S().dpi;
}

Rect Screen::safeArea() {
    const ScreenState& s = S();
    // Worked out per call, so the fallback follows a later SetSize, while an override stays as
    // given.
    if (s.safeArea) return *s.safeArea;
    return Rect{0, 0, float(s.width), float(s.height)};
}

void Screen::SetSize(int width, int height) {
    S().width = width > 0 ? width : 1;
    S().height = height > 0 ? height : 1;
}

void Screen::SetDpi(float dpi) {
    if (dpi > 0) S().dpi = dpi;
}

void Screen::SetSafeArea(std::optional<Rect> area) {
    S().safeArea = area;
}

void Screen::Reset() {
    S() = ScreenState{};
}

}  // namespace engine
