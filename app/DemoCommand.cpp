// `skyhop demo [--level ID] [--screenshot FILE]`: the autopilot. Solves a level with the level solver and
// plays the route through the real level scene, in a window when there is a display, headless otherwise,
// then says what happened: the states the level went through and the time it took.
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "app/Commands.h"
#include "app/PlayScript.h"
#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/data/Files.h"
#include "engine/data/Json.h"
#include "engine/data/Prefs.h"
#include "engine/input/Input.h"
#include "engine/platform/GameLoop.h"
#include "engine/platform/SceneScreenshot.h"
#include "engine/render/Texture2D.h"
#include "game/LevelController.h"
#include "game/PlayableLevels.h"
#include "game/SceneUtils.h"
#include "leveltools/LevelWorld.h"
#include "leveltools/Solver.h"
#include "services/ads/AdPresenter.h"
#include "services/ads/AdsController.h"
#include "services/ads/HouseAdSdk.h"
#include "services/video/HouseRewardedVideoSdk.h"
#include "services/video/RewardedVideo.h"
#include "testing/RecordingAds.h"
#include "testing/RecordingAnalytics.h"
#include "testing/RecordingVideoSdk.h"
#include "testing/TempFolder.h"
#include "voxel/Chunk.h"

namespace Skyhop::Cli {

namespace {

std::atomic<bool> gStopDemo{false};

extern "C" void OnDemoSignal(int) {
    gStopDemo = true;
}

struct DemoArgs {
    std::string level = "2018_1";
    std::string screenshot;
    bool headless = false;
    bool nullDevice = false;
    std::string size = "1280x720";
};

// Game seconds the run goes on after the route's end: the finish must have been seen by then.
constexpr double SecondsAfterRoute = 2.0;
// Game seconds the finish panel stays up before the run ends (so a window shows it, and the picture).
constexpr double SecondsOnFinish = 1.0;

int Fail(const std::string& message) {
    std::fprintf(stderr, "skyhop demo: %s\n", message.c_str());
    return 2;
}

// The house ads and video, filled at once and closing by themselves, so the autopilot is never stuck
// behind an interstitial; shows are written to the record.
void InstallDemoServices(const std::shared_ptr<Testing::CallRecord>& record) {
    Skyhop::HouseAds::HouseAdConfig config = Skyhop::HouseAds::DesktopHouseAdConfig();
    config.random = [] { return 0.0; };
    config.openStorePage = [](const std::string&) {};
    Skyhop::HouseAds::AdPresenter::Set(std::make_shared<Skyhop::HouseAds::LogAdPresenter>());
    Larkspur::Components::Ads::AdSdk::Install(std::make_shared<Testing::RecordingAdSdk>(
        record, std::make_shared<Skyhop::HouseAds::HouseAdSdk>(config)));
    Skyhop::RewardedVideoSdk::Install(std::make_shared<Testing::RecordingVideoSdk>(
        record, std::make_shared<Skyhop::HouseAds::HouseRewardedVideoSdk>(config)));
    Skyhop::Analytics::Install(std::make_shared<Testing::RecordingAnalytics>(record));
    engine::Application::SetOpenUrlHook([](const std::string&) {});
    // Meshes built in the frame they are asked for: the run is the same every time.
    Cubist::Chunk::SetBuildRunner([](std::function<void()> job) { job(); });
}

// A preferences store in a fresh temporary folder while it lives; the player's store comes back after.
class ThrowAwayProgress {
public:
    ThrowAwayProgress() {
        if (mFolder)
            engine::PlayerPrefs::Open(mFolder.path().string());
        else
            engine::Log::Warning(
                "skyhop demo: no temporary folder for the run's progress; it goes to the player's");
    }
    ~ThrowAwayProgress() { engine::PlayerPrefs::Close(); }
    ThrowAwayProgress(const ThrowAwayProgress&) = delete;
    ThrowAwayProgress& operator=(const ThrowAwayProgress&) = delete;

private:
    engine::TempFolder mFolder{"skyhop-demo"};
};

bool WritePng(const std::shared_ptr<engine::Texture2D>& frame, const std::string& file) {
    if (!frame) return false;
    std::vector<std::uint8_t> png = frame->EncodeToPNG();
    return !png.empty() && engine::Files::WriteFileAtomic(file, std::span<const std::uint8_t>(png));
}

int RunDemo(const DemoArgs& args) {
    engine::Result<std::shared_ptr<Skyhop::ILevelInfo>> resolved =
        Skyhop::PlayableLevels::Resolve(args.level);
    if (!resolved.ok()) return Fail(resolved.error());
    std::shared_ptr<Skyhop::ILevelInfo> level = std::move(resolved).value();

    // The route, from the same map the level scene will load.
    std::optional<std::string> text = level->levelData();
    if (!text) return Fail("level " + level->id() + " has no map text");
    engine::json::Result<Cubist::MapFileObject> map = engine::json::Read<Cubist::MapFileObject>(*text);
    if (!map.ok()) return Fail("level " + level->id() + ": the map does not read: " + map.error());
    const auto solveStarted = std::chrono::steady_clock::now();
    Skyhop::LevelTools::LevelWorld world(map.value());
    Skyhop::LevelTools::SolveResult solution = Skyhop::LevelTools::Solve(world);
    const double solveSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - solveStarted).count();
    if (!solution.passable) {
        std::printf("skyhop demo: %s is not passable (%s); nothing to play\n", level->id().c_str(),
                    solution.reason.c_str());
        return 1;
    }

