/*
 * Builds the list of levels the game ships and the JSON text of the assets that describe them.
 * ShippedLevels walks the main series, then the built-in packs, and LevelInfoJson turns each of
 * its entries into an info asset. The list, pack and configuration texts come straight from the
 * level tables. Assets refer to each other by resource path, so both sides must take a path from
 * the same function here. Nothing is written to disk: callers get strings and place them with
 * AssetFile.
 */
#include "leveltools/ShippedLevels.h"

#include <optional>
#include <tuple>

#include "engine/data/Json.h"
#include "leveltools/Generator.h"
#include "voxel/DefaultBlocks.h"

namespace Skyhop::LevelTools {

namespace {

using engine::json::Field;

// The game's level info asset; an absent NextLevel is the end of a series or pack.
struct InfoRecord {
    std::string Type = "CommunityLevelInfo";
    std::string Id;
    std::int32_t Number = 0;
    std::optional<std::string> NextLevel;
    std::string LogoSprite;
    std::string Name;
    std::string CreatorName;

    static constexpr auto JsonFields() {
        using R = InfoRecord;
        return std::make_tuple(Field("Type", &R::Type), Field("Id", &R::Id), Field("Number", &R::Number),
                               Field("NextLevel", &R::NextLevel), Field("LogoSprite", &R::LogoSprite),
                               Field("Name", &R::Name), Field("CreatorName", &R::CreatorName));
    }
};

struct ListRecord {
    std::vector<std::string> Levels;
    static constexpr auto JsonFields() { return std::make_tuple(Field("Levels", &ListRecord::Levels)); }
};

struct PackRecord {
    std::string Name;
    std::string Levels;
    static constexpr auto JsonFields() {
        return std::make_tuple(Field("Name", &PackRecord::Name), Field("Levels", &PackRecord::Levels));
    }
};

struct PacksRecord {
    std::vector<PackRecord> Packs;
    static constexpr auto JsonFields() { return std::make_tuple(Field("Packs", &PacksRecord::Packs)); }
};

struct RangeRecord {
    std::int32_t Start = 0;
    std::int32_t Finish = 0;
    static constexpr auto JsonFields() {
        return std::make_tuple(Field("Start", &RangeRecord::Start), Field("Finish", &RangeRecord::Finish));
    }
};

struct ConfigRecord {
    std::vector<std::string> InitialLevelsIds;
    std::vector<RangeRecord> PackRanges;
    static constexpr auto JsonFields() {
        return std::make_tuple(Field("InitialLevelsIds", &ConfigRecord::InitialLevelsIds),
                               Field("PackRanges", &ConfigRecord::PackRanges));
    }
};

template <class T>
std::string Pretty(const T& record) {
    return engine::json::ToJson(record, true) + "\n";
}

// Packs count from 1. Pack 0 wraps to a huge index, which at() refuses by throwing. A pack's own
// number must equal its table position plus one, since PacksJson passes that number back through
// here.
const CommunityPack& Pack(int pack) {
    return CommunityPacks().at(std::size_t(pack - 1));
}

std::string GroupLogoPath(int group) {
    return std::string(LogosFolder) + "/Group_" + std::to_string(group);
}

std::string PackLogoPath(int pack) {
    return std::string(LogosFolder) + "/Pack_" + std::to_string(pack);
}

}  // namespace

std::string MainSeriesInfoPath(int number) {
    return "Levels/2018/Info/2018_" + std::to_string(number);
}

std::string GroupListPath(int group) {
    return "Levels/2018/Lists/Group_" + std::to_string(group);
}

std::string PackListPath(int pack) {
    return "Levels/Community/Lists/" + Pack(pack).RangeText();
}

// Takes the level's serial, not its place in the pack. The lower-case folder is separate from the
// maps' Community folder on a file system that tells case apart.
std::string PackInfoPath(int serial) {
    return "Levels/community/Info/community_" + std::to_string(serial);
}

std::vector<ShippedLevel> ShippedLevels(LogoMode logos) {
    std::vector<ShippedLevel> levels;
    for (int n = 1; n <= MainSeriesCount; ++n) {
        ShippedLevel l;
        l.id = "2018_" + std::to_string(n);
        l.serial = l.number = n;
        l.group = GroupOf(n);
        l.mapPath = "Levels/2018/" + l.id;
        l.infoPath = MainSeriesInfoPath(n);
        // The last level keeps an empty path, which LevelInfoJson leaves unset.
        if (n < MainSeriesCount) l.nextInfoPath = MainSeriesInfoPath(n + 1);
        l.logoPath =
            logos == LogoMode::PerLevel ? std::string(LogosFolder) + "/" + l.id : GroupLogoPath(l.group);
        l.creator = MainSeriesCreator;
        levels.push_back(std::move(l));
    }
    for (const CommunityPack& pack : CommunityPacks())
        for (std::size_t i = 0; i < pack.levels.size(); ++i) {
            const PackLevel& p = pack.levels[i];
            ShippedLevel l;
            l.id = p.id;
            l.serial = p.number;
            // The place in the pack, from 1: if a pack opens with level 31, that level has serial
            // 31 and number 1.
            l.number = int(i) + 1;
            l.pack = pack.number;
            l.mapPath = "Levels/Community/" + pack.RangeText() + "/Community_" + std::to_string(p.number);
            l.infoPath = PackInfoPath(p.number);
            // The next level is the following entry of the pack's list, not the serial plus one,
            // so the chain keeps the list's order and stops at the pack's end.
            if (i + 1 < pack.levels.size()) l.nextInfoPath = PackInfoPath(pack.levels[i + 1].number);
            l.logoPath = logos == LogoMode::PerLevel ? std::string(LogosFolder) + "/" + l.id
                                                     : PackLogoPath(pack.number);
            l.name = p.name;
            l.creator = p.creator;
            levels.push_back(std::move(l));
        }
    return levels;
}

std::string LevelInfoJson(const ShippedLevel& level) {
    InfoRecord r;
    r.Id = level.id;
    r.Number = level.number;
    if (!level.nextInfoPath.empty()) r.NextLevel = level.nextInfoPath;
    r.LogoSprite = level.logoPath;
    r.Name = level.name;
    r.CreatorName = level.creator;
    return Pretty(r);
}

std::string GroupListJson(int group) {
    ListRecord r;
    // Groups count from 1, so group 1 reads entry 0; the caller must pass a group that exists. The
    // last level is included.
    for (int n = Groups[group - 1].first; n <= Groups[group - 1].last; ++n)
        r.Levels.push_back(MainSeriesInfoPath(n));
    return Pretty(r);
}

std::string PackListJson(int pack) {
    ListRecord r;
    for (const PackLevel& l : Pack(pack).levels) r.Levels.push_back(PackInfoPath(l.number));
    return Pretty(r);
}

std::string PacksJson() {
    PacksRecord r;
    for (const CommunityPack& pack : CommunityPacks())
        r.Packs.push_back({pack.name, PackListPath(pack.number)});
    return Pretty(r);
}

std::string MainConfigJson() {
    ConfigRecord r;
    r.InitialLevelsIds.push_back("2018_1");
    for (const CommunityPack& pack : CommunityPacks()) {
        // Each pack needs at least one level, as front() of an empty list is undefined.
        r.InitialLevelsIds.push_back(pack.levels.front().id);
        r.PackRanges.push_back({pack.first, pack.last});
    }
    return Pretty(r);
}

// Two layers of 25 blocks with no finish block among them, so Solve can't pass this map until one
// is added.
Cubist::MapFileObject DefaultLevelMap() {
    // Grass over dirt, five by five: room to stand and to start building from.
    using namespace Cubist::DefaultBlocks;
    Cubist::MapFileObject map;
    for (int x = 0; x < 5; ++x)
        for (int z = 0; z < 5; ++z) {
            map.CommonBlocks.push_back({Grass, x, 0, z});
            map.CommonBlocks.push_back({Dirt, x, -1, z});
        }
    // 2.5 is the centre of the middle cell, 2. A standing body's pivot is 1.9 above its floor
    // block's y, so from 2.0 it drops a tenth of a block onto the grass.
    map.StartPositionInfo = {2.5f, 2.0f, 2.5f, 0.0f};
    return map;
}

std::filesystem::path AssetFile(const std::filesystem::path& assets, const std::string& resourcePath,
                                const std::string& extension) {
    // The extension comes without its dot and is appended as text, so a dot inside the resource
    // path survives. An absolute resource path would replace the assets folder.
    return assets / (resourcePath + "." + extension);
}

}  // namespace Skyhop::LevelTools
