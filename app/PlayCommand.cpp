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
#include "services/ads/AdsController.h"
#include "services/video/RewardedVideo.h"
#include "tools/levels/RouteScript.h"
#include "voxel/Chunk.h"

namespace skyhop::cli {

namespace {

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

int Fail(const std::string& message) {
    std::fprintf(stderr, "skyhop play: %s\n", message.c_str());
    return 2;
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
    engine::Result<Skyhop::Levels::RouteScript> script = LoadRouteScript(args.input);
    if (!script.ok()) return Fail(script.error());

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

    SceneRun run;
    run.config = config;
    run.summary = args.summary;
    run.seconds = args.seconds;
    run.levelId = level->id();
    run.describe = level->id();
    run.load = [level] {
        Skyhop::Level::LevelController::CurrentLevelInfo = level;
        return engine::SceneManager::LoadSceneNow(Skyhop::SceneUtils::LevelScene);
    };
    const int code = RunSceneInLoop(run, std::move(script).value(), scripted, record);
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
