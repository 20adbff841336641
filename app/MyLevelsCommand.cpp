// `skyhop mylevels list | export N FILE | import FILE`: the player's own levels as files to share.
#include <cstdio>
#include <memory>

#include "app/Commands.h"
#include "app/MyLevelPick.h"
#include "builder/BuildingLevelUtils.h"
#include "builder/MyLevelsUtils.h"
#include "engine/data/Files.h"
#include "voxel/MapFile.h"

namespace Skyhop::Cli {

namespace {

using Skyhop::BuildingGame::BuildingLevelUtils;
using Skyhop::BuildingGame::MyLevelsUtils;

// Returns the exit code along with printing, so callers can report and leave in one statement.
int Fail(const std::string& message) {
    std::fprintf(stderr, "skyhop mylevels: %s\n", message.c_str());
    return 1;
}

// An empty list is not a failure: it prints a hint and still returns 0.
int List() {
    auto levels = ListMyLevels();
    if (!levels.ok()) return Fail(levels.error());
    if (levels.value().empty()) std::printf("no levels yet (skyhop build --new makes one)\n");
    for (const auto& l : levels.value()) {
        auto map = MyLevelsUtils::MapFilePath(*l);
        engine::Result<std::string> text = Cubist::ReadMapText(map.value());
        // A map that doesn't parse keeps its row, with "no readable map" in place of the count, so
        // one bad file doesn't hide the other levels.
        auto parsed = engine::json::Read<Cubist::MapFileObject>(text.ok() ? text.value() : "");
        // Adds the three block lists: 170 common, 1 finish and 6 hurt blocks print as "177
        // blocks".
        const std::string blocks =
            parsed.ok() ? std::to_string(parsed.value().CommonBlocks.size() + parsed.value().FinishBlocks.size() +
                                         parsed.value().HurtBlocks.size()) +
                              " blocks"
                        : "no readable map";
        // Tabs part the columns, and the number comes first because it is what export takes.
        std::printf("%d\t%s\t%s\t%s\n", l->LevelNumber, l->LevelFileName.c_str(), blocks.c_str(),
                    l->Uploaded ? "uploaded" : "not uploaded");
    }
    return 0;
}

// Copies the stored text as it was read, without parsing it, so even a map that List calls
// unreadable can be exported if its text can be read.
int Export(int number, const std::string& file) {
    auto level = FindMyLevel(number);
    if (!level.ok()) return Fail(level.error());
    engine::Result<std::string> text = Cubist::ReadMapText(MyLevelsUtils::MapFilePath(*level.value()).value());
    if (!text.ok()) return Fail(text.error());
    if (!engine::Files::WriteFileAtomic(file, text.value())) return Fail("can't write " + file);
    std::printf("level %d written to %s\n", number, file.c_str());
    return 0;
}

// Checks come first and changes after: the file is read and parsed before NewMyLevel runs, so a
// bad file neither creates a level nor uses up a number.
int Import(const std::string& file) {
    engine::Result<std::string> text = Cubist::ReadMapText(file);
    if (!text.ok()) return Fail(text.error());
    auto map = engine::json::Read<Cubist::MapFileObject>(text.value());
    if (!map.ok()) return Fail(file + " is not a level map: " + map.error());
    auto level = NewMyLevel();
    if (!level.ok()) return Fail(level.error());
    auto path = MyLevelsUtils::MapFilePath(*level.value());
    std::string why;
    // The map is written from the parsed object, so the stored text may differ in form from the
    // imported file.
    if (!BuildingLevelUtils::WriteToFile(path.value(), map.value().ToJson(), &why)) {
        // Takes back the level just created, which would otherwise stay in the list without the
        // imported map.
        MyLevelsUtils::DeleteLevel(*level.value());
        return Fail(why);
    }
    std::printf("%s is now level %d\n", file.c_str(), level.value()->LevelNumber);
    return 0;
}

const bool registered = RegisterCommand("mylevels", "Your own levels: list them, export one, import a map file",
                                        [](CLI::App& sub) -> CommandRun {
                                            auto number = std::make_shared<int>(0);
                                            // Both export and import write to this one name; they
                                            // can share it because a run has just one of them.
                                            auto file = std::make_shared<std::string>();
                                            CLI::App* list = sub.add_subcommand("list", "Lists your levels");
                                            CLI::App* out = sub.add_subcommand("export", "Writes level N's map to FILE");
                                            out->add_option("N", *number, "The level's number")->required();
                                            out->add_option("FILE", *file, "The map file to write")->required();
                                            CLI::App* in = sub.add_subcommand("import", "Makes a map file a new level");
                                            in->add_option("FILE", *file, "A level map file")->required();
                                            // One subcommand must be given, so the 2 returned at
                                            // the end is only a fallback.
                                            sub.require_subcommand(1);
                                            sub.fallthrough();
                                            // Holds copies of the shared pointers, so the parsed
                                            // number and file name are still there when the
                                            // command runs.
                                            return [=]() -> int {
                                                if (list->parsed()) return List();
                                                if (out->parsed()) return Export(*number, *file);
                                                if (in->parsed()) return Import(*file);
                                                return 2;
                                            };
                                        });

}  // namespace
}  // namespace Skyhop::Cli
