#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "engine/data/Json.h"
#include "engine/data/Result.h"

// The downloadable pack archive, a zip, as both the game and the content server read and write it:
//   manifest.json   {"Format":1,"PackId":"<id>","Levels":[{"id":"...","number":1,"nextLevel":"<id or empty>",
//                    "levelName":"...","creatorName":"...","map":"maps/0001.json"}, ...]}
//   maps/0001.json  one level's map text per level
//   a level's "picture" (optional) names an entry with its preview picture, PNG or JPEG
// "map" and "picture" name entries; they are looked up by name and never used as paths.

namespace Skyhop::Content {

inline constexpr const char* ManifestEntry = "manifest.json";
inline constexpr int FormatVersion = 1;
inline constexpr std::size_t MaxLevels = 1000;
inline constexpr std::uint64_t MaxUncompressedBytes = 64ull << 20;
inline constexpr std::size_t MaxPictureBytes = 256 * 1024;
inline constexpr std::size_t MaxIdLength = 64;

// Text from a download as a message may show it: at most max bytes, anything but printable ASCII as '?'
// (an id or an entry name may hold control characters).
std::string Printable(std::string_view text, std::size_t max = 80);
// True when id is 1 to MaxIdLength of [-_0-9A-Za-z]: a pack or level id that may name a file or folder.
bool IsValidId(std::string_view id);
// ".png" or ".jpg" for picture bytes of that kind (by their signature); empty for anything else.
std::string PictureExtension(std::string_view bytes);
// True when text parses as a level map (the game's own map reader); otherwise why not in *why.
bool IsLevelMap(std::string_view text, std::string* why = nullptr);

// One file inside a zip: its entry name and its bytes.
struct ZipEntry {
    std::string name;
    std::string data;
};

// A zip of the entries, in order, deflated; or why libzip refused.
engine::Result<std::string> WriteZip(const std::vector<ZipEntry>& entries);
// Every entry of a zip held in memory; refuses a body that is not a zip and contents above maxTotal bytes.
engine::Result<std::vector<ZipEntry>> ReadZip(std::string_view bytes,
                                              std::uint64_t maxTotal = MaxUncompressedBytes);

// One level as the manifest lists it.
struct ManifestLevel {
    std::string id;
    std::int32_t number = 0;
    std::string nextLevel;
    std::string levelName;
    std::string creatorName;
    std::string map;  // the entry holding the map text
    // The entry holding the level's preview picture (PNG or JPEG, at most MaxPictureBytes); optional.
    std::optional<std::string> picture;

    static constexpr auto JsonFields() {
        using engine::json::Field;
        return std::make_tuple(Field("id", &ManifestLevel::id), Field("number", &ManifestLevel::number),
                               Field("nextLevel", &ManifestLevel::nextLevel),
                               Field("levelName", &ManifestLevel::levelName),
                               Field("creatorName", &ManifestLevel::creatorName),
                               Field("map", &ManifestLevel::map), Field("picture", &ManifestLevel::picture));
    }
};

// manifest.json.
struct Manifest {
    int Format = 0;
    std::string PackId;
    std::vector<ManifestLevel> Levels;

    static constexpr auto JsonFields() {
        using engine::json::Field;
        return std::make_tuple(Field("Format", &Manifest::Format), Field("PackId", &Manifest::PackId),
                               Field("Levels", &Manifest::Levels));
    }
};

// A pack with its map texts (and the pictures that passed), in pack order.
struct PackLevel {
    ManifestLevel info;
    std::string mapText;
    std::optional<std::string> picture;
};
struct PackContent {
    std::string packId;
    std::vector<PackLevel> levels;
};

// The archive of a pack: the manifest (each level's "map" set to maps/NNNN.json, a picture to
// pictures/NNNN.png or .jpg) and the entries.
engine::Result<std::string> WritePackArchive(const PackContent& pack);
// Reads and checks an archive the way a client must: a zip of at most MaxUncompressedBytes, a well-formed
// manifest of at most MaxLevels levels with valid and distinct ids, every map entry present and a level
// map. A picture that is missing, too large or of another kind is left out with a warning.
engine::Result<PackContent> ReadPackArchive(std::string_view zipBytes);

}  // namespace Skyhop::Content
