// The source tree keeps its layers: no folder includes one above it, no backend header leaks out of the
// platform. The rules themselves are in IncludeRules.h.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "testing/TempFolder.h"
#include "tests/layers/IncludeRules.h"

namespace {

// Runs the layer checks both on the real source tree, where nothing may be reported, and on small
// trees written to a temporary folder, where the exact findings are known in advance. The second
// kind gives meaning to the first: an empty result from the real tree would also come from a
// checker that finds nothing. Includes, top-level folders, CMake link lists and the architecture
// table are each covered in both ways. The fixture's files must be written before a check reads
// the folder. The small text helpers only serve the failure messages, putting each finding on its
// own line.
std::string Describe(const std::vector<layers::Violation>& violations) {
    std::ostringstream s;
    for (const layers::Violation& v : violations)
        s << "\n  " << v.file << ": " << v.include << "  (" << v.rule << ")";
    return s.str();
}

TEST(IncludeRules, TheSourceTreeIncludesOnlyDownward) {
    const std::filesystem::path root = SKYHOP_SOURCE_DIR;
    // Holds addresses of entries in the exception table; CheckTree fills it with those that an
    // include still relied on.
    std::set<const layers::KnownException*> used;
    const std::vector<layers::Violation> violations = layers::CheckTree(root, &used);
    EXPECT_TRUE(violations.empty()) << "includes against the layers (fix them, or place the folder in "
                                       "tests/layers/IncludeRules.h):"
                                    << Describe(violations);
    // The streamed message is evaluated only when the expectation fails, so front() is not reached
    // on an empty list.
    EXPECT_TRUE(layers::UnknownFolders(root).empty())
        << "a source folder the layer list does not place: " << layers::UnknownFolders(root).front();
    // Bound by reference because the lookup compares addresses: a copy of the entry would never be
    // found in the set. A stale exception prints a note and does not fail the test.
    for (const layers::KnownException& e : layers::KnownExceptions)
        if (!used.count(&e))
            std::cout << "[ note ] the known exception " << e.file << " -> " << e.includes
                      << " is no longer needed: delete it from tests/layers/IncludeRules.h\n";
}

// A small tree with one include of each kind, so the check is seen to catch what it must.
class IncludeRulesTree : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture for each test, so files written by one test are not seen by
    // another.
    engine::TempFolder dir;

    // Paths are relative to the temporary folder and missing parents are created. The stream is a
    // temporary, closed at the end of its statement, so the text is flushed before a check opens
    // the file.
    void Write(const std::string& path, const std::string& text) {
        std::filesystem::create_directories((dir.path() / path).parent_path());
        std::ofstream(dir.path() / path) << text;
    }
};

TEST_F(IncludeRulesTree, UpwardAndBackendIncludesAreCaughtAndDownwardOnesPass) {
    Write("engine/core/Clock.h", "#pragma once\n#include <vector>\n#include \"engine/core/Log.h\"\n");
    Write("engine/core/Scene.cpp", "#include \"engine/ui/Canvas.h\"\n");         // core is the ground
    Write("engine/ui/Canvas.cpp", "#include \"engine/platform/GameLoop.h\"\n");  // ui is below platform
    // The odd spacing is deliberate input: the include must still be recognised, and the violation
    // quotes the line with its leading spaces.
    Write("engine/input/Keys.cpp", "  #  include <SDL.h>\n");                    // a backend outside it
    Write("engine/input/sdl/Keys.cpp", "#include <SDL.h>\n#include \"engine/input/Input.h\"\n");
    Write("engine/platform/Loop.cpp", "#include <SDL2/SDL.h>\n#include \"engine/ui/Canvas.h\"\n");
    // One violation is expected here, not two: "Local.h" names no folder, so no layer rule applies
    // to it.
    Write("game/Menu.cpp", "#include \"scenes/MainScene.h\"\n#include \"Local.h\"\n");  // game under scenes
    Write("scenes/MainScene.cpp", "#include \"game/Menu.h\"\n#include \"engine/kit/KitInput.h\"\n");
    Write("voxel/Chunk.cpp", "#include \"game/Level.h\"\n");  // voxel under game
    Write("app/main.cpp", "#include \"scenes/MainScene.h\"\n#include \"engine/platform/GameLoop.h\"\n");
    Write("ui/Alert.cpp", "#include \"engine/platform/GameLoop.h\"\n");           // only the app drives it
    Write("engine/audio/Mixer.cpp", "#include <SDL_mixer.h>\n");                  // a known exception
    Write("engine/net/Fetch.cpp", "#include <emscripten/fetch.h>\n");            // the page's, outside web/
    Write("engine/net/web/Fetch.cpp", "#include <emscripten/fetch.h>\n");

    // Listed in order of file name to match the sort below. Each offending file appears once, so
    // sorting by file alone gives a fixed order.
    const std::vector<layers::Violation> expected = {
        {"engine/core/Scene.cpp", "#include \"engine/ui/Canvas.h\"", "engine/core may not include engine/ui"},
        {"engine/input/Keys.cpp", "  #  include <SDL.h>", "only the platform backends include SDL.h"},
        {"engine/net/Fetch.cpp", "#include <emscripten/fetch.h>",
         "only the platform backends include emscripten/fetch.h"},
        {"engine/ui/Canvas.cpp", "#include \"engine/platform/GameLoop.h\"",
         "engine/ui may not include engine/platform"},
        {"game/Menu.cpp", "#include \"scenes/MainScene.h\"", "game may not include scenes"},
        {"ui/Alert.cpp", "#include \"engine/platform/GameLoop.h\"", "ui may not include engine/platform"},
        {"voxel/Chunk.cpp", "#include \"game/Level.h\"", "voxel may not include game"},
    };
    std::vector<layers::Violation> found = layers::CheckTree(dir.path());
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.file < b.file; });
    EXPECT_EQ(found, expected) << "found:" << Describe(found);
}

