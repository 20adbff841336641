#pragma once

#include <optional>
#include <string>

#include "engine/core/Math.h"

namespace engine {

// What to photograph.
struct SceneScreenshotOptions {
    std::string scene;    // a registered scene name
    std::string outPath;  // the PNG file to write (replaced whole, never half-written)
    int frames = 30;      // frames run before the picture (the last one is saved), at least 1
    int width = 1280;
    int height = 720;
    double fixedDeltaTime = 0;     // seconds per frame on the fixed clock; 0: the target frame rate's
    std::optional<Rect> safeArea;  // Screen safe area while it runs
};

// How it went: 0 written, 1 nothing could be rendered or written, 2 bad options (unknown scene, size).
struct SceneScreenshotResult {
    int exitCode = 1;
    std::string message;  // one line for the user: where the file went, or what was wrong
};

// Loads `scene` in a headless GameLoop (offscreen GL, no display needed) on a fixed clock, runs the frames
// and saves the last one as PNG. Unloads the scene afterwards. No other Runtime or GameLoop may be alive.
SceneScreenshotResult TakeSceneScreenshot(const SceneScreenshotOptions& options);

// Parses "WxH" (e.g. "1280x720") into positive sizes no larger than the texture limit; false otherwise.
bool ParseFrameSize(const std::string& text, int& width, int& height);
// Parses "x,y,w,h" (pixels, origin bottom-left) into a rectangle with positive size; nullopt otherwise.
std::optional<Rect> ParseRect(const std::string& text);

}  // namespace engine
