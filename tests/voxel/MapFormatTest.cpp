/*
 * Pins down the level map as a value and as text: how blocks and starts compare, the exact JSON
 * written, what the reader takes or refuses, and which maps count as playable. The round trips
 * turn a MapFileObject into text with ToJson and read it back through VoxelUtils, so writer and
 * reader are checked against each other. Expected texts written by hand, or rebuilt from the
 * engine's own JSON form, keep the two from drifting together. The block catalogue's defaults,
 * lookup and reading are covered as well. The tests share no state.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "engine/data/Files.h"
#include "voxel/BlockInfo.h"
#include "voxel/MapFile.h"
#include "voxel/VoxelUtils.h"

using namespace Cubist;

namespace {

// Ids reach both ends of 16 bits and coordinates both ends of 32 bits, so a narrower or unsigned
// step on the way to text and back would change a value. The lowest int is spelled as a
// subtraction because 2147483648 alone does not fit an int.
MapFileObject SampleMap() {
    MapFileObject map;
    map.CommonBlocks = {{3, 0, 0, 0}, {4, -1, -17, 2147483647}, {7, -2147483647 - 1, 5, -16}};
    map.FinishBlocks = {{9, 10, 2, -3}};
    map.HurtBlocks = {{-32768, 1, 1, 1}, {32767, 0, 0, 0}};
    map.StartPositionInfo = {0.1f, -2.5f, 1e-7f, 359.99f};
    return map;
}

}  // namespace

// Equality looks at all four fields while the hash leaves one out, so blocks that differ only in z
// collide and must still compare unequal.
TEST(BlockEntity, EqualityAndHash) {
    BlockEntity a{5, 1, 2, 3}, b{5, 1, 2, 4}, c{5, 1, 2, 3};
    EXPECT_FALSE(a.Equals(b));
    EXPECT_EQ(a.GetHashCode(), b.GetHashCode());  // z takes no part in the hash
    EXPECT_TRUE(a.Equals(c));
    EXPECT_TRUE(a.Equals(&c));
    // The pointer form has to test for null before it reads through the pointer.
    EXPECT_FALSE(a.Equals(nullptr));
    // The hash is id + y + 2 * x, here 5 + 2 + 2 = 9.
    EXPECT_EQ(a.GetHashCode(), 5 + 2 + 2 * 1);
    EXPECT_EQ(BlockEntity{}.GetHashCode(), 0);
}

// The sum has to behave as 32-bit two's complement. Plain signed overflow is undefined in C++, so
// a hash computed directly in int could give anything here. The last case adds a negative id, y
// and doubled x: -32768 - 1 - 2 = -32771, with z = 99 ignored.
TEST(BlockEntity, HashWrapsAroundAndSignExtendsId) {
    struct Case {
        BlockEntity e;
        std::int32_t hash;
    } cases[] = {
        {{-1, 0, 0, 0}, -1},
        {{0, 2147483647, 0, 0}, -2},                                        // 2 * INT_MAX wraps
        {{1, 0, 2147483647, 0}, std::numeric_limits<std::int32_t>::min()},  // INT_MAX + 1 wraps
        {{-32768, -1, -1, 99}, -32768 - 1 - 2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.e.GetHashCode(), c.hash) << c.e.id << "," << c.e.x << "," << c.e.y;
}

// All four numbers must equal zero by value, the heading included. Negative zero counts as zero,
// NaN does not, and there is no tolerance: 1e-30 is already a set position.
TEST(StartPositionInfo, IsZeroPosition) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        StartPositionInfo s;
        bool zero;
    } cases[] = {
        {{0, 0, 0, 0}, true},    {{-0.0f, 0, -0.0f, -0.0f}, true}, {{0, 0, 0, 90}, false},
        {{nan, 0, 0, 0}, false}, {{0, 1e-30f, 0, 0}, false},
    };
    for (const Case& c : cases) EXPECT_EQ(c.s.IsZeroPosition(), c.zero);
}

// The text is spelled out by hand so that member order, the [] of an empty list, the .0 on whole
// floats and the missing final line feed are all fixed. Changing any of them changes every saved
// map.
TEST(MapFile, EmptyMapWritesEveryMemberInOrder) {
    MapFileObject map;
    const std::string expected =
        "{\n"
        "  \"CommonBlocks\": [],\n"
        "  \"FinishBlocks\": [],\n"
        "  \"HurtBlocks\": [],\n"
        "  \"StartPositionInfo\": {\n"
        "    \"posX\": 0.0,\n"
        "    \"posY\": 0.0,\n"
        "    \"posZ\": 0.0,\n"
        "    \"rotY\": 0.0\n"
        "  }\n"
        "}";
    EXPECT_EQ(map.ToJson(), expected);
    MapFileObject back = VoxelUtils::ReadMapFileObject(map.ToJson());
    EXPECT_TRUE(back.CommonBlocks.empty());
    EXPECT_TRUE(back.FinishBlocks.empty());
    EXPECT_TRUE(back.HurtBlocks.empty());
    EXPECT_TRUE(back.StartPositionInfo.IsZeroPosition());
}

TEST(MapFile, BlockObjectsAreIndentedTwoSpacesPerLevel) {
    MapFileObject map;
    map.CommonBlocks = {{1, -2, 3, -4}};
    map.StartPositionInfo.rotY = 90;
    const std::string text = map.ToJson();
    // The fragment runs through the comma after the closing bracket, so it also fixes how one list
    // is separated from the next member.
    EXPECT_NE(text.find("  \"CommonBlocks\": [\n"
                        "    {\n"
                        "      \"id\": 1,\n"
                        "      \"x\": -2,\n"
                        "      \"y\": 3,\n"
                        "      \"z\": -4\n"
                        "    }\n"
                        "  ],\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("\"rotY\": 90.0\n"), std::string::npos) << text;
    // Walks the text line by line and counts leading spaces. The last line has no line feed, so
    // the search gives npos and the position jumps to the end of the text to finish the loop.
    std::size_t lineStart = 0;
    while (lineStart < text.size()) {
        std::size_t spaces = text.find_first_not_of(' ', lineStart) - lineStart;
        EXPECT_EQ(spaces % 2, 0u) << "odd indentation at " << lineStart << " in\n" << text;
        std::size_t next = text.find('\n', lineStart);
        lineStart = next == std::string::npos ? text.size() : next + 1;
    }
}

TEST(MapFile, WriteThenReadIsBitForBit) {
    MapFileObject map = SampleMap();
    // Floats that a careless number format would lose: the sign of zero, the smallest and largest
    // magnitudes, and 0.3, which has no exact binary form. 16777217 is one above 2^24 and is
    // already rounded to 16777216 as a float.
    const float odd[] = {-0.0f,
                         std::numeric_limits<float>::denorm_min(),
                         std::numeric_limits<float>::max(),
                         0.3f,
                         16777217.0f,
                         -123.456f};
    for (float f : odd) {
        // Each value yields three more: its negation, its half and its neighbour towards 1. For
        // -0.0 the neighbour is the smallest denormal, and neighbours one bit apart show whether
        // enough digits are written.
        map.StartPositionInfo = {f, -f, f * 0.5f, std::nextafter(f, 1.0f)};
        const std::string text = map.ToJson();
        MapFileObject back = VoxelUtils::ReadMapFileObject(text);
        EXPECT_EQ(back.CommonBlocks, map.CommonBlocks);
        EXPECT_EQ(back.FinishBlocks, map.FinishBlocks);
        EXPECT_EQ(back.HurtBlocks, map.HurtBlocks);
        const StartPositionInfo& s = back.StartPositionInfo;
        const StartPositionInfo& t = map.StartPositionInfo;
        // Bits are compared because == would let -0.0 come back as 0.0 unnoticed.
        EXPECT_EQ(std::bit_cast<std::uint32_t>(s.posX), std::bit_cast<std::uint32_t>(t.posX)) << text;
        EXPECT_EQ(std::bit_cast<std::uint32_t>(s.posY), std::bit_cast<std::uint32_t>(t.posY)) << text;
        EXPECT_EQ(std::bit_cast<std::uint32_t>(s.posZ), std::bit_cast<std::uint32_t>(t.posZ)) << text;
        EXPECT_EQ(std::bit_cast<std::uint32_t>(s.rotY), std::bit_cast<std::uint32_t>(t.rotY)) << text;
        // Writing the map that was read must give the same text, so repeated saves do not change a
        // file.
        EXPECT_EQ(back.ToJson(), text);
    }
}

TEST(MapFile, ReaderAcceptsOtherOrderUnknownMembersAndAbsentLists) {
    // Members are matched by name, so z, y, x, id in that order still gives {7, 1, 2, 3}. Unknown
    // members are skipped at the top level and inside a block, nested values included.
    MapFileObject map = VoxelUtils::ReadMapFileObject(
        R"({"StartPositionInfo":{"rotY":90,"posX":1.5},"Extra":[1,{"a":null}],
            "HurtBlocks":[{"z":3,"y":2,"x":1,"id":7,"note":"x"}]})");
    EXPECT_TRUE(map.CommonBlocks.empty());
    EXPECT_TRUE(map.FinishBlocks.empty());
    ASSERT_EQ(map.HurtBlocks.size(), 1u);
    EXPECT_EQ(map.HurtBlocks[0], (BlockEntity{7, 1, 2, 3}));
    EXPECT_EQ(map.StartPositionInfo.posX, 1.5f);
    EXPECT_EQ(map.StartPositionInfo.rotY, 90.0f);
    EXPECT_FALSE(map.StartPositionInfo.IsZeroPosition());
}

TEST(MapFile, BadTextRaises) {
    // A list may be absent, but one that is present must be an array, so null and {} are refused.
    // Numbers must fit their field exactly: 40000 is over 32767, 2147483648 is one over the
    // largest int, and 1.5 is not rounded.
    const char* bad[] = {
        "",
        "{",
        "[]",
        R"({"CommonBlocks": {}})",
        R"({"CommonBlocks": [{"id": 40000, "x": 0, "y": 0, "z": 0}]})",  // id beyond 16 bits
        R"({"CommonBlocks": [{"id": 1, "x": 2147483648}]})",             // x beyond 32 bits
        R"({"CommonBlocks": [{"id": 1.5}]})",
        R"({"StartPositionInfo": {"posX": "1"}})",
        R"({"HurtBlocks": null})",
    };
    for (const char* text : bad) {
        EXPECT_THROW(VoxelUtils::ReadMapFileObject(text), engine::json::JsonError) << text;
    }
}

// One bound for every reader of maps: blocks within MapExtent of the origin on each axis, a finite start
// near the blocks. The plain parse still takes any 32-bit cell (the format allows it).
TEST(MapFile, PlayableMapsStayWithinTheExtent) {
    const int e = MapExtent;
    struct Case {
        const char* name;
        MapFileObject map;
        const char* problem;  // nullptr: playable
    };
    // The default start lies right beside the origin, so a case that puts a block there can fail
    // only through the part it changes.
    auto blocks = [](std::vector<BlockEntity> common, StartPositionInfo start = {0.5f, 2, 0.5f, 0}) {
        MapFileObject m;
        m.CommonBlocks = std::move(common);
        m.StartPositionInfo = start;
        return m;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // The bound is inclusive on both signs. The lowest int is listed because its negation
    // overflows, which would defeat a check by absolute value. An entry with id -1 is held to the
    // bound like any other, and so are the other layers. An empty map has no block to be near, yet
    // its start is still limited: 2 * 65536 on y is refused.
    const Case cases[] = {
        {"near the origin", blocks({{1, 0, 0, 0}}), nullptr},
        {"at the bound", blocks({{1, e, -e, e}, {1, 0, 0, 0}}), nullptr},
        {"empty map", MapFileObject{}, nullptr},
        {"one past it", blocks({{1, e + 1, 0, 0}}), "block (65537, 0, 0) lies beyond ±65536"},
        {"lowest int", blocks({{1, 0, std::numeric_limits<int>::min(), 0}}), "lies beyond"},
        {"removed far away", blocks({{1, 0, 0, 0}, {-1, 0, 0, 2147483647}}), "lies beyond"},
        {"finish far away",
         [&] {
             MapFileObject m = blocks({{1, 0, 0, 0}});
             m.FinishBlocks = {{2, -e - 5, 0, 0}};
             return m;
         }(),
         "lies beyond"},
        {"NaN start", blocks({{1, 0, 0, 0}}, {nan, 2, 0, 0}), "the start is not a finite position"},
        {"infinite heading", blocks({{1, 0, 0, 0}}, {0, 2, 0, inf}), "the start is not a finite position"},
        {"start far from every block", blocks({{1, 0, 0, 0}}, {0, 2, 3000, 0}), "far from every block"},
        {"start of an empty map beyond the bound",
         [&] {
             MapFileObject m;
             m.StartPositionInfo = {0, float(e) * 2, 0, 0};
             return m;
         }(),
         "far from every block"},
    };
    for (const Case& c : cases) {
        std::optional<std::string> problem = PlayableProblem(c.map);
        if (!c.problem) {
            // The streamed part is evaluated only when the check fails, so the empty optional is
            // not dereferenced for a playable map.
            EXPECT_FALSE(problem) << c.name << ": " << *problem;
            continue;
        }
        // ASSERT rather than EXPECT, since the next check dereferences the optional.
        ASSERT_TRUE(problem) << c.name;
        EXPECT_NE(problem->find(c.problem), std::string::npos) << c.name << ": " << *problem;
        // The readers the game and the tools use raise it.
        try {
            VoxelUtils::ReadPlayableMap(c.map.ToJson());
            // JSON has no number for NaN or infinity, so after the trip through text the reader
            // may not see the same start. For those cases a read without an error is accepted; for
            // the others it is a failure.
            if (std::isfinite(c.map.StartPositionInfo.posX) && std::isfinite(c.map.StartPositionInfo.rotY))
                ADD_FAILURE() << c.name << ": no error";
        } catch (const engine::json::JsonError& error) {
            EXPECT_NE(std::string(error.what()).find("not a playable map"), std::string::npos)
                << error.what();
        }
    }
    // The same block that makes a map unplayable still passes the plain reader, so the two limits
    // must stay apart.
    EXPECT_NO_THROW(VoxelUtils::ReadMapFileObject(blocks({{1, e + 1, 0, 0}}).ToJson()));
}

TEST(MapFile, ErrorNamesWhereTheTextWentWrong) {
    try {
        // The first entry is valid, so the path in the message must carry the index of the second,
        // counted from zero.
        VoxelUtils::ReadMapFileObject(R"({"CommonBlocks": [{"id": 1}, {"id": "stone"}]})");
        FAIL() << "no exception";
    } catch (const engine::json::JsonError& e) {
        EXPECT_NE(std::string(e.what()).find("CommonBlocks[1].id"), std::string::npos) << e.what();
    }
}

TEST(BlockInfo, ValidateClampsIdAndKeepsDefaults) {
    BlockInfo info;
    EXPECT_EQ(info.id, 0);
    EXPECT_EQ(info.blockName, "Block");
    EXPECT_FALSE(info.transparent);
    EXPECT_EQ(info.chunkType, ChunkType::Common);
    EXPECT_EQ(info.blockTexture.front, 0);
    // Negative ids are raised to 0, and the top of the 16-bit range stays as it is.
    for (auto [in, out] : {std::pair<int, int>{-5, 0}, {-1, 0}, {0, 0}, {32767, 32767}, {12, 12}}) {
        info.id = static_cast<std::int16_t>(in);
        info.OnValidate();
        EXPECT_EQ(info.id, out) << in;
    }
}

// Ids may repeat in a catalogue. Entries 0 and 2 both have id 3, and the lookup has to return "a",
// so the order of entries matters.
TEST(BlockDictionary, FirstEntryWithTheIdWins) {
    BlockDictionary dict;
    dict.blocksInfo.resize(3);
    dict.blocksInfo[0].id = 3, dict.blocksInfo[0].blockName = "a";
    dict.blocksInfo[1].id = 1, dict.blocksInfo[1].blockName = "b";
    dict.blocksInfo[2].id = 3, dict.blocksInfo[2].blockName = "c";
    ASSERT_NE(dict.Find(3), nullptr);
    EXPECT_EQ(dict.Find(3)->blockName, "a");
    EXPECT_EQ(dict.IndexOf(1), 1);
    EXPECT_EQ(dict.Find(2), nullptr);
    // -1 is the answer for an id that is not found, not a position to index with.
    EXPECT_EQ(dict.IndexOf(-1), -1);
}

// The chunk type is stored as a number, and 1 means Hurt although Finish is the second list in a
// map's text. The second entry gives only an id and keeps the default name.
TEST(BlockDictionary, ReadsFromJson) {
    auto dict = VoxelUtils::ReadJson<BlockDictionary>(
        R"({"blocksInfo":[{"id":2,"blockName":"Glass","transparent":true,"chunkType":1,
            "blockTexture":{"front":1,"left":2,"back":3,"right":4,"top":5,"bottom":6}},{"id":4}]})");
    ASSERT_EQ(dict.blocksInfo.size(), 2u);
    EXPECT_EQ(dict.blocksInfo[0].blockName, "Glass");
    EXPECT_TRUE(dict.blocksInfo[0].transparent);
    EXPECT_EQ(dict.blocksInfo[0].chunkType, ChunkType::Hurt);
    EXPECT_EQ(dict.blocksInfo[0].blockTexture.bottom, 6);
    EXPECT_EQ(dict.blocksInfo[1].blockName, "Block");
}

namespace {
// The file form as it was first defined: the engine's four-space pretty form with each run of four
// spaces, from the left, turned into two.
std::string HalvedEngineForm(const MapFileObject& map) {
    const std::string engineForm = engine::json::ToJson(map, true);
    std::string halved;
    for (std::size_t i = 0; i < engineForm.size();) {
        // Jumping four characters at a time keeps runs from overlapping: 12 spaces become 6.
        // Shorter runs, such as the single space after a colon, are copied as they are.
        if (engineForm.compare(i, 4, "    ") == 0) {
            halved += "  ";
            i += 4;
        } else {
            halved += engineForm[i++];
        }
    }
    return halved;
}
}  // namespace

TEST(MapFile, OnlyRunsOfFourSpacesAreHalved) {
    // A start at depth 1 sits under 4 spaces in the engine's form, a block field at depth 3 under 12.
    MapFileObject map;
    map.HurtBlocks = {{-7, 1, 2, 3}};
    EXPECT_EQ(map.ToJson(), HalvedEngineForm(map));
    // A block field keeps six of its twelve spaces.
    EXPECT_NE(map.ToJson().find("\n      \"id\": -7,\n"), std::string::npos);
}

TEST(MapFile, ShippedLevelIsWrittenByteForByteAsItsFile) {
    // Shipped levels were written in the halved engine form; every layer and a set start take part.
    const std::filesystem::path file = std::filesystem::path(SKYHOP_BUILD_DIR) / "assets/Levels/2018/2018_100.json";
    engine::Result<std::string> text = engine::Files::ReadText(file);
    // Without the level there is nothing to compare, so the test is skipped rather than failed.
    if (!text.ok()) GTEST_SKIP() << "this build ships no levels: " << text.error();
    MapFileObject map = VoxelUtils::ReadMapFileObject(text.value());
    // The added block and the negative zero put values into the comparison that the level need not
    // contain. The two ASSERTs below make sure that the other layers are not empty.
    map.HurtBlocks.push_back({-7, -1, 2, -300});
    map.StartPositionInfo.rotY = -0.0f;
    ASSERT_FALSE(map.CommonBlocks.empty());
    ASSERT_FALSE(map.FinishBlocks.empty());
    EXPECT_EQ(map.ToJson(), HalvedEngineForm(map));
    // Read afresh because the first copy has been changed. ToJson ends at the closing brace, so
    // the file's final line feed is added here.
    MapFileObject shipped = VoxelUtils::ReadMapFileObject(text.value());
    EXPECT_EQ(shipped.ToJson() + "\n", text.value());
}
