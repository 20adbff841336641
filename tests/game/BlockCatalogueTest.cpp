/*
 * Checks the shipped block data against the pictures and sounds that go with it, and the parser on
 * small texts written here. The fixture loads the default catalogue before each shipped test, and
 * the tests then walk its list of kinds: ids and layers, the atlas tiles the faces name, and the
 * icon cells, which are matched by position in the list. The last two tests need no shipped files:
 * one fixes the text of a list line, the other the error for each kind of broken catalogue.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

#include "engine/audio/AudioClip.h"
#include "engine/data/Resources.h"
#include "engine/render/Texture2D.h"
#include "game/BlockCatalogue.h"
#include "tests/game/GameFixture.h"

namespace {

using Cubist::BlockInfo;
using Cubist::ChunkType;
using Skyhop::BlockCatalogue;

// Palette items the builder shows with its default settings (kinds 0 to 21).
constexpr std::size_t kDefaultPaletteItems = 22;

class ShippedBlocksTest : public gametest::ShippedTest {
protected:
    // A fatal failure here makes GoogleTest skip the test body, so the tests can use the
    // dictionary without checking the load again.
    void SetUp() override {
        auto loaded = BlockCatalogue::LoadDefault();
        ASSERT_TRUE(loaded.ok()) << loaded.error();
        dictionary = loaded.value();
    }
    // The result points into the fixture's dictionary and is null for an unknown name, so callers
    // assert it before reading a field.
    const BlockInfo* Named(const std::string& name) const {
        for (const BlockInfo& kind : dictionary.blocksInfo)
            if (kind.blockName == name) return &kind;
        return nullptr;
    }
    // A picture of the shipped resources, decoded.
    static engine::Texture2D Picture(const char* path) {
        engine::Texture2D texture;
        // Failures here are not fatal, as ASSERT cannot be used in a function that returns a
        // value. The callers assert the picture's size before they read pixels.
        auto bytes = engine::Resources::LoadBytes(path, "png");
        EXPECT_TRUE(bytes) << path;
        if (bytes) {
            EXPECT_TRUE(texture.LoadImage(*bytes)) << path;
        }
        return texture;
    }
    // The largest alpha in a square of the picture given from its top-left corner (files run top-down,
    // textures bottom-up).
    static int MaxAlpha(const engine::Texture2D& t, int left, int top, int size) {
        int most = 0;
        // Rows are flipped on the way in: in a picture 256 pixels high, top 16 and y 0 read
        // texture row 239. The caller must keep the square inside the picture.
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x)
                most = std::max<int>(most, t.GetPixel32(left + x, t.height() - 1 - (top + y)).a);
        return most;
    }
    Cubist::BlockDictionary dictionary;
};

TEST_F(ShippedBlocksTest, KindsHaveUniqueIdsAndTheRightLayers) {
    // This has to be fatal: the palette loop below indexes the first 22 kinds directly.
    ASSERT_GE(dictionary.size(), 23u);
    std::set<int> ids;
    for (const BlockInfo& kind : dictionary.blocksInfo) {
        EXPECT_GE(kind.id, 0) << kind.blockName;
        // The second value from insert is false when the id is already in the set, which is how a
        // duplicate shows.
        EXPECT_TRUE(ids.insert(kind.id).second) << "id " << kind.id << " twice";
        EXPECT_FALSE(kind.blockName.empty());
    }
    for (const char* name : {"Lava", "Spikes"}) {
        ASSERT_TRUE(Named(name)) << name;
        EXPECT_EQ(Named(name)->chunkType, ChunkType::Hurt) << name;
    }
    ASSERT_TRUE(Named("Finish"));
    EXPECT_EQ(Named("Finish")->chunkType, ChunkType::Finish);
    for (const char* name : {"Glass", "Leaves"}) {
        ASSERT_TRUE(Named(name)) << name;
        EXPECT_TRUE(Named(name)->transparent) << name;
    }
    ASSERT_TRUE(Named("Stone"));
    EXPECT_FALSE(Named("Stone")->transparent);
    EXPECT_EQ(Named("Stone")->chunkType, ChunkType::Common);

    // The builder's default palette must offer a hazard and the finish.
    bool hurt = false, finish = false;
    // The palette is checked by position in the list, not by id, so moving a kind past position 21
    // can fail this test even if its id stays the same.
    for (std::size_t k = 0; k < kDefaultPaletteItems; ++k) {
        hurt |= dictionary.blocksInfo[k].chunkType == ChunkType::Hurt;
        finish |= dictionary.blocksInfo[k].chunkType == ChunkType::Finish;
    }
    EXPECT_TRUE(hurt && finish);
}

TEST_F(ShippedBlocksTest, EveryFaceNamesAPaintedAtlasTile) {
    const engine::Texture2D atlas = Picture(BlockCatalogue::AtlasPath);
    const int tiling = BlockCatalogue::AtlasTiling;
    // Tiles are 16 pixels wide and high; a picture of another size would put the squares below in
    // the wrong place.
    ASSERT_EQ(atlas.width(), tiling * 16);
    ASSERT_EQ(atlas.height(), tiling * 16);
    for (const BlockInfo& kind : dictionary.blocksInfo) {
        const auto& t = kind.blockTexture;
        // Tiles are numbered row by row from the top left. With a tiling of 16, tile 35 is column
        // 3 of row 2, so its square starts at pixel (48, 32).
        for (int tile : {t.front, t.left, t.back, t.right, t.top, t.bottom}) {
            // The range checks are fatal because a number outside the atlas would make MaxAlpha
            // read outside the picture.
            ASSERT_GE(tile, 0) << kind.blockName;
            ASSERT_LT(tile, tiling * tiling) << kind.blockName;
            EXPECT_GT(MaxAlpha(atlas, (tile % tiling) * 16, (tile / tiling) * 16, 16), 200)
                << kind.blockName << " tile " << tile << " is blank";
        }
    }
}

TEST_F(ShippedBlocksTest, IconCellKPicturesKindK) {
    const engine::Texture2D icons = Picture(BlockCatalogue::IconsPath);
    const int cells = BlockCatalogue::IconTiling;
    ASSERT_EQ(icons.width(), icons.height());
    // A remainder would make the cell size below round down, and later cells would drift from
    // their pictures.
    ASSERT_EQ(icons.width() % cells, 0);
    const int cell = icons.width() / cells;
    ASSERT_LE(dictionary.size(), std::size_t(cells * cells));
    // The loop runs past the last kind to the end of the grid. Cells with a kind need a nearly
    // opaque pixel somewhere; the cells left over must be fully transparent, so an icon left
    // behind by a removed kind is caught.
    for (int k = 0; k < cells * cells; ++k) {
        const int alpha = MaxAlpha(icons, (k % cells) * cell, (k / cells) * cell, cell);
        if (std::size_t(k) < dictionary.size()) {
            EXPECT_GT(alpha, 200) << "no icon for kind " << k;
        } else {
            EXPECT_EQ(alpha, 0) << "icon cell " << k << " has no kind";
        }
    }
}

TEST_F(ShippedBlocksTest, SoundsDecode) {
    // Hazard sounds last a while; the play sounds (jump, land, click) are short ticks.
    const struct {
        const char* path;
        float shortest, longest;
    } cases[] = {{"Sounds/FizzSound", 0.3f, 3.0f},  {"Sounds/FallsSound", 0.3f, 3.0f},
                 {"Sounds/JumpSound", 0.05f, 0.5f}, {"Sounds/LandSound", 0.05f, 0.5f},
                 {"Sounds/FinishSound", 0.5f, 3.0f}, {"Sounds/ClickSound", 0.02f, 0.2f},
                 {"Sounds/LevelStartSound", 0.2f, 1.5f}};
    // Both bounds are strict. A sound that is missing or does not decode ends the test at once,
    // since there is no clip to measure.
    for (const auto& c : cases) {
        auto bytes = engine::Resources::LoadBytes(c.path, "wav");
        ASSERT_TRUE(bytes) << c.path;
        auto clip = engine::AudioClip::LoadFromMemory(*bytes, c.path);
        ASSERT_TRUE(clip) << c.path;
        EXPECT_GT(clip->length(), c.shortest) << c.path;
        EXPECT_LT(clip->length(), c.longest) << c.path;
    }
}

TEST(BlockList, OneKindALine) {
    BlockInfo kind;
    kind.id = 21;
    kind.blockName = "Finish";
    kind.chunkType = ChunkType::Finish;
    // Four fields parted by tabs: id, name, layer by name, and whether the kind is transparent.
    EXPECT_EQ(BlockCatalogue::ListLine(kind), "21\tFinish\tFinish\tfalse");
    kind.blockName = "Glass";
    kind.chunkType = ChunkType::Common;
    kind.transparent = true;
    EXPECT_EQ(BlockCatalogue::ListLine(kind), "21\tGlass\tCommon\ttrue");
}

}  // namespace

namespace {

// A catalogue that reads as JSON but holds no usable kinds would draw an invisible world: it is one
// clear error at load instead.
TEST(BlockCatalogueParse, BrokenOrEmptyCataloguesAreOneClearError) {
    struct Case {
        const char* text;
        const char* message;  // nullptr: accepted
    };
    const char* kind = R"({"id": 1, "blockName": "Stone", "chunkType": 0,
        "blockTexture": {"front": 1, "left": 1, "back": 1, "right": 1, "top": 1, "bottom": 1}})";
    // The table below keeps bare pointers into these two strings, so they must outlive it and stay
    // unchanged.
    const std::string one = std::string(R"({"blocksInfo": [)") + kind + "]}";
    const std::string twice = std::string(R"({"blocksInfo": [)") + kind + "," + kind + "]}";
    const Case cases[] = {
        {one.c_str(), nullptr},
        {"{}", "has no block kinds"},
        {R"({"blocksInfo": []})", "has no block kinds"},
        {"not json", "is not a block catalogue"},
        {twice.c_str(), "id 1 is given twice"},
        {R"({"blocksInfo": [{"id": -1}]})", "id -1 is not a block id"},
        {R"({"blocksInfo": [{"id": 2, "chunkType": 7}]})", "kind 2 has an unknown layer 7"},
        {R"({"blocksInfo": [{"id": 2, "blockTexture": {"top": 256}}]})", "kind 2 uses tile 256"},
        {R"({"blocksInfo": [{"id": 2, "blockTexture": {"left": -1}}]})", "kind 2 uses tile -1"},
    };
    for (const Case& c : cases) {
        auto parsed = BlockCatalogue::Parse(c.text);
        if (!c.message) {
            EXPECT_TRUE(parsed.ok()) << c.text << ": " << parsed.error();
            continue;
        }
        ASSERT_FALSE(parsed.ok()) << c.text;
        EXPECT_NE(parsed.error().find(c.message), std::string::npos) << parsed.error();
        // Besides the reason, the message has to hold the catalogue's path, so that a logged error
        // leads to the file.
        EXPECT_NE(parsed.error().find(BlockCatalogue::DictionaryPath), std::string::npos) << parsed.error();
    }
}

}  // namespace
