// `skyhop screenshot --scene NAME --out FILE.png [--frames N] [--size WxH]`: a scene rendered offscreen.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>

#include "app/Commands.h"
#include "app/MyLevelPick.h"
#include "builder/BuildLevelContoller.h"
#include "builder/MyLevelsUtils.h"
#include "engine/core/StaticReset.h"
#include "engine/data/Files.h"
#include "engine/platform/SceneScreenshot.h"
#include "game/LevelController.h"
#include "game/PlayableLevels.h"
#include "game/SceneUtils.h"
#include "services/common/PlatformSettings.h"
#include "services/remoteconfig/RemoteConfigReport.h"
#include "testing/TempFolder.h"

namespace Skyhop::Cli {

namespace {

struct ScreenshotArgs {
    engine::SceneScreenshotOptions options;
    std::string size = "1280x720";
    std::string safeArea;
    std::string level;  // the level scene's level: an id, a map file or "demo"
    std::string remoteConfigUrl;
};

// Data and cache folders of one run, thrown away afterwards.
class ScratchFolders {
public:
    ScratchFolders() : mData(engine::Files::DataDir()), mCache(engine::Files::CacheDir()) {
        engine::Files::SetDataDir(mRoot / "data");
        engine::Files::SetCacheDir(mRoot / "cache");
    }
    ~ScratchFolders() {
        engine::Files::SetDataDir(mData);
        engine::Files::SetCacheDir(mCache);
    }
    ScratchFolders(const ScratchFolders&) = delete;
    ScratchFolders& operator=(const ScratchFolders&) = delete;

private:
    std::filesystem::path mData, mCache;
    engine::TempFolder mRoot{"skyhop-shot"};
};

int RunScreenshot(ScreenshotArgs& args) {
    if (!engine::ParseFrameSize(args.size, args.options.width, args.options.height)) {
        std::fprintf(stderr, "skyhop screenshot: --size wants WxH, such as 1280x720, not '%s'\n",
                     args.size.c_str());
        return 2;
    }
    if (!args.safeArea.empty()) {
        args.options.safeArea = engine::ParseRect(args.safeArea);
        if (!args.options.safeArea) {
            std::fprintf(stderr, "skyhop screenshot: --safe-area wants x,y,w,h in pixels, not '%s'\n",
                         args.safeArea.c_str());
            return 2;
        }
    }
    // The level scene plays the level asked for; without one, the first shipped level or the demo course.
    const bool builder = args.options.scene == Skyhop::BuildingGame::BuildLevelContoller::SceneName;
    if (!builder && (args.options.scene == Skyhop::SceneUtils::LevelScene || !args.level.empty())) {
        if (args.level.empty()) {
            Skyhop::Level::LevelController::CurrentLevelInfo = Skyhop::PlayableLevels::FirstOrDemo();
        } else {
            auto level = Skyhop::PlayableLevels::Resolve(args.level);
            if (!level.ok()) {
                std::fprintf(stderr, "skyhop screenshot: --level %s\n", level.error().c_str());
                return 2;
            }
            Skyhop::Level::LevelController::CurrentLevelInfo = std::move(level).value();
        }
    }
    // The building scene edits one of the player's levels: the one numbered --level; without one, a level
    // made of the first shipped course in a folder of its own, so the player's levels stay as they are.
    std::optional<ScratchFolders> scratch;
    if (builder) {
        if (args.level.empty()) scratch.emplace();
        auto level = args.level.empty() ? NewMyLevel() : FindMyLevel(std::atoi(args.level.c_str()));
        if (level.ok() && scratch) {
            std::optional<std::string> course = Skyhop::PlayableLevels::FirstOrDemo()->levelData();
            auto path = Skyhop::BuildingGame::MyLevelsUtils::MapFilePath(*level.value());
            if (course && path.ok()) engine::Files::WriteFileAtomic(path.value(), *course);
        }
        if (!level.ok()) {
            std::fprintf(stderr, "skyhop screenshot: %s\n", level.error().c_str());
            return 2;
        }
        Skyhop::BuildingGame::BuildLevelContoller::CurrentLEvelInfo = level.value();
    }
    // A screen that shows server content is photographed with the server's configuration in hand: the
    // game itself never waits for it.
    if (!args.remoteConfigUrl.empty() ||
        args.options.scene == Skyhop::SceneUtils::ExternalCommunityLevelsManagerScene) {
        const float seconds = Skyhop::PlatformSettings::Current().RemoteConfigTimeoutSeconds;
        const auto timeout =
            std::chrono::milliseconds(static_cast<long long>((seconds > 0 ? seconds : 10) * 1000));
        Skyhop::FetchRemoteConfigAndWait(args.remoteConfigUrl, timeout, std::cerr);
    }
    engine::SceneScreenshotResult result = engine::TakeSceneScreenshot(args.options);
    // Scenes with ads leave ad objects with pending timers in the services: let them go while the timers'
    // own statics are still there, not in whatever order the exit picks.
    engine::StaticReset::ResetAll();
    std::fprintf(result.exitCode == 0 ? stdout : stderr, "skyhop screenshot: %s\n", result.message.c_str());
    return result.exitCode;
}

const bool registered = RegisterCommand(
    "screenshot", "Renders a scene offscreen (no display needed) and saves the last frame as PNG",
    [](CLI::App& sub) -> CommandRun {
        auto args = std::make_shared<ScreenshotArgs>();
        sub.add_option("--scene", args->options.scene, "Scene to render")->required();
        sub.add_option("--out", args->options.outPath, "PNG file to write")->required();
        sub.add_option("--frames", args->options.frames, "Frames to run; the last is saved")
            ->check(CLI::PositiveNumber)
            ->capture_default_str();
        sub.add_option("--size", args->size, "Frame size, WxH")->capture_default_str();
        sub.add_option("--fixed-dt", args->options.fixedDeltaTime, "Seconds per frame (default: 1/60)")
            ->check(CLI::PositiveNumber);
        sub.add_option("--safe-area", args->safeArea, "Safe area x,y,w,h in pixels from the bottom-left");
        sub.add_option("--level", args->level,
                       "LevelScene's level: a shipped id, a map file or \"demo\" (default: 2018_1, else the demo); "
                       "BuildLevelScene's: your level's number (default: a new level)");
        sub.add_option(
            "--remote-config-url", args->remoteConfigUrl,
            "Fetch the remote configuration from here first and wait for it (default: the setting, "
            "for the downloadable packs screen)");
        return [args] { return RunScreenshot(*args); };
    });

}  // namespace
}  // namespace Skyhop::Cli
