#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "engine/data/Json.h"
#include "engine/data/Result.h"

// The downloadable pack archive: a zip holding manifest.json and one map text per level. The writer and
// the reader live in one small header so tests can build archives of any shape, hostile ones included.

namespace Skyhop::Server {

// Limits a reader holds an archive to.
inline constexpr std::size_t MaxPackLevels = 1000;
inline constexpr std::uint64_t MaxPackUncompressedBytes = 64ull * 1024 * 1024;
inline constexpr int PackFormat = 1;

// One file inside a zip: its entry name and its bytes.
struct ZipEntry {
    std::string name;
    std::string data;
};

// A zip of the entries, in order, deflated; or why libzip refused.
engine::Result<std::string> WriteZip(const std::vector<ZipEntry>& entries);
// Every entry of a zip held in memory; refuses a body that is not a zip and contents above maxTotal bytes.
engine::Result<std::vector<ZipEntry>> ReadZip(std::string_view bytes,
                                              std::uint64_t maxTotal = MaxPackUncompressedBytes);

// True when id is 1 to 64 of [-_0-9A-Za-z] (pack and level ids).
bool IsValidId(std::string_view id);

// One level as the manifest lists it.
struct ManifestLevel {
    std::string id;
    int number = 0;
    std::string nextLevel;
    std::string levelName;
    std::string creatorName;
    std::string map;  // the zip entry holding the map text

    static constexpr auto JsonFields() {
        using engine::json::Field;
        return std::make_tuple(Field("id", &ManifestLevel::id), Field("number", &ManifestLevel::number),
                               Field("nextLevel", &ManifestLevel::nextLevel),
                               Field("levelName", &ManifestLevel::levelName),
                               Field("creatorName", &ManifestLevel::creatorName),
                               Field("map", &ManifestLevel::map));
    }
};

// manifest.json.
struct PackManifest {
    int Format = 0;
    std::string PackId;
    std::vector<ManifestLevel> Levels;

    static constexpr auto JsonFields() {
        using engine::json::Field;
        return std::make_tuple(Field("Format", &PackManifest::Format), Field("PackId", &PackManifest::PackId),
                               Field("Levels", &PackManifest::Levels));
    }
};

// A pack with its map texts, in pack order.
struct PackLevel {
    ManifestLevel info;
    std::string mapText;
};
struct PackContent {
    std::string packId;
    std::vector<PackLevel> levels;
};

// The archive of a pack: the manifest (each level's "map" set to maps/NNNN.json) and the map texts.
engine::Result<std::string> WritePackArchive(const PackContent& pack);
// Reads and checks an archive the way a client must: a zip, a well-formed manifest, valid ids, every map
// entry present and a level map, at most MaxPackLevels levels and MaxPackUncompressedBytes in all.
engine::Result<PackContent> ReadPackArchive(std::string_view zipBytes);

// True when text parses as a level map (the game's own map reader); otherwise why not in *why.
bool IsLevelMap(std::string_view text, std::string* why = nullptr);

}  // namespace Skyhop::Server