TEST_F(IncludeRulesTree, AFolderTheRulesDoNotPlaceIsReported) {
    Write("game/Menu.cpp", "");
    Write("extras/Levels.cpp", "");
    // Only "extras" may come back: "game" is placed by the rules and "assets" is passed over even
    // though it holds a header.
    Write("assets/Notes.h", "");  // shipped resources are not source
    EXPECT_EQ(layers::UnknownFolders(dir.path()), std::vector<std::string>{"extras"});
}

std::string Lines(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& line : lines) out += "\n  " + line;
    return out;
}

// The link lists and docs/ARCHITECTURE.md's table say what IncludeRules.h says, so the three cannot drift.
TEST(IncludeRules, TheLinkListsAndTheArchitectureTableMatchTheRules) {
    const std::filesystem::path root = SKYHOP_SOURCE_DIR;
    const auto links = layers::LinkLists(root);
    // Every folder library but the two programs' folders has its list.
    for (const auto& [folder, _] : layers::MayInclude)
        if (folder.find('/') == std::string::npos && folder != "app" && folder != "tools")
            EXPECT_TRUE(links.count(folder)) << "no link list found for " << folder;
    // With false, folders that have no list are not reported; the loop above has already asked for
    // the lists that must exist. The table below passes true, so a missing row there is drift too.
    const auto linkDrift = layers::Drift(links, false, "the CMake link list");
    EXPECT_TRUE(linkDrift.empty()) << Lines(linkDrift);
    const auto tableDrift = layers::Drift(layers::TableRows(root / "docs/ARCHITECTURE.md"), true, "the table");
    EXPECT_TRUE(tableDrift.empty()) << Lines(tableDrift);
}

TEST_F(IncludeRulesTree, ALinkListOrTableRowThatDriftedIsReported) {
    Write("builder/CMakeLists.txt", "skyhop_folder_library(builder engine voxel ui game\n  Threads::Threads)\n");
    // Only the layers should remain in the server's set: skyhop_options and OpenSSL::Crypto are
    // dropped, and the second call, for the target skyhop-server, adds nothing to it.
    Write("server/CMakeLists.txt",
          "target_link_libraries(server PUBLIC skyhop_options content leveltools voxel engine "
          "OpenSSL::Crypto)\n"
          "target_link_libraries(skyhop-server PRIVATE server)\n");
    // The rows cover the wordings the parser must read: short names under engine ("core" becomes
    // "engine/core"), "nothing else" as an empty set, "every engine module" as "engine", and a
    // remark in brackets that is not a layer.
    Write("ARCH.md",
          "| Module | Owns | May include |\n|---|---|---|\n"
          "| `engine/render` | textures | core, data |\n"
          "| `engine/core` | objects | nothing else |\n"
          "| `engine/platform` | loop | every engine module |\n"
          "| `game` | menus | services, ui, voxel, engine |\n"
          "| `app` | main | scenes, builder, packs, game, services, content, ui, leveltools, voxel, testing, "
          "engine, platform (not server) |\n");
    const auto links = layers::LinkLists(dir.path());
    EXPECT_EQ(links.at("server"), (layers::LayerSet{"content", "leveltools", "voxel", "engine"}));
    const auto linkDrift = layers::Drift(links, false, "links");
    // ASSERT rather than EXPECT, since the next line indexes the first element and must not run on
    // an empty list.
    ASSERT_EQ(linkDrift.size(), 1u) << Lines(linkDrift);
    EXPECT_NE(linkDrift[0].find("builder has {engine, game, ui, voxel}"), std::string::npos) << linkDrift[0];

    const auto rows = layers::TableRows(dir.path() / "ARCH.md");
    EXPECT_EQ(rows.at("engine/render"), (layers::LayerSet{"engine/core", "engine/data"}));
    EXPECT_EQ(rows.at("engine/core"), layers::LayerSet{});
    EXPECT_EQ(rows.at("engine/platform"), layers::LayerSet{"engine"});
    EXPECT_EQ(rows.at("app"), layers::Expected("app"));
    // Of the five rows only the one for game differs from the rules, and absent modules are
    // ignored here, hence exactly one finding.
    const auto tableDrift = layers::Drift(rows, false, "table");
    ASSERT_EQ(tableDrift.size(), 1u) << Lines(tableDrift);
    EXPECT_NE(tableDrift[0].find("table: game has {engine, services, ui, voxel}"), std::string::npos) << tableDrift[0];
    // A module without a row counts when every module must be there.
    EXPECT_GT(layers::Drift(rows, true, "table").size(), 1u);
}

}  // namespace
