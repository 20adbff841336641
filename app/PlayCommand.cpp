// `skyhop play --level ID | --level-file FILE [--headless] [--input SCRIPT] [--summary OUT|-] ...`: one
// level in the level scene, in a window or headless; with a script, a repeatable run on the fixed clock
// that reports what the scene did.
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>

#include "app/Commands.h"
#include "app/PlayScript.h"
#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/Services.h"
#include "engine/data/Files.h"
#include "engine/input/Input.h"
#include "engine/platform/GameLoop.h"
#include "engine/platform/SceneScreenshot.h"
#include "game/LevelController.h"
#include "game/PlayableLevels.h"
#include "game/SceneUtils.h"
#include "levels/RouteScript.h"
#include "services/ads/AdsController.h"
#include "services/video/RewardedVideo.h"
#include "voxel/Chunk.h"

namespace skyhop::cli {

namespace {

std::atomic<bool> gStopPlay{false};

extern "C" void OnPlaySignal(int) {
    gStopPlay = true;
}

struct PlayArgs {
    std::string level;
    std::string levelFile;
    bool headless = false;
    bool nullDevice = false;
    std::string input;
    std::string summary;
    double seconds = -1;
    bool mobile = false;
    std::string size = "1280x720";
    double fixedDt = 0;
};

// Headless without a script or a length still ends by itself.
constexpr double DefaultHeadlessSeconds = 10;

int Fail(const std::string& message) {
    std::fprintf(stderr, "skyhop play: %s\n", message.c_str());
    return 2;
}

// Opens the platform, plays the level scene until the run is over and reports it; the exit code.
int PlayInLoop(const PlayArgs& args, const engine::GameLoopConfig& config,
               const std::shared_ptr<Skyhop::ILevelInfo>& level, Skyhop::Levels::RouteScript script,
               bool scripted, const std::shared_ptr<PlayRecord>& record) {
    engine::GameLoop loop(config);
    // A summary on stdout must stay pure JSON.
    const bool quiet = args.summary == "-";
    if (!quiet) std::printf("skyhop play: %s in %s\n", level->id().c_str(), loop.Describe().c_str());
    std::fflush(stdout);

    engine::ScriptedInput scriptedInput;
    if (scripted) {
        scriptedInput.SetScreenSize({float(loop.frameWidth()), float(loop.frameHeight())});
        engine::Input::SetBackend(&scriptedInput);
    }

    // What start-up does before any level is played: the banner loaded and hidden, the video started.
    Larkspur::Components::Ads::AdsController::Instance().LoadBanner();
    Larkspur::Components::Ads::AdsController::Instance().HideBanner();
    Skyhop::RewardedVideo::Instance().Init();

    Skyhop::Level::LevelController::CurrentLevelInfo = level;
    if (!engine::SceneManager::LoadSceneNow(Skyhop::SceneUtils::LevelScene))
        return Fail("the level scene is missing");

    const bool bounded = scripted || loop.headless() || args.seconds >= 0;
    const double extra = args.seconds >= 0 ? args.seconds : (scripted ? 0.0 : DefaultHeadlessSeconds);
    PlayScriptRunner runner(loop.app(), loop.mode() == engine::GameLoopMode::NullDevice ? nullptr : &loop,
                            scripted ? &scriptedInput : nullptr, std::move(script), extra, record);
    runner.Attach();
    long frames = 0;
    while (!gStopPlay) {
        const bool more = loop.Step();
        ++frames;
        if (!more || (bounded && runner.done())) break;
    }

    const std::string summary = SummaryJson(*record, runner, level->id(), frames);
    int code = 0;
    if (args.summary == "-") {
        std::fwrite(summary.data(), 1, summary.size(), stdout);
    } else if (!args.summary.empty()) {
        if (!engine::Files::WriteFileAtomic(args.summary, summary)) code = 1;
    } else if (!quiet) {
        std::printf("skyhop play: ran %ld frames; the level is in %s, the player at (%.2f, %.2f, %.2f)\n",
                    frames, runner.StateName().c_str(), runner.PlayerPosition().x, runner.PlayerPosition().y,
                    runner.PlayerPosition().z);
    }
    std::fflush(stdout);
    engine::SceneManager::UnloadActiveScene();
    if (engine::Input::backend() == &scriptedInput) engine::Input::SetBackend(nullptr);
    Cubist::Chunk::SetBuildRunner(nullptr);
    engine::Application::SetPlatformOverride(std::nullopt);
    return code;
}

int RunPlay(const PlayArgs& args) {
    // The level.
    if (args.level.empty() == args.levelFile.empty())
        return Fail("give one of --level ID or --level-file FILE");
    std::shared_ptr<Skyhop::ILevelInfo> level;
    if (!args.levelFile.empty()) {
        engine::Result<std::shared_ptr<Skyhop::ILevelInfo>> fromFile =
            Skyhop::PlayableLevels::FromFile(args.levelFile);
        if (!fromFile.ok()) return Fail(fromFile.error());
        level = std::move(fromFile).value();
    } else if (args.level == Skyhop::PlayableLevels::DemoId || args.level == "demo") {
        level = Skyhop::PlayableLevels::Demo();
    } else {
        level = Skyhop::PlayableLevels::ById(args.level);
        if (!level) return Fail("no shipped level '" + args.level + "' (or it has no map)");
    }

    // The script.
    const bool scripted = !args.input.empty() || !args.summary.empty();
    Skyhop::Levels::RouteScript script;
    if (!args.input.empty()) {
        engine::Result<std::string> text = engine::Files::ReadText(args.input);
        if (!text.ok()) return Fail("can't read the script " + args.input + ": " + text.error());
        engine::Result<Skyhop::Levels::RouteScript> parsed = Skyhop::Levels::ParseRouteScript(text.value());
        if (!parsed.ok()) return Fail(args.input + ": " + parsed.error());
        script = std::move(parsed).value();
    }

    engine::GameLoopConfig config;
    if (!engine::ParseFrameSize(args.size, config.width, config.height))
        return Fail("--size wants WxH, such as 1280x720, not '" + args.size + "'");
    config.display =
        args.headless ? engine::GameLoopConfig::Display::Headless : engine::GameLoopConfig::Display::Auto;
    config.nullDevice = args.nullDevice;
    if (args.fixedDt > 0) config.fixedDeltaTime = args.fixedDt;
    if (scripted || args.fixedDt > 0) config.clock = engine::GameLoopConfig::ClockMode::Fixed;

    auto record = std::make_shared<PlayRecord>();
    if (scripted) InstallScriptedServices(record);
    if (args.mobile) engine::Application::SetPlatformOverride(engine::RuntimePlatform::Android);

    std::signal(SIGINT, OnPlaySignal);
    std::signal(SIGTERM, OnPlaySignal);
    const int code = PlayInLoop(args, config, level, std::move(script), scripted, record);
    // The services hold ad objects with pending timers: let them go now, while every static they use is
    // still there, rather than in whatever order the process's exit picks.
    engine::Services::ResetAll();
    return code;
}

const bool registered = RegisterCommand(
    "play", "Plays one level in the level scene; with --input, a scripted run that reports what happened",
    [](CLI::App& sub) -> CommandRun {
        auto args = std::make_shared<PlayArgs>();
        sub.add_option("--level", args->level,
                       "A shipped level id (2018_12), or \"demo\" for the built-in course");
        sub.add_option("--level-file", args->levelFile, "A level map file (it has no next level)");
        sub.add_flag("--headless", args->headless, "Run without a window (offscreen GL)");
        sub.add_flag("--null-device", args->nullDevice, "Run without GL at all (no pixels, no screenshots)");
        sub.add_option("--input", args->input,
                       "A script of timed inputs (see the README), played on the fixed clock");
        sub.add_option("--summary", args->summary,
                       "Write the run's JSON summary to this file, or - for stdout");
        sub.add_option("--seconds", args->seconds, "Game seconds to run on after the script's end")
            ->check(CLI::NonNegativeNumber);
        sub.add_flag("--mobile", args->mobile, "Run as the phone build (analytics events are sent)");
        sub.add_option("--size", args->size, "Window or frame size, WxH")->capture_default_str();
        sub.add_option("--fixed-dt", args->fixedDt, "Seconds per frame on the fixed clock (default 1/60)")
            ->check(CLI::PositiveNumber);
        // The command's folders (--data-dir, --cache-dir) may come after "play" too.
        sub.fallthrough();
        return [args] { return RunPlay(*args); };
    });

}  // namespace
}  // namespace skyhop::cli
