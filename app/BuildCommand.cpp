// `skyhop build (--level N | --new) [--headless] [--input SCRIPT] [--summary OUT|-] ...`: one of the player's
// levels in the building scene, in a window or headless; with a script, a repeatable run on the fixed clock
// that reports the builder's states and modes and the files it wrote.
#include <cstdio>
#include <memory>

#include "app/Commands.h"
#include "app/MyLevelPick.h"
#include "app/PlayScript.h"
#include "builder/BuildLevelContoller.h"
#include "engine/core/Application.h"
#include "engine/core/Scene.h"
#include "engine/core/Services.h"
#include "engine/platform/SceneScreenshot.h"

namespace skyhop::cli {

namespace {

struct BuildArgs {
    int level = 0;
    bool makeNew = false;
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
    std::fprintf(stderr, "skyhop build: %s\n", message.c_str());
    return 2;
}

int RunBuild(const BuildArgs& args) {
    if ((args.level != 0) == args.makeNew) return Fail("give one of --level N or --new");
    engine::Result<std::shared_ptr<Skyhop::BuildingGame::MyLevelInfo>> level =
        args.makeNew ? NewMyLevel() : FindMyLevel(args.level);
    if (!level.ok()) return Fail(level.error());

    const bool scripted = !args.input.empty() || !args.summary.empty();
    engine::Result<Skyhop::Levels::RouteScript> script = LoadRouteScript(args.input);
    if (!script.ok()) return Fail(script.error());

    SceneRun run;
    if (!engine::ParseFrameSize(args.size, run.config.width, run.config.height))
        return Fail("--size wants WxH, such as 1280x720, not '" + args.size + "'");
    run.config.display =
        args.headless ? engine::GameLoopConfig::Display::Headless : engine::GameLoopConfig::Display::Auto;
    run.config.nullDevice = args.nullDevice;
    if (args.fixedDt > 0) run.config.fixedDeltaTime = args.fixedDt;
    if (scripted || args.fixedDt > 0) run.config.clock = engine::GameLoopConfig::ClockMode::Fixed;
    run.summary = args.summary;
    run.seconds = args.seconds;
    run.levelId = level.value()->LevelFileName;
    run.describe = "my level " + std::to_string(level.value()->LevelNumber);
    run.load = [info = level.value()] {
        Skyhop::BuildingGame::BuildLevelContoller::CurrentLEvelInfo = info;
        return engine::SceneManager::LoadSceneNow(Skyhop::BuildingGame::BuildLevelContoller::SceneName);
    };

    auto record = std::make_shared<PlayRecord>();
    if (scripted) InstallScriptedServices(record);
    if (args.mobile) engine::Application::SetPlatformOverride(engine::RuntimePlatform::Android);
    const int code = RunSceneInLoop(run, std::move(script).value(), scripted, record);
    engine::Services::ResetAll();
    return code;
}

const bool registered = RegisterCommand(
    "build", "Opens one of your levels in the level builder; with --input, a scripted run that reports it",
    [](CLI::App& sub) -> CommandRun {
        auto args = std::make_shared<BuildArgs>();
        sub.add_option("--level", args->level, "Your level numbered N (skyhop mylevels list)");
        sub.add_flag("--new", args->makeNew, "A new level made from the default one");
        sub.add_flag("--headless", args->headless, "Run without a window (offscreen GL)");
        sub.add_flag("--null-device", args->nullDevice, "Run without GL at all (no pixels, no previews)");
        sub.add_option("--input", args->input, "A script of timed inputs (see the README)");
        sub.add_option("--summary", args->summary, "Write the run's JSON summary to this file, or - for stdout");
        sub.add_option("--seconds", args->seconds, "Game seconds to run on after the script's end")
            ->check(CLI::NonNegativeNumber);
        sub.add_flag("--mobile", args->mobile, "Run as the phone build (no key hints)");
        sub.add_option("--size", args->size, "Window or frame size, WxH")->capture_default_str();
        sub.add_option("--fixed-dt", args->fixedDt, "Seconds per frame on the fixed clock (default 1/60)")
            ->check(CLI::PositiveNumber);
        sub.fallthrough();
        return [args] { return RunBuild(*args); };
    });

}  // namespace
}  // namespace skyhop::cli
