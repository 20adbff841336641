/*
 * Builds pack archives in memory and checks what the reader makes of them. One test writes a pack
 * of three levels, looks at the raw zip entries and then reads the pack back field by field. The
 * other feeds the reader bodies it must refuse and checks the reason it gives. The small builders
 * nest: a map's entry name goes into a level, levels go into a manifest, and the manifest and maps
 * go into a zip.
 */
#include <gtest/gtest.h>

#include "content/PackArchive.h"

namespace contenttest {
namespace {

using Skyhop::Content::ReadPackArchive;
using Skyhop::Content::WriteZip;
using Skyhop::Content::ZipEntry;

// A level map the game's parser takes: a floor, a finish block and a start.
std::string SampleMap(int variant = 0) {
    // The second floor block lies at z = 1 + variant, so variants 1 to 3 put it at 2, 3 and 4. The
    // texts then differ, and a map handed back with the wrong level would be noticed.
    return R"({"CommonBlocks":[{"id":1,"x":0,"y":0,"z":0},{"id":1,"x":0,"y":0,"z":)" +
           std::to_string(1 + variant) +
           R"(}],"FinishBlocks":[{"id":7,"x":0,"y":1,"z":4}],"HurtBlocks":[],)"
           R"("StartPositionInfo":{"posX":0.5,"posY":2,"posZ":0.5,"rotY":90}})";
}

// `levels` is pasted in as raw JSON: level objects joined by commas, or nothing for an empty list.
// Nothing is escaped, so the arguments must hold no quotes or backslashes.
std::string Manifest(const std::string& levels, const std::string& packId = "meadow") {
    return R"({"Format":1,"PackId":")" + packId + R"(","Levels":[)" + levels + "]}";
}
// `map` is the name of a zip entry, not the map's text. The number is 1 for each level built here.
std::string Level(const std::string& id, const std::string& map, const std::string& next = "") {
    return R"({"id":")" + id + R"(","number":1,"nextLevel":")" + next +
           R"(","levelName":"L","creatorName":"C","map":")" + map + R"("})";
}
// A helper that returns a value can't use ASSERT, so a failed write is reported and an empty body
// returned.
std::string Zip(const std::vector<ZipEntry>& entries) {
    auto zip = WriteZip(entries);
    EXPECT_TRUE(zip) << zip.error();
    return zip ? zip.value() : std::string();
}

TEST(PackArchive, WhatIsWrittenReadsBack) {
    Skyhop::Content::PackContent pack;
    pack.packId = "meadow";
    for (int i = 1; i <= 3; ++i) {
        Skyhop::Content::PackLevel level;
        level.info.id = "meadow_" + std::to_string(i);
        level.info.number = i;
        // The levels form a chain: meadow_1 leads to meadow_2, that to meadow_3, and the last has
        // an empty nextLevel.
        level.info.nextLevel = i < 3 ? "meadow_" + std::to_string(i + 1) : "";
        level.info.levelName = "Level \xe2\x98\x81 " + std::to_string(i);
        level.info.creatorName = "Ann";
        level.mapText = SampleMap(i);
        pack.levels.push_back(level);
    }
    // A picture travels with its level; one that is no PNG or JPEG is left out on reading.
    const std::string png = std::string("\x89PNG\r\n\x1a\n", 8) + "rest of the picture";
    // Only the leading signature is genuine and the rest is filler, so the picture is kept for how
    // it begins, not because it can be decoded.
    pack.levels[0].picture = png;
    pack.levels[1].picture = "GIF89a";
    auto zip = Skyhop::Content::WritePackArchive(pack);
    ASSERT_TRUE(zip) << zip.error();
    auto entries = Skyhop::Content::ReadZip(zip.value());
    ASSERT_TRUE(entries);
    EXPECT_EQ(entries.value()[0].name, "manifest.json");
    // The manifest, three maps and two pictures make six, so the GIF does get written and is
    // dropped only on reading.
    ASSERT_EQ(entries.value().size(), 6u);
    EXPECT_EQ(entries.value()[2].name, "pictures/0001.png");
    EXPECT_EQ(entries.value()[5].name, "maps/0003.json");
    auto back = ReadPackArchive(zip.value());
    ASSERT_TRUE(back) << back.error();
    ASSERT_EQ(back.value().levels.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(back.value().levels[i].mapText, pack.levels[i].mapText);
        EXPECT_EQ(back.value().levels[i].info.levelName, pack.levels[i].info.levelName);
        EXPECT_EQ(back.value().levels[i].info.nextLevel, pack.levels[i].info.nextLevel);
        EXPECT_EQ(back.value().levels[i].info.number, pack.levels[i].info.number);
    }
    EXPECT_EQ(back.value().packId, "meadow");
    EXPECT_EQ(back.value().levels[0].picture, png);
    EXPECT_EQ(back.value().levels[1].picture, std::nullopt);
    EXPECT_EQ(back.value().levels[2].picture, std::nullopt);
}

