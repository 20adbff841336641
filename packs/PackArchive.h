#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "engine/data/Json.h"
#include "engine/data/Result.h"
#include "game/LevelInfo.h"

namespace Skyhop {

// The pack archive, a zip:
//   manifest.json   {"Format":1,"PackId":"<id>","Levels":[{"id":"...","number":1,"nextLevel":"<id or empty>",
//                    "levelName":"...","creatorName":"...","map":"maps/0001.json"}, ...]}
//   maps/0001.json  one level's map text per level
//   a level's "picture" (optional) names an entry with its preview picture, PNG or JPEG
// "map" names the entry holding the level's map text; it is looked up by name and never used as a path.
namespace PackArchive {

inline constexpr const char* ManifestEntry = "manifest.json";
inline constexpr int FormatVersion = 1;
inline constexpr std::size_t MaxLevels = 1000;
inline constexpr std::uint64_t MaxUncompressedBytes = 64ull << 20;
inline constexpr std::size_t MaxPictureBytes = 256 * 1024;

// ".png" or ".jpg" for picture bytes of that kind (by their signature); empty for anything else.
std::string PictureExtension(std::string_view bytes);

struct ManifestLevel {
    std::string id;
    std::int32_t number = 0;
    std::string nextLevel;
    std::string levelName;
    std::string creatorName;
    std::string map;
    // The entry holding the level's preview picture (PNG or JPEG, at most MaxPictureBytes); optional.
    std::optional<std::string> picture;

    static constexpr auto JsonFields() {
        return std::make_tuple(engine::json::Field("id", &ManifestLevel::id),
                               engine::json::Field("number", &ManifestLevel::number),
                               engine::json::Field("nextLevel", &ManifestLevel::nextLevel),
                               engine::json::Field("levelName", &ManifestLevel::levelName),
                               engine::json::Field("creatorName", &ManifestLevel::creatorName),
                               engine::json::Field("map", &ManifestLevel::map),
                               engine::json::Field("picture", &ManifestLevel::picture));
    }
};

struct Manifest {
    int Format = 0;
    std::string PackId;
    std::vector<ManifestLevel> Levels;

    static constexpr auto JsonFields() {
        return std::make_tuple(engine::json::Field("Format", &Manifest::Format),
                               engine::json::Field("PackId", &Manifest::PackId),
                               engine::json::Field("Levels", &Manifest::Levels));
    }
};

// Opens and checks the whole archive: a zip, a well-formed manifest of at most MaxLevels levels with
// valid and distinct ids, every level's map entry present and a level map, MaxUncompressedBytes in all.
// Yields the levels in manifest order with their map texts in memory; nothing is written anywhere.
engine::Result<std::shared_ptr<ILevelsList>> Read(const std::filesystem::path& zipFile);

// Writes an archive of the given levels (tools and tests): maps[i] is the map text of manifest.Levels[i].
bool Write(const std::filesystem::path& zipFile, const Manifest& manifest,
           const std::vector<std::string>& maps, std::string* error);

// SHA-256 of a file as 64 lowercase hex digits; none when it cannot be read.
std::optional<std::string> Sha256OfFile(const std::filesystem::path& file);

}  // namespace PackArchive

}  // namespace Skyhop
