/*
 * Finds something to play from an id, a file or nothing at all, and gives it back as an
 * ILevelInfo. Resolve tries the demo, then a map file, then a shipped level, and FirstOrDemo falls
 * back to the demo built in code. Shipped levels come from an info asset when there is one, or
 * else from a SeriesLevelInfo that works from the series and the number. Map text is loaded when
 * levelData is called, except for the demo, which is built beforehand.
 */
#include "game/PlayableLevels.h"

#include <charconv>
#include <system_error>
#include <utility>

#include "engine/core/Log.h"
#include "engine/data/Files.h"
#include "engine/data/Resources.h"
#include "game/CommunityLevelInfo.h"
#include "game/ConfigAssets.h"
#include "game/GameConfig.h"
#include "voxel/DefaultBlocks.h"
#include "voxel/MapFile.h"

namespace Skyhop {

namespace {

// "series_number": the series word and the number; false for anything else.
bool SplitId(const std::string& id, std::string& series, std::int32_t& number) {
    // Splits at the first underscore, and all that follows must be the number: "2018_12" gives
    // "2018" and 12, while "_5", "2018_" and "my_pack_3" fail. The outputs may already be changed
    // when it returns false.
    const std::size_t us = id.find('_');
    if (us == std::string::npos || us == 0 || us + 1 >= id.size()) return false;
    series = id.substr(0, us);
    const char* first = id.data() + us + 1;
    const char* last = id.data() + id.size();
    auto [p, ec] = std::from_chars(first, last, number);
    // Both tests are needed: `ec` catches a missing number or one too big for 32 bits, and `p ==
    // last` catches trailing characters, as in "2018_1b".
    return ec == std::errc{} && p == last;
}

// Nothing comes back both when the configuration has no path for the id and when no text loads
// from that path.
std::optional<std::string> ShippedMap(const std::string& id) {
    std::optional<std::string> path = GameConfig::Instance()->GetPathToLevelFile(id);
    if (!path) return std::nullopt;
    return engine::Resources::LoadText(*path);
}

// A shipped level without an info asset: its map by the configuration's path, the series' next number
// as its next level while that one has a map.
class SeriesLevelInfo : public ILevelInfo {
public:
    SeriesLevelInfo(std::string series, std::int32_t number) : mSeries(std::move(series)), mNumber(number) {}

