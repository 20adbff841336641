// Photographs a scene: a headless loop on a fixed clock runs a set number of frames, and the last one is
// saved as PNG. Easy to get wrong: the frame is read after the loop, which the offscreen buffer allows as
// it keeps the last frame past the swap, and the scene is unloaded while the loop and its GL still live.
#include "engine/platform/SceneScreenshot.h"

#include <charconv>
#include <cstdio>
#include <system_error>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/data/Files.h"
#include "engine/platform/GameLoop.h"
#include "engine/render/ScreenCapture.h"
#include "engine/render/Texture2D.h"

namespace engine {

namespace {

std::string SceneList() {
    std::string known;
    for (const std::string& n : SceneManager::sceneNames()) known += (known.empty() ? "" : ", ") + n;
    return known.empty() ? "none" : known;
}

// Whole-string number parse; from_chars for floats keeps the locale out of it.
template <class T>
bool ParseNumber(std::string_view s, T& out) {
    if (s.empty()) return false;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    // Both tests are needed: "12px" parses as 12 but stops before the end, so it is refused.
    // from_chars also takes no leading space or plus sign.
    return ec == std::errc{} && end == s.data() + s.size();
}

}  // namespace

bool ParseFrameSize(const std::string& text, int& width, int& height) {
    // In "1280x720" the x at index 4 splits off 1280 and 720. Only the first x splits, so
    // "12x34x5" leaves "34x5" as the height and fails. The outputs are written only on success.
    const std::size_t x = text.find_first_of("xX");
    if (x == std::string::npos) return false;
    int w = 0, h = 0;
    if (!ParseNumber(std::string_view(text).substr(0, x), w) ||
        !ParseNumber(std::string_view(text).substr(x + 1), h))
        return false;
    if (w < 1 || h < 1 || w > Texture2D::MaxSize || h > Texture2D::MaxSize) return false;
    width = w;
    height = h;
    return true;
}

std::optional<Rect> ParseRect(const std::string& text) {
    std::vector<float> v;
    std::size_t start = 0;
    while (true) {
        const std::size_t comma = text.find(',', start);
        float f = 0;
        std::string_view part = std::string_view(text).substr(
            start, comma == std::string::npos ? std::string::npos : comma - start);
        while (!part.empty() && part.front() == ' ') part.remove_prefix(1);
        while (!part.empty() && part.back() == ' ') part.remove_suffix(1);
        // An empty part fails here, so "1,,2,3" and a trailing comma are refused, while spaces
        // around a number are accepted.
        if (!ParseNumber(part, f)) return std::nullopt;
        v.push_back(f);
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    // The count is checked only now, so five good numbers are parsed and then refused. The
    // position may be zero or negative; the size may not.
    if (v.size() != 4 || v[2] <= 0 || v[3] <= 0) return std::nullopt;
    return Rect{v[0], v[1], v[2], v[3]};
}

SceneScreenshotResult TakeSceneScreenshot(const SceneScreenshotOptions& options) {
    if (!SceneManager::HasScene(options.scene))
        return {2, "unknown scene '" + options.scene + "' (registered: " + SceneList() + ")"};
    if (options.width < 1 || options.height < 1 || options.width > Texture2D::MaxSize ||
        options.height > Texture2D::MaxSize)
        return {2, "bad frame size " + std::to_string(options.width) + "x" + std::to_string(options.height)};
    if (options.outPath.empty()) return {2, "no output file given"};

    GameLoopConfig config;
    config.display = GameLoopConfig::Display::Headless;
    // Since the loop owns its App, the fixed clock also lets headless frames run without sleeping.
    config.clock = GameLoopConfig::ClockMode::Fixed;
    config.fixedDeltaTime = options.fixedDeltaTime;
    config.width = options.width;
    config.height = options.height;
    config.safeArea = options.safeArea;
    config.audio = false;
    GameLoop loop(config);
    if (loop.mode() == GameLoopMode::NullDevice)
        return {1, "no OpenGL ES 3 context could be made, so there are no pixels to save (see the log)"};
    if (loop.frameWidth() != options.width || loop.frameHeight() != options.height)
        return {1, "the offscreen frame is " + std::to_string(loop.frameWidth()) + "x" +
                       std::to_string(loop.frameHeight()) + ", not the size asked for"};
    // Loaded after the loop is open, so Screen already has the requested size and safe area when
    // the scene starts.
    if (!SceneManager::LoadSceneNow(options.scene)) return {2, "scene '" + options.scene + "' did not load"};

    // Run takes 0 or less as no limit and might never return, so such a count becomes 1.
    const long ran = loop.Run(options.frames > 0 ? options.frames : 1);
    // The offscreen framebuffer keeps the last frame after the swap, so it is read after the loop; a
    // scene that quit early gives the frame it quit in.
    std::shared_ptr<Texture2D> shot =
        loop.device().width() > 0 ? ScreenCapture::CaptureScreenshotAsTexture(loop.device()) : nullptr;
    // Unloaded while the loop and its device are still alive; the picture has already been taken.
    SceneManager::UnloadActiveScene();
    if (!shot || shot->width() == 0) return {1, "no frame was drawn"};

    std::vector<std::uint8_t> png = shot->EncodeToPNG();
    if (png.empty()) return {1, "the frame could not be encoded as PNG"};
    if (!Files::WriteFileAtomic(options.outPath, std::span<const std::uint8_t>(png)))
        return {1, "can't write '" + options.outPath + "' (see the log)"};
    // Reports the frames really run, which can be fewer than asked for when the scene quits early.
    return {0, "wrote " + options.outPath + " (" + std::to_string(shot->width()) + "x" +
                   std::to_string(shot->height()) + ", scene '" + options.scene + "', " +
                   std::to_string(ran) + " frames)"};
}

}  // namespace engine
