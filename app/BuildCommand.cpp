// `skyhop build (--level N | --new) [--headless] [--input SCRIPT] [--summary OUT|-] ...`: one of the player's
// levels in the building scene, in a window or headless; with a script, a repeatable run on the fixed clock
// that reports the builder's states and modes and the files it wrote.
#include <cstdio>
#include <memory>

#include "app/Commands.h"
#include "app/MyLevelPick.h"
#include "app/RunFlags.h"
#include "builder/BuildLevelContoller.h"
#include "engine/core/Scene.h"

namespace Skyhop::Cli {

namespace {

struct BuildArgs {
    int level = 0;
    bool makeNew = false;
    RunFlags run;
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

    std::shared_ptr<Skyhop::BuildingGame::MyLevelInfo> info = level.value();
    return RunWithFlags(args.run, "build", info->LevelFileName, "my level " + std::to_string(info->LevelNumber),
                        [info] {
                            Skyhop::BuildingGame::BuildLevelContoller::CurrentLEvelInfo = info;
                            return engine::SceneManager::LoadSceneNow(
                                Skyhop::BuildingGame::BuildLevelContoller::SceneName);
                        });
}

const bool registered = RegisterCommand(
    "build", "Opens one of your levels in the level builder; with --input, a scripted run that reports it",
    [](CLI::App& sub) -> CommandRun {
        auto args = std::make_shared<BuildArgs>();
        sub.add_option("--level", args->level, "Your level numbered N (skyhop mylevels list)");
        sub.add_flag("--new", args->makeNew, "A new level made from the default one");
        AddRunFlags(sub, args->run);
        sub.fallthrough();
        return [args] { return RunBuild(*args); };
    });

}  // namespace
}  // namespace Skyhop::Cli
