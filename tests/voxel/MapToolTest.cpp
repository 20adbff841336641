/*
 * Runs the map tool's summary, check and format on small levels and compares exit codes, printed
 * text and the files left on disk. One hand-written level serves several tests: its entries
 * overwrite and remove each other, so the results show whether the tool replays them in order as
 * the terrain does. Check and Format return 0 on success and write their report to one stream and
 * errors to another. Format is also tested for what it must leave alone, such as the source after
 * a failed write, links, devices and permissions.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/data/Files.h"
#include "tests/voxel/VoxelFixture.h"
#include "voxel/MapTool.h"
#include "voxel/VoxelUtils.h"

using namespace Cubist;
using namespace voxeltest;

namespace {

// Entries apply in order and the last one for a cell wins. In CommonBlocks, (-1, 0, 0) goes from 1
// to 9, (20, 3, 5) is set and then removed by id -1, and the removal at (100, 0, 0) finds nothing.
// Ids 9, 7 and 1 remain, plus 3 in HurtBlocks. The odd member order and the unknown Comment show
// that formatting does more than indent.
const char* kMap = R"({
  "HurtBlocks": [{"id": 3, "x": 5, "y": 5, "z": 5}],
  "CommonBlocks": [{"id": 1, "x": -1, "y": 0, "z": 0}, {"id": 2, "x": 20, "y": 3, "z": 5},
                   {"id": 9, "x": -1, "y": 0, "z": 0}, {"id": 7, "x": 0, "y": -17, "z": 1},
                   {"id": -1, "x": 20, "y": 3, "z": 5}, {"id": 1, "x": -2, "y": 0, "z": 0},
                   {"id": -1, "x": 100, "y": 0, "z": 0}],
  "StartPositionInfo": {"posX": 1.5, "posY": 2, "posZ": 0.1, "rotY": 90},
  "Comment": "made by hand"
})";

struct MapFiles : VoxelScene {
    std::filesystem::path dir = h.dataDir();
    // Binary mode keeps the bytes as given, since tests compare whole files. The stream is a
    // temporary that closes at the end of its statement, so the file is complete before its path
    // is returned.
    std::filesystem::path Write(const std::string& name, const std::string& text) {
        std::ofstream(dir / name, std::ios::binary) << text;
        return dir / name;
    }
    static std::string Read(const std::filesystem::path& p) { return engine::Files::ReadText(p).value(); }
};

MapTool::Catalogue CatalogueOf(std::initializer_list<std::int16_t> ids) {
    MapTool::Catalogue c;
    // The dictionary exists even for an empty list: CatalogueOf({}) is a catalogue without blocks,
    // which differs from having no catalogue at all.
    c.dictionary.emplace();
    for (std::int16_t id : ids) {
        BlockInfo info;
        info.id = id;
        c.dictionary->blocksInfo.push_back(info);
    }
    return c;
}

}  // namespace

// Layers are indexed 0 Common, 1 Finish, 2 Hurt. With 16-cell chunks, x = -1 and x = -2 share the
// chunk from -16 to -1, y = -17 falls into the one from -32 to -17, and x = 20 into the one from
// 16 to 31, which makes three.
TEST(MapTool, SummaryCountsWhatTheTerrainWouldHold) {
    const MapTool::MapSummary s = MapTool::Summarise(VoxelUtils::ReadMapFileObject(kMap));
    EXPECT_EQ(s.layers[0].entries, 7u);
    EXPECT_EQ(s.layers[0].blocks, 3u);  // (-1,0,0) replaced, (20,3,5) removed
    EXPECT_EQ(s.layers[0].chunks, 3u);  // (20,3,5)'s chunk stays, empty; (100,0,0) never made
    EXPECT_EQ(s.layers[1].blocks, 0u);
    EXPECT_EQ(s.layers[2].blocks, 1u);
    EXPECT_FALSE(s.empty);
    // Only blocks that remain count, so the removed one at x = 20 does not stretch the box.
    EXPECT_EQ(s.min, (engine::Vector3Int{-2, -17, 0}));
    EXPECT_EQ(s.max, (engine::Vector3Int{5, 5, 5}));
    // Sorted and without repeats; id 2 is missing because its only block was removed.
    EXPECT_EQ(s.ids, (std::vector<std::int16_t>{1, 3, 7, 9}));
}

// Canonical works from the map alone, so the terrain is used here as the reference. The texts are
// compared, which makes the order of blocks count: walking chunks or cells in another order would
// fail even with equal contents.
TEST_F(MapFiles, CanonicalFormIsWhatTheTerrainGivesBack) {
    const MapFileObject map = VoxelUtils::ReadMapFileObject(kMap);
    // Load the map the way the loaders do, then write it the way the builder does.
    for (const auto& e : map.CommonBlocks) terrain->SetBlock(e, ChunkType::Common);
    for (const auto& e : map.FinishBlocks) terrain->SetBlock(e, ChunkType::Finish);
    for (const auto& e : map.HurtBlocks) terrain->SetBlock(e, ChunkType::Hurt);
    MapFileObject fromTerrain;
    fromTerrain.StartPositionInfo = map.StartPositionInfo;
    for (const auto& [key, chunk] : terrain->chunks) {
        auto blocks = chunk->GetBlocks();
        // Bound by reference so that the insert below reaches the map's own list.
        auto& list = key.type == ChunkType::Common   ? fromTerrain.CommonBlocks
                     : key.type == ChunkType::Finish ? fromTerrain.FinishBlocks
                                                     : fromTerrain.HurtBlocks;
        list.insert(list.end(), blocks.begin(), blocks.end());
    }
    EXPECT_EQ(MapTool::Canonical(map).ToJson(), fromTerrain.ToJson());
}

TEST_F(MapFiles, CheckPrintsTheSummary) {
    const auto file = Write("level.json", kMap);
    std::ostringstream out, err;
    ASSERT_EQ(MapTool::Check(file, CatalogueOf({1, 2, 3}), out, err), 0);
    EXPECT_EQ(err.str(), "");
    const std::string text = out.str();
    // Sizes count both end cells: 5 - (-2) + 1 = 8, 5 + 17 + 1 = 23 and 5 - 0 + 1 = 6. The entry
    // count is printed only for the layer where it differs from the block count. Ids missing from
    // the catalogue are reported but do not make the check fail.
    for (const char* line :
         {"  CommonBlocks: 3 blocks (7 entries)\n", "  FinishBlocks: 0 blocks\n", "  HurtBlocks: 1 block\n",
          "  bounding box: (-2, -17, 0) to (5, 5, 5), 8 x 23 x 6 cells\n",
          "  start: (1.5, 2, 0.1), heading 90\n", "  chunks used: 4 (Common 3, Finish 0, Hurt 1) of 16^3\n",
          "  ids missing from the default block catalogue: 7, 9\n"})
        EXPECT_NE(text.find(line), std::string::npos) << "missing line: " << line << "in\n" << text;

    std::ostringstream out2, err2;
    MapTool::Catalogue none;
    // The reason is repeated in the report, and a missing catalogue still lets the check succeed.
    none.problem = "no catalogue at Blocks/DefaultBlocks";
    ASSERT_EQ(MapTool::Check(Write("empty.json", MapFileObject{}.ToJson()), none, out2, err2), 0);
    EXPECT_NE(out2.str().find("bounding box: none (no blocks)"), std::string::npos) << out2.str();
    EXPECT_NE(out2.str().find("heading 0 (zero: never set)"), std::string::npos) << out2.str();
    EXPECT_NE(out2.str().find("not checked, no catalogue at Blocks/DefaultBlocks"), std::string::npos);
}

TEST_F(MapFiles, BrokenInputGivesOneLineAndAFailingCode) {
    struct Case {
        std::string text;
        const char* reason;
    } cases[] = {
        {"{\"CommonBlocks\": [", "is not a level map"},
        {"{\"CommonBlocks\": [{\"id\": \"stone\"}]}", "CommonBlocks[0].id"},
        {"[1, 2]", "is not a level map"},
    };
    for (const Case& c : cases) {
        const auto file = Write("bad.json", c.text);
        // Both commands get the same input, so neither can grow its own error handling. Format
        // runs in place here, the mode that could damage the source.
        for (int formatting = 0; formatting < 2; ++formatting) {
            std::ostringstream out, err;
            const int code = formatting ? MapTool::Format(file, std::nullopt, out, err)
                                        : MapTool::Check(file, CatalogueOf({}), out, err);
            EXPECT_NE(code, 0) << c.text;
            EXPECT_EQ(out.str(), "") << c.text;
            const std::string e = err.str();
            EXPECT_NE(e.find(c.reason), std::string::npos) << e;
            // One line feed means one line, even when the JSON error has details of its own.
            EXPECT_EQ(std::count(e.begin(), e.end(), '\n'), 1) << e;
            EXPECT_EQ(Read(file), c.text) << "a broken map is never rewritten";
        }
    }
    std::ostringstream out, err;
    EXPECT_NE(MapTool::Check(dir / "missing.json", CatalogueOf({}), out, err), 0);
    EXPECT_NE(err.str().find("cannot read"), std::string::npos) << err.str();
}

TEST_F(MapFiles, FormatWritesTheGamesOwnFormWithOneLineFeed) {
    const auto file = Write("level.json", kMap);
    std::ostringstream out, err;
    // The second argument picks the destination: a path, "-" for standard output, or nothing for
    // the source itself.
    ASSERT_EQ(MapTool::Format(file, std::string((dir / "out.json").string()), out, err), 0) << err.str();
    EXPECT_EQ(Read(file), kMap) << "with -o the source stays";
    const std::string formatted = Read(dir / "out.json");
    EXPECT_EQ(formatted, MapTool::Canonical(VoxelUtils::ReadMapFileObject(kMap)).ToJson() + "\n");
    // Members the format does not know are lost on rewriting.
    EXPECT_EQ(formatted.find("Comment"), std::string::npos);
    // In place, and formatting the game's own form again changes nothing.
    ASSERT_EQ(MapTool::Format(file, std::nullopt, out, err), 0);
    EXPECT_EQ(Read(file), formatted);
    ASSERT_EQ(MapTool::Format(file, std::nullopt, out, err), 0);
    EXPECT_EQ(Read(file), formatted);
    // A fresh stream, so the comparison also shows that no message is mixed into the map when it
    // goes to standard output.
    std::ostringstream stdoutText;
    ASSERT_EQ(MapTool::Format(file, std::string("-"), stdoutText, err), 0);
    EXPECT_EQ(stdoutText.str(), formatted);
}

TEST_F(MapFiles, FormatReportsAFailedWriteAndKeepsTheFile) {
    const auto file = Write("level.json", kMap);
    // Arms a failure for the next write through engine::Files. The level above was written with a
    // plain stream, so the failure is left for Format, and the old contents must survive it.
    engine::Files::Testing::FailNextWriteAfter(10);
    std::ostringstream out, err;
    EXPECT_NE(MapTool::Format(file, std::nullopt, out, err), 0);
    EXPECT_NE(err.str().find("cannot write"), std::string::npos) << err.str();
    EXPECT_EQ(Read(file), kMap);
}

// Only regular files of a sane size are read: a device, a FIFO or a folder given as a map is one clear
// line, never an endless read (or a read that waits for a writer).
TEST_F(MapFiles, OnlyRegularFilesUpToTheLimitAreRead) {
    // Opening a FIFO for reading normally waits for a writer, so a tool that opened it before
    // checking its type would hang this test.
    ASSERT_EQ(::mkfifo((dir / "pipe.json").c_str(), 0600), 0);
    std::filesystem::create_directory(dir / "folder.json");
    {
        std::ofstream big(dir / "big.json", std::ios::binary);
        // Seeking to the limit and writing one byte gives a size of the limit plus one without
        // filling the disk. The enclosing braces close the stream, so the size is final before the
        // tool looks.
        big.seekp(std::streamoff(MapTool::MaxMapFileBytes));
        big << ' ';  // a sparse file just over the limit
    }
    struct Case {
        std::filesystem::path file;
        const char* reason;
    };
    const Case cases[] = {
        {"/dev/zero", "is not a regular file (a device)"},
        {dir / "pipe.json", "is not a regular file (a FIFO)"},
        {dir / "folder.json", "is not a regular file (a folder)"},
        {dir / "big.json", "is larger than the limit of 64 MiB"},
    };
    for (const Case& c : cases) {
        for (int formatting = 0; formatting < 2; ++formatting) {
            std::ostringstream out, err;
            const int code = formatting ? MapTool::Format(c.file, std::nullopt, out, err)
                                        : MapTool::Check(c.file, CatalogueOf({}), out, err);
            EXPECT_EQ(code, 1) << c.file;
            const std::string e = err.str();
            EXPECT_NE(e.find(c.reason), std::string::npos) << e;
            EXPECT_EQ(std::count(e.begin(), e.end(), '\n'), 1) << e;
        }
    }
}

// -o OUT replaces a regular file and keeps its permissions; anything else is refused or said plainly.
TEST_F(MapFiles, FormatReplacesOnlyRegularFilesAndKeepsTheirPermissions) {
    const auto file = Write("level.json", kMap);
    const std::string formatted = MapTool::Canonical(VoxelUtils::ReadMapFileObject(kMap)).ToJson() + "\n";

    const auto kept = Write("kept.json", "old");
    // A newly created file would get 0644 under the common umask 022, so 0640 shows whether the
    // old mode was carried over.
    std::filesystem::permissions(kept, std::filesystem::perms(0640));
    std::ostringstream out, err;
    ASSERT_EQ(MapTool::Format(file, kept.string(), out, err), 0) << err.str();
    EXPECT_EQ(Read(kept), formatted);
    EXPECT_EQ(std::filesystem::status(kept).permissions(), std::filesystem::perms(0640));

    // In place too.
    std::filesystem::permissions(file, std::filesystem::perms(0600));
    ASSERT_EQ(MapTool::Format(file, std::nullopt, out, err), 0) << err.str();
    EXPECT_EQ(std::filesystem::status(file).permissions(), std::filesystem::perms(0600));

    // A link: its target is replaced, the link stays, and the output says so.
    const auto target = Write("target.json", "old");
    // Replacing the link's own name would leave a regular file there and the target unchanged, so
    // both ends are checked.
    std::filesystem::create_symlink(target, dir / "link.json");
    std::ostringstream linkOut, linkErr;
    ASSERT_EQ(MapTool::Format(file, (dir / "link.json").string(), linkOut, linkErr), 0) << linkErr.str();
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "link.json"));
    EXPECT_EQ(Read(target), formatted);
    EXPECT_NE(linkOut.str().find("through the link " + (dir / "link.json").string()), std::string::npos)
        << linkOut.str();

    ASSERT_EQ(::mkfifo((dir / "out.pipe").c_str(), 0600), 0);
    std::filesystem::create_directory(dir / "out.folder");
    // Each of these exists but is not a regular file. Refusal must come before any write, since
    // opening the FIFO for writing could wait for a reader.
    for (const std::string& refused :
         {std::string("/dev/null"), (dir / "out.pipe").string(), (dir / "out.folder").string()}) {
        std::ostringstream o, e;
        EXPECT_EQ(MapTool::Format(file, refused, o, e), 1) << refused;
        EXPECT_NE(e.str().find("is not a regular file"), std::string::npos) << e.str();
        EXPECT_NE(e.str().find("nothing was written"), std::string::npos) << e.str();
    }
    // The device and the FIFO must still be what they were, which rules out a new file having been
    // moved over their names.
    EXPECT_TRUE(std::filesystem::is_character_file("/dev/null"));
    EXPECT_EQ(std::filesystem::status(dir / "out.pipe").type(), std::filesystem::file_type::fifo);
}
