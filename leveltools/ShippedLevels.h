#pragma once

// What the game ships of its levels and where each piece lives among the resources (paths without
// extension, as the game loads them):
//
//   Levels/2018/2018_<n>                    main-series map
//   Levels/2018/Info/2018_<n>               its level info (CommunityLevelInfo)
//   Levels/2018/Lists/Group_<g>             one LevelsList per group of the level selection
//   Levels/Community/<first>_<last>/Community_<n>   built-in pack map (the PackRange folder)
//   Levels/community/Info/community_<n>     its level info (the folder is the id's series word)
//   Levels/Community/Lists/<first>_<last>   one LevelsList per built-in pack
//   Levels/Community/Packs                  the built-in packs screen's packs (name and list)
//   Levels/Logos/<id>                       preview picture of a level (PNG), or Group_<g> / Pack_<p>
//   MainConfig                              InitialLevelsIds and PackRanges
//   default_level                           the map every new builder level starts from

#include <filesystem>
#include <string>
#include <vector>

#include "voxel/MapFile.h"

namespace Skyhop::LevelTools {

// Whether each level gets its own preview or shares its group's (pack's) picture.
enum class LogoMode { PerLevel, PerGroup };

// One shipped level.
struct ShippedLevel {
    std::string id;            // "2018_12", "community_31"
    int serial = 0;            // the id's number (the map's number in its folder)
    int number = 0;            // the number shown to the player: the series number, or 1.. inside a pack
    int group = 0;             // main-series group 1..8, else 0
    int pack = 0;              // built-in pack 1.., else 0
    std::string mapPath;       // resource path of the map text
    std::string infoPath;      // resource path of the level info asset
    std::string nextInfoPath;  // the next level's info, empty for the last of a series or pack
    std::string logoPath;      // resource path of the picture
    std::string name;          // pack levels: the level's name; main series: empty
    std::string creator;       // who made it
};

// Resource paths of the shipped assets.
std::string MainSeriesInfoPath(int number);
std::string GroupListPath(int group);
std::string PackListPath(int pack);
std::string PackInfoPath(int serial);
inline constexpr const char* PacksAssetPath = "Levels/Community/Packs";
inline constexpr const char* MainConfigPath = "MainConfig";
inline constexpr const char* DefaultLevelPath = "default_level";
inline constexpr const char* LogosFolder = "Levels/Logos";
// The creator name of the main series.
inline constexpr const char* MainSeriesCreator = "Skyhop";

// Every shipped level: the main series 1..722, then each built-in pack in order.
std::vector<ShippedLevel> ShippedLevels(LogoMode logos = LogoMode::PerLevel);

// The level info asset of a level (the game's CommunityLevelInfo JSON form).
std::string LevelInfoJson(const ShippedLevel& level);
// The LevelsList asset of group `group` (1..8) or of pack `pack` (1..): the info paths in order.
std::string GroupListJson(int group);
std::string PackListJson(int pack);
// The built-in packs asset: each pack's name and list path.
std::string PacksJson();
// The main configuration: "2018_1" and each pack's first level open from the start, the packs' ranges.
std::string MainConfigJson();
// A new builder level: a small grass platform with the start above its middle.
Cubist::MapFileObject DefaultLevelMap();

// A resource path as a file under an assets folder, with an extension ("json", "png").
std::filesystem::path AssetFile(const std::filesystem::path& assets, const std::string& resourcePath,
                                const std::string& extension);

}  // namespace Skyhop::LevelTools
