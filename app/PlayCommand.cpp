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
#include "app/RunFlags.h"
#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/StaticReset.h"
#include "engine/data/Files.h"
#include "engine/input/Input.h"
#include "engine/platform/GameLoop.h"
#include "engine/platform/SceneScreenshot.h"
#include "game/LevelController.h"
#include "game/PlayableLevels.h"
#include "game/SceneUtils.h"
#include "leveltools/RouteScript.h"
#include "services/ads/AdsController.h"
#include "services/video/RewardedVideo.h"
#include "voxel/Chunk.h"

namespace Skyhop::Cli {

namespace {

struct PlayArgs {
    std::string level;
    std::string levelFile;
    RunFlags run;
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

    return RunWithFlags(args.run, "play", level->id(), level->id(), [level] {
        Skyhop::Level::LevelController::CurrentLevelInfo = level;
        return engine::SceneManager::LoadSceneNow(Skyhop::SceneUtils::LevelScene);
    });
}

const bool registered = RegisterCommand(
    "play", "Plays one level in the level scene; with --input, a scripted run that reports what happened",
    [](CLI::App& sub) -> CommandRun {
        auto args = std::make_shared<PlayArgs>();
        sub.add_option("--level", args->level,
                       "A shipped level id (2018_12), or \"demo\" for the built-in course");
        sub.add_option("--level-file", args->levelFile, "A level map file (it has no next level)");
        AddRunFlags(sub, args->run);
        // The command's folders (--data-dir, --cache-dir) may come after "play" too.
        sub.fallthrough();
        return [args] { return RunPlay(*args); };
    });

}  // namespace
}  // namespace Skyhop::Cli
