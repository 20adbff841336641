#pragma once

#include <optional>

#include "engine/core/Math.h"

namespace engine {

// The size of the frame the game draws into, as the platform last reported it (the drawable in pixels),
// and the part of it not covered by notches and rounded corners. Tests and the headless run set it by hand.
class Screen {
public:
    // Frame width in pixels (1280 until a platform sets it).
    static int width();
    // Frame height in pixels (720 until a platform sets it).
    static int height();
    // Dots per inch of the display (96 until a platform sets it).
    static float dpi();
    // The safe area in pixels, origin bottom-left: the override when one is set, else the whole screen.
    static Rect safeArea();

    // Platform use, each frame: the drawable size in pixels (sizes below 1 become 1).
    static void SetSize(int width, int height);
    // Platform use: the display's dots per inch (values of 0 or less are ignored).
    static void SetDpi(float dpi);
    // Sets a fixed safe area (a phone's notch, tests, --safe-area), or with nullopt goes back to the whole
    // screen.
    static void SetSafeArea(std::optional<Rect> area);
    // Back to 1280 x 720, 96 dpi, no override (also registered with StaticReset).
    static void Reset();
};

}  // namespace engine