TEST(PackArchive, HostileArchivesAreRefused) {
    const std::string map = SampleMap();
    std::string manyLevels;
    // The manifest's text is filled in below, once the level list is built. All levels share one
    // map entry, which keeps the archive small.
    std::vector<ZipEntry> many = {{"manifest.json", ""}, {"maps/a.json", map}};
    // Ids run from l0 to l1000, one level over the limit and without repeats, so the refusal can't
    // be the one for a level listed twice.
    for (int i = 0; i < 1001; ++i)
        manyLevels += (i ? "," : "") + Level("l" + std::to_string(i), "maps/a.json");
    many[0].data = Manifest(manyLevels);
    // `errorHas` is a fragment of the expected message, so an archive refused for some other
    // reason still fails its case.
    struct Case {
        const char* what;
        std::string body;
        const char* errorHas;
    };
    // Cases aimed at one entry keep the rest well formed. The bad level ids, for instance, come
    // with a map that exists, and the 65 MiB pad sits beside a valid, empty manifest.
    const Case cases[] = {
        {"empty body", "", "not a zip"},
        {"not a zip", "PK\x03\x04 but nothing else that a zip needs", "not a zip"},
        {"no manifest", Zip({{"maps/0001.json", map}}), "no manifest"},
        {"manifest not JSON", Zip({{"manifest.json", "{nope"}}), "malformed"},
        {"manifest of the wrong shape", Zip({{"manifest.json", R"({"Levels":7})"}}), "malformed"},
        {"unknown format", Zip({{"manifest.json", R"({"Format":2,"PackId":"p","Levels":[]})"}}), "Format"},
        {"path as pack id", Zip({{"manifest.json", Manifest("", "../p")}}), "PackId"},
        {"path as level id",
         Zip({{"manifest.json", Manifest(Level("../x", "maps/a.json"))}, {"maps/a.json", map}}), "level id"},
        {"path as next level",
         Zip({{"manifest.json", Manifest(Level("a", "maps/a.json", "a/../b"))}, {"maps/a.json", map}}),
         "nextLevel"},
        {"level listed twice",
         Zip({{"manifest.json", Manifest(Level("a", "maps/a.json") + "," + Level("a", "maps/a.json"))},
              {"maps/a.json", map}}),
         "twice"},
        {"map entry missing",
         Zip({{"manifest.json", Manifest(Level("a", "maps/b.json"))}, {"maps/a.json", map}}), "missing"},
        {"map named by a path",
         Zip({{"manifest.json", Manifest(Level("a", "/etc/passwd"))}, {"maps/a.json", map}}), "missing"},
        {"map that is not a map",
         Zip({{"manifest.json", Manifest(Level("a", "maps/a.json"))}, {"maps/a.json", "[]"}}),
         "not a level map"},
        {"more than 1000 levels", Zip(many), "1000"},
        {"more than 64 MiB inside",
         Zip({{"manifest.json", Manifest("")}, {"pad.bin", std::string(65 * 1024 * 1024, '\0')}}),
         "uncompressed"},
    };
    // The ASSERT ends the test at an archive that is accepted, before an error is read from a
    // successful result.
    for (const Case& c : cases) {
        auto r = ReadPackArchive(c.body);
        ASSERT_FALSE(r) << c.what;
        EXPECT_NE(r.error().find(c.errorHas), std::string::npos) << c.what << ": " << r.error();
    }
}

}  // namespace
}  // namespace contenttest