    std::string id() const override { return mSeries + "_" + std::to_string(mNumber); }
    std::int32_t number() const override { return mNumber; }
    std::shared_ptr<ILevelInfo> nextLevel() const override {
        // Adding 1 to the largest number would overflow a signed integer, which is undefined
        // behaviour.
        if (mNumber == INT32_MAX) return nullptr;
        auto next = std::make_shared<SeriesLevelInfo>(mSeries, mNumber + 1);
        // The next level's map is loaded just to learn whether it is there. After 2018_3 comes
        // 2018_4 if it has a map; otherwise the series ends here, even if 2018_5 has one.
        return ShippedMap(next->id()) ? next : nullptr;
    }
    std::shared_ptr<engine::Sprite> logoSprite() const override { return nullptr; }
    std::optional<std::string> levelData() const override { return ShippedMap(id()); }

private:
    std::string mSeries;
    std::int32_t mNumber;
};

Cubist::BlockEntity Block(std::int16_t id, int x, int y, int z) {
    Cubist::BlockEntity e;
    e.id = id;
    e.x = x;
    e.y = y;
    e.z = z;
    return e;
}

}  // namespace

MapFileLevelInfo::MapFileLevelInfo(std::filesystem::path file, std::string id, std::int32_t number)
    : mFile(std::move(file)), mId(std::move(id)), mNumber(number) {}

// The file is read anew at each call, so a map edited in the meantime is picked up. A failed read
// is logged here, and the caller just sees no map.
std::optional<std::string> MapFileLevelInfo::levelData() const {
    engine::Result<std::string> text = Cubist::ReadMapText(mFile);
    if (!text.ok()) {
        engine::Log::Error("Level file " + mFile.string() + " can't be read: " + text.error());
        return std::nullopt;
    }
    return std::move(text).value();
}

TextLevelInfo::TextLevelInfo(std::string id, std::int32_t number, std::optional<std::string> map,
                             std::shared_ptr<ILevelInfo> next)
    : mId(std::move(id)), mNumber(number), mMap(std::move(map)), mNext(std::move(next)) {}

std::shared_ptr<ILevelInfo> PlayableLevels::ById(const std::string& id) {
    std::string series;
    std::int32_t number = 0;
    if (!SplitId(id, series, number)) return nullptr;
    // For "2018_5" this is "Levels/2018/Info/2018_5".
    const std::string infoPath = "Levels/" + series + "/Info/" + id;
    if (engine::Resources::Exists(infoPath))
        if (std::shared_ptr<CommunityLevelInfo> info = ConfigAssets::Load<CommunityLevelInfo>(infoPath))
            return info;
    // Also reached when an info asset exists but doesn't load. The map is checked now, so a level
    // without one is reported as null here and not later, when it is to be played.
    if (!ShippedMap(id)) return nullptr;
    return std::make_shared<SeriesLevelInfo>(series, number);
}

engine::Result<std::shared_ptr<ILevelInfo>> PlayableLevels::FromFile(const std::filesystem::path& file) {
    using R = engine::Result<std::shared_ptr<ILevelInfo>>;
    std::error_code ec;
    // With the error code passed in, a path that can't be examined gives false instead of
    // throwing, and ends in the same failure.
    if (!std::filesystem::is_regular_file(file, ec)) return R::Failure("no map file at " + file.string());
    const std::string stem = file.stem().string();
    std::string series;
    std::int32_t number = 0;
    // A file named like a level id takes that id and number: "2018_7.json" becomes level 7 of
    // "2018". Any other name gets a prefix and number 0, so "castle.json" becomes "file_castle".
    if (SplitId(stem, series, number))
        return std::shared_ptr<ILevelInfo>(std::make_shared<MapFileLevelInfo>(file, stem, number));
    return std::shared_ptr<ILevelInfo>(std::make_shared<MapFileLevelInfo>(file, "file_" + stem, 0));
}

// The course runs straight along z. The platforms cover z 0 to 4, 7 to 9, 12 to 14 and 17 to 19,
// which leaves a two-block gap before each next one, and the last two stand one block higher.
// Moving a platform changes the jumps on both sides of it.
std::string PlayableLevels::DemoMap() {
    using namespace Cubist::DefaultBlocks;
    Cubist::MapFileObject map;
    auto& common = map.CommonBlocks;
    // The start island, grass over dirt.
    for (int x = 0; x <= 4; ++x)
        for (int z = 0; z <= 4; ++z) {
            common.push_back(Block(Grass, x, 0, z));
            common.push_back(Block(Dirt, x, -1, z));
        }
    // A two-block gap, then a stone platform.
    for (int x = 1; x <= 3; ++x)
        for (int z = 7; z <= 9; ++z) common.push_back(Block(Stone, x, 0, z));
    // One up and two across onto planks.
    for (int x = 1; x <= 3; ++x)
        for (int z = 12; z <= 14; ++z) common.push_back(Block(WoodPlanks, x, 1, z));
    // The lava pit under the last jump.
    for (int x = 1; x <= 3; ++x)
        for (int z = 15; z <= 16; ++z) map.HurtBlocks.push_back(Block(Lava, x, -1, z));
    // The goal platform of bricks with the finish block on it.
    for (int x = 1; x <= 3; ++x)
        for (int z = 17; z <= 19; ++z) common.push_back(Block(Bricks, x, 1, z));
    // The bricks lie at y 1, so y 2 puts the finish on top of them, in the middle of x 1 to 3 and
    // z 17 to 19.
    map.FinishBlocks.push_back(Block(Finish, 2, 2, 18));
    // A tree beside the start and a glass pane, for looks.
    for (int y = 1; y <= 3; ++y) common.push_back(Block(Log, -4, y, 9));
    // The crown is centred on the trunk at x -4, z 9, and starts at y 4, just above the trunk's
    // top block at y 3.
    for (int x = -5; x <= -3; ++x)
        for (int z = 8; z <= 10; ++z)
            for (int y = 4; y <= 5; ++y) common.push_back(Block(Leaves, x, y, z));
    for (int y = 1; y <= 2; ++y) common.push_back(Block(Glass, 6, y, 11));
    map.StartPositionInfo = {2.5f, 2.0f, 2.5f, 0.0f};
    // The demo is handed on as map text, the same form levelData gives for other levels.
    return map.ToJson();
}

std::shared_ptr<ILevelInfo> PlayableLevels::Demo() {
    return std::make_shared<TextLevelInfo>(DemoId, 1, DemoMap());
}

engine::Result<std::shared_ptr<ILevelInfo>> PlayableLevels::Resolve(const std::string& idOrFile) {
    using R = engine::Result<std::shared_ptr<ILevelInfo>>;
    // The demo's names win over everything else, so a file called "demo" has to be given with a
    // path, such as "./demo".
    if (idOrFile == DemoId || idOrFile == "demo") return Demo();
    std::error_code ec;
    // Files come before ids: a file named "2018_1" in the working directory is played instead of
    // the shipped level.
    if (std::filesystem::is_regular_file(idOrFile, ec)) return FromFile(idOrFile);
    if (std::shared_ptr<ILevelInfo> level = ById(idOrFile)) return level;
    return R::Failure("'" + idOrFile + "' is neither a map file, a shipped level id with a map, nor \"" +
                      DemoId + "\"");
}

std::shared_ptr<ILevelInfo> PlayableLevels::FirstOrDemo() {
    // The demo needs no shipped data, so the caller gets a level even when 2018_1 has neither an
    // info asset nor a map.
    if (std::shared_ptr<ILevelInfo> first = ById("2018_1")) return first;
    return Demo();
}

}  // namespace Skyhop
