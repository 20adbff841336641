// The player: `skyhop [--headless] --scene NAME`, in a window when a display exists, headless otherwise.
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "app/Commands.h"
#include "engine/core/Scene.h"
#include "engine/platform/GameLoop.h"
#include "engine/platform/SceneScreenshot.h"

namespace skyhop::cli {

namespace {

std::atomic<bool> gStopPlayer{false};

extern "C" void OnPlayerSignal(int) {
    gStopPlayer = true;
}

bool DisplayPresent() {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"})
        if (const char* v = std::getenv(name); v && *v) return true;
    return false;
}

int RunPlayer(const PlayerOptions& options) {
    if (!SceneKnown(options.scene)) return 2;
    engine::GameLoopConfig config;
    if (!engine::ParseFrameSize(options.size, config.width, config.height)) {
        std::fprintf(stderr, "skyhop: --size wants WxH, such as 1280x720, not '%s'\n", options.size.c_str());
        return 2;
    }
    if (!options.safeArea.empty()) {
        config.safeArea = engine::ParseRect(options.safeArea);
        if (!config.safeArea) {
            std::fprintf(stderr, "skyhop: --safe-area wants x,y,w,h in pixels, not '%s'\n",
                         options.safeArea.c_str());
            return 2;
        }
    }
    config.display =
        options.headless ? engine::GameLoopConfig::Display::Headless : engine::GameLoopConfig::Display::Auto;
    config.nullDevice = options.nullDevice;
    if (options.fixedDt > 0) {
        config.clock = engine::GameLoopConfig::ClockMode::Fixed;
        config.fixedDeltaTime = options.fixedDt;
    } else if (options.realtime) {
        config.clock = engine::GameLoopConfig::ClockMode::Real;
    }

    // Ours before SDL starts: SDL then leaves SIGINT alone, and Ctrl+C ends every mode the same way.
    std::signal(SIGINT, OnPlayerSignal);
    std::signal(SIGTERM, OnPlayerSignal);
    engine::GameLoop loop(config);
    const char* why = "";
    if (loop.headless() && !options.headless && !options.nullDevice)
        why = DisplayPresent() ? " (the window could not be opened)" : " (no display found)";
    std::printf("skyhop: running in %s%s\n", loop.Describe().c_str(), why);
    std::fflush(stdout);

    if (!engine::SceneManager::LoadSceneNow(options.scene)) return 2;
    // A window stays until closed unless a frame count was asked for.
    const long frames = !loop.headless() && !options.framesGiven ? 0 : options.frames;
    const long ran = loop.Run(frames, &gStopPlayer);
    PrintRunSummary(ran);
    engine::SceneManager::UnloadActiveScene();
    return 0;
}

const bool registered = RegisterWindowedPlayer(RunPlayer);

}  // namespace
}  // namespace skyhop::cli