    engine::GameLoopConfig config;
    if (!engine::ParseFrameSize(args.size, config.width, config.height))
        return Fail("--size wants WxH, such as 1280x720, not '" + args.size + "'");
    config.display =
        args.headless ? engine::GameLoopConfig::Display::Headless : engine::GameLoopConfig::Display::Auto;
    config.nullDevice = args.nullDevice;
    // The route is timed in fixed steps: the fixed clock plays it exactly (a window still paces it).
    config.clock = engine::GameLoopConfig::ClockMode::Fixed;

    // The autopilot's passes are not the player's: it plays on a progress store of its own.
    ThrowAwayProgress progress;
    auto record = std::make_shared<Testing::CallRecord>();
    InstallDemoServices(record);
    std::signal(SIGINT, OnDemoSignal);
    std::signal(SIGTERM, OnDemoSignal);
    engine::GameLoop loop(config);
    std::printf("skyhop demo: %s in %s\n", level->id().c_str(), loop.Describe().c_str());
    std::printf("skyhop demo: the solver's route takes %.2f s with %d jumps (found in %.2f s)\n",
                solution.metrics.time, solution.metrics.jumps, solveSeconds);
    std::fflush(stdout);

    engine::ScriptedInput input;
    input.SetScreenSize({float(loop.frameWidth()), float(loop.frameHeight())});
    engine::Input::SetBackend(&input);
    StartServicesAsAtStartUp();

    int code = 0;
    Skyhop::Level::LevelController::CurrentLevelInfo = level;
    if (!engine::SceneManager::LoadSceneNow(Skyhop::SceneUtils::LevelScene)) {
        code = Fail("the level scene is missing");
    } else {
        const bool drawn = loop.mode() != engine::GameLoopMode::NullDevice;
        PlayScriptRunner runner(loop.app(), drawn ? &loop : nullptr, &input, solution.route,
                                SecondsAfterRoute, record);
        runner.Attach();
        long frames = 0;
        double finishedAt = -1;
        while (!gStopDemo && loop.Step()) {
            ++frames;
            if (finishedAt < 0 && runner.StateName() == "Finish") finishedAt = engine::Time::timeAsDouble();
            if (finishedAt >= 0 && engine::Time::timeAsDouble() - finishedAt >= SecondsOnFinish) break;
            if (runner.done()) break;
        }
        bool pictured = false;
        if (!args.screenshot.empty() && drawn) {
            // The next frame, as it is drawn, becomes the picture.
            loop.RequestScreenshot([&](std::shared_ptr<engine::Texture2D> frame) {
                pictured = WritePng(frame, args.screenshot);
            });
            loop.Step();
        }

        std::printf("skyhop demo: states entered:");
        for (const Testing::CallRecord::Entry& e : record->entries())
            if (e.kind == "state") std::printf(" %s (at %.2f s)", e.value.c_str(), e.time);
        std::printf("\n");
        for (const std::string& problem : runner.problems())
            std::printf("skyhop demo: problem: %s\n", problem.c_str());
        const std::string state = runner.StateName();
        if (finishedAt >= 0) {
            std::printf(
                "skyhop demo: reached Finish after %.2f s of play (%ld frames, %.2f s of game time)\n",
                finishedAt - runner.startTime(), frames, engine::Time::timeAsDouble());
        } else {
            const engine::Vector3 p = runner.PlayerPosition();
            std::printf(
                "skyhop demo: did not reach Finish: the level is in %s, the player at (%.2f, %.2f, %.2f)"
                " after %ld frames\n",
                state.c_str(), p.x, p.y, p.z, frames);
            code = 1;
        }
        if (!args.screenshot.empty()) {
            if (pictured)
                std::printf("skyhop demo: wrote %s\n", args.screenshot.c_str());
            else
                std::printf("skyhop demo: no picture written to %s%s\n", args.screenshot.c_str(),
                            drawn ? "" : " (nothing is drawn without GL)");
            if (!pictured && code == 0) code = 1;
        }
    }
    std::fflush(stdout);
    engine::SceneManager::UnloadActiveScene();
    engine::Input::SetBackend(nullptr);
    Cubist::Chunk::SetBuildRunner(nullptr);
    return code;
}

const bool registered = RegisterCommand(
    "demo", "Autopilot: plays a level along the solver's route in the level scene and says what happened",
    [](CLI::App& sub) -> CommandRun {
        auto args = std::make_shared<DemoArgs>();
        sub.add_option("--level", args->level, "A shipped level id, a map file or \"demo\"")
            ->capture_default_str();
        sub.add_option("--screenshot", args->screenshot, "Save the last frame (the finish panel) as PNG");
        sub.add_flag("--headless", args->headless, "Run offscreen even when there is a display");
        sub.add_flag("--null-device", args->nullDevice, "Run without GL at all (no pixels)");
        sub.add_option("--size", args->size, "Window or frame size, WxH")->capture_default_str();
        sub.fallthrough();
        return [args] { return RunDemo(*args); };
    });

}  // namespace
}  // namespace Skyhop::Cli
