// `skyhop helpslides --out DIR`: the builder help's pictures, photographed in the building scene itself
// (a build step runs it, as the level pictures are rendered): a small course is made in a throw-away data
// folder and each slide's moment is played as a scripted run that ends with a screenshot.
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "app/Commands.h"
#include "app/RunFlags.h"
#include "builder/BuildLevelContoller.h"
#include "builder/BuildingLevelUtils.h"
#include "builder/MyLevelsUtils.h"
#include "engine/core/Application.h"
#include "engine/core/Scene.h"
#include "engine/data/Files.h"
#include "testing/TempFolder.h"
#include "voxel/MapFile.h"

namespace Skyhop::Cli {

namespace {

namespace fs = std::filesystem;
using Cubist::BlockEntity;

// A floor with a step up, a lava strip across it and the finish beyond: every slide's subject in view.
Cubist::MapFileObject Showcase() {
    Cubist::MapFileObject map;
    for (int x = 0; x < 10; ++x)
        for (int z = 0; z < 14; ++z) {
            map.CommonBlocks.push_back({std::int16_t(z < 7 ? 0 : 2), x, 0, z});
            if (z >= 11) map.CommonBlocks.push_back({3, x, 1, z});
        }
    for (int x = 2; x < 8; ++x) map.HurtBlocks.push_back({18, x, 1, 8});
    map.FinishBlocks.push_back({21, 5, 2, 12});
    map.StartPositionInfo = {5.5f, 2, 2.5f, 0};
    return map;
}

struct Slide {
    const char* name;
    const char* script;  // the screenshot command is added at its end
};

// The slide texts: moving and flying, placing and removing, the start, trying the level out.
const Slide Slides[] = {
    {"BuilderHelp1", "at 0 look -15\nat 0.1 hold forward\nat 0.5 release forward\nat 0.5 hold up\nat 0.8 release up\n"
                     "at 0.9 look -25\n"},
    {"BuilderHelp2", "at 0 look -40\nat 0.1 press place\nat 0.3 press place\nat 0.5 press destroy\n"},
    {"BuilderHelp3", "at 0 yaw 180\nat 0.1 hold forward\nat 0.6 release forward\nat 0.6 hold up\nat 1.0 release up\n"
                     "at 1.0 yaw 0\nat 1.0 look -35\n"},
    {"BuilderHelp4", "at 0 click PauseButton\nat 0.2 click ToggleGameModeButton\nat 0.4 click ResumeButton\n"
                     "at 0.5 look -10\nat 0.5 hold forward\nat 1.3 release forward\n"},
};

// The phone's pictures show the touch controls; the desktop's ("BuilderHelpDesktopN") show the view the
// mouse and keys player has, without them.
int Photograph(const fs::path& out, const Slide& slide, bool mobile) {
    Skyhop::BuildingGame::MyLevelInfo info;
    info.LevelNumber = 1;
    info.LevelFileName = Skyhop::BuildingGame::MyLevelsUtils::NewLevelFileName();
    auto level = std::make_shared<Skyhop::BuildingGame::MyLevelInfo>(info);
    const fs::path map = Skyhop::BuildingGame::MyLevelsUtils::MapFilePath(info).value();
    if (!Skyhop::BuildingGame::BuildingLevelUtils::WriteToFile(map, Showcase().ToJson())) return 1;

    std::string name = slide.name;
    if (!mobile) name.insert(std::string("BuilderHelp").size(), "Desktop");
    const fs::path picture = out / (name + ".png");
    const fs::path scriptFile = engine::Files::CacheDir() / (name + ".script");
    const std::string text =
        std::string(slide.script) + "at 2.0 screenshot " + picture.string() + "\nat 2.1 end\n";
    if (!engine::Files::WriteFileAtomic(scriptFile, text)) return 1;
    RunFlags flags;
    flags.headless = true;
    flags.size = "640x360";
    flags.input = scriptFile.string();
    flags.summary = (engine::Files::CacheDir() / (name + ".summary.json")).string();
    flags.mobile = mobile;
    if (!mobile) engine::Application::SetPlatformOverride(std::nullopt);  // a phone run before set it
    const int code = RunWithFlags(flags, "helpslides", info.LevelFileName, name.c_str(), [level] {
        Skyhop::BuildingGame::BuildLevelContoller::CurrentLEvelInfo = level;
        return engine::SceneManager::LoadSceneNow(Skyhop::BuildingGame::BuildLevelContoller::SceneName);
    });
    if (code != 0 || !fs::exists(picture)) {
        std::fprintf(stderr, "skyhop helpslides: no picture for %s\n", name.c_str());
        return 1;
    }
    return 0;
}

int RunHelpSlides(const std::string& outDir) {
    const fs::path out = fs::absolute(outDir);
    if (!engine::Files::CreateDirectories(out)) return 1;
    const engine::TempFolder folder("skyhop-help");
    if (!folder) return 1;
    const fs::path data = engine::Files::DataDir(), cache = engine::Files::CacheDir();
    engine::Files::SetDataDir(folder / "data");
    engine::Files::SetCacheDir(folder / "cache");
    int code = 0;
    for (bool mobile : {true, false})
        for (const Slide& slide : Slides)
            if (Photograph(out, slide, mobile) != 0) code = 1;
    engine::Files::SetDataDir(data);
    engine::Files::SetCacheDir(cache);
    if (code == 0) std::printf("skyhop helpslides: %zu pictures in %s\n", 2 * std::size(Slides), out.c_str());
    return code;
}

const bool registered = RegisterCommand(
    "helpslides", "Photographs the level builder's help pictures in the building scene (a build step)",
    [](CLI::App& sub) -> CommandRun {
        auto out = std::make_shared<std::string>();
        sub.add_option("--out", *out, "Folder for the PNG pictures")->required();
        return [out] { return RunHelpSlides(*out); };
    });

}  // namespace
}  // namespace Skyhop::Cli
