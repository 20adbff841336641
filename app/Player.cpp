// The player: `skyhop [--headless] --scene NAME`, in a window when a display exists, headless otherwise;
// with `--input SCRIPT`, a scripted run from that scene on the fixed clock that reports what happened.
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "app/Commands.h"
#include "app/PlayScript.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/StaticReset.h"
#include "engine/data/Files.h"
#include "engine/input/Input.h"
#include "engine/input/ScriptedInput.h"
#include "engine/platform/GameLoop.h"
#include "engine/platform/SceneScreenshot.h"
#include "leveltools/RouteScript.h"
#include "ui/SettingsUtils.h"
#include "voxel/Chunk.h"

namespace Skyhop::Cli {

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

int ScriptFail(const std::string& message) {
    std::fprintf(stderr, "skyhop: %s\n", message.c_str());
    return 2;
}

// Runs the scenes from the first one with the script as the only input, then writes the summary.
int RunScripted(const PlayerOptions& options, engine::GameLoopConfig config) {
    Skyhop::LevelTools::RouteScript script;
    if (!options.input.empty()) {
        engine::Result<std::string> text = engine::Files::ReadText(options.input);
        if (!text.ok()) return ScriptFail("can't read the script " + options.input + ": " + text.error());
        engine::Result<Skyhop::LevelTools::RouteScript> parsed =
            Skyhop::LevelTools::ParseRouteScript(text.value());
        if (!parsed.ok()) return ScriptFail(options.input + ": " + parsed.error());
        script = std::move(parsed).value();
    }
    config.clock = engine::GameLoopConfig::ClockMode::Fixed;
    if (options.fixedDt > 0) config.fixedDeltaTime = options.fixedDt;

    auto record = std::make_shared<Testing::CallRecord>();
    InstallScriptedServices(record);
    std::signal(SIGINT, OnPlayerSignal);
    std::signal(SIGTERM, OnPlayerSignal);
    int code = 0;
    {
        engine::GameLoop loop(config);
        // A summary on stdout must stay pure JSON.
        const bool quiet = options.summary == "-";
        if (!quiet) std::printf("skyhop: scripted run in %s\n", loop.Describe().c_str());
        std::fflush(stdout);
        engine::ScriptedInput scriptedInput;
        scriptedInput.SetScreenSize({float(loop.frameWidth()), float(loop.frameHeight())});
        engine::Input::SetBackend(&scriptedInput);
        {
            // Built before the first scene so the progress keys start-up writes are heard.
            PlayScriptRunner runner(
                loop.app(), loop.mode() == engine::GameLoopMode::NullDevice ? nullptr : &loop, &scriptedInput,
                std::move(script), options.seconds >= 0 ? options.seconds : 0, record,
                ScriptStart::FirstFrame);
            if (!engine::SceneManager::LoadSceneNow(options.scene)) {
                code = ScriptFail("the scene '" + options.scene + "' could not be loaded");
            } else {
                runner.Attach();
                long frames = 0;
                while (!gStopPlayer) {
                    const bool more = loop.Step();
                    ++frames;
                    if (!more || runner.done()) break;
                }
                const std::string summary = SummaryJson(*record, runner, "", frames);
                if (options.summary == "-") {
                    std::fwrite(summary.data(), 1, summary.size(), stdout);
                } else if (!options.summary.empty()) {
                    if (!engine::Files::WriteFileAtomic(options.summary, summary)) code = 1;
                } else {
                    PrintRunSummary(frames);
                }
                std::fflush(stdout);
                engine::SceneManager::UnloadActiveScene();
            }
        }
        if (engine::Input::backend() == &scriptedInput) engine::Input::SetBackend(nullptr);
    }
    Cubist::Chunk::SetBuildRunner(nullptr);
    // The services hold ad objects with pending timers: let them go while every static is still there.
    engine::StaticReset::ResetAll();
    return code;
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

    if (!options.input.empty() || !options.summary.empty()) return RunScripted(options, config);

    // Ours before SDL starts: SDL then leaves SIGINT alone, and Ctrl+C ends every mode the same way.
    std::signal(SIGINT, OnPlayerSignal);
    std::signal(SIGTERM, OnPlayerSignal);
    // A player's window keeps the terminal for errors; the log file has the rest. Headless runs report.
    const bool wantsWindow = !options.headless && !options.nullDevice && DisplayPresent();
    if (wantsWindow) engine::Log::SetStderrLevel(engine::LogLevel::Error);
    engine::GameLoop loop(config);
    const char* why = "";
    if (loop.headless() && !options.headless && !options.nullDevice)
        why = DisplayPresent() ? " (the window could not be opened)" : " (no display found)";
    const bool windowed = !loop.headless();
    if (!windowed) {
        engine::Log::SetStderrLevel(engine::LogLevel::Info);
        std::printf("skyhop: running in %s%s\n", loop.Describe().c_str(), why);
        std::fflush(stdout);
    }

    // The player's volume and window as they left them; F11 is remembered too.
    engine::AudioSystem::SetMasterVolume(Skyhop::SettingsUtils::GetMasterVolume());
    engine::Application::SetFullscreenChangedHook([](bool on) { Skyhop::SettingsUtils::SetFullscreen(on); });
    if (windowed && Skyhop::SettingsUtils::GetFullscreen()) engine::Application::SetFullscreen(true);

    if (!engine::SceneManager::LoadSceneNow(options.scene)) return 2;
    // A window stays until closed unless a frame count was asked for.
    const long frames = windowed && !options.framesGiven ? 0 : options.frames;
    const long ran = loop.Run(frames, &gStopPlayer);
    if (!windowed) PrintRunSummary(ran);
    engine::SceneManager::UnloadActiveScene();
    return 0;
}

const bool registered = RegisterWindowedPlayer(RunPlayer);

}  // namespace
}  // namespace Skyhop::Cli
