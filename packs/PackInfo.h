#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "engine/data/Json.h"
#include "engine/data/Result.h"

namespace Skyhop {

// One downloadable pack, one entry of the catalogue.
struct PackInfo {
    std::string id;
    std::string name;
    std::string androidPath;
    std::string iOSPath;
    int version = 0;
    std::string initialLevelId;
    // SHA-256 of the archive (64 hex, either case); a download whose bytes differ fails. Absent: not checked.
    std::optional<std::string> sha256;

    static constexpr auto JsonFields() {
        return std::make_tuple(engine::json::Field("id", &PackInfo::id),
                               engine::json::Field("name", &PackInfo::name),
                               engine::json::Field("androidPath", &PackInfo::androidPath),
                               engine::json::Field("iOSPath", &PackInfo::iOSPath),
                               engine::json::Field("version", &PackInfo::version),
                               engine::json::Field("initialLevelId", &PackInfo::initialLevelId),
                               engine::json::Field("sha256", &PackInfo::sha256));
    }
};

// The catalogue: the packs in catalogue order.
struct PacksWrapper {
    std::vector<PackInfo> Items;

    static constexpr auto JsonFields() {
        return std::make_tuple(engine::json::Field("Items", &PacksWrapper::Items));
    }
};

class PackInfoExtensions {
public:
    // The archive address for the running platform (androidPath here, as on the phones).
    static const std::string& GetPath(const PackInfo& pack) { return pack.androidPath; }
};

// True when text may name a pack or a level on disk: 1 to 64 of [-_0-9A-Za-z].
bool IsValidContentId(std::string_view text);

// Parses catalogue text. Items are judged one by one: an item that is not a pack record (a version that is
// no 32-bit integer, a field of the wrong type, not an object) or whose id is not a valid content id is left
// out with a warning, so one bad entry neither hides the good ones nor becomes a folder name. Text that is
// not JSON, or whose "Items" is not an array, is an error.
engine::Result<PacksWrapper> ParsePacksWrapper(std::string_view text);

// True when two hexadecimal digests are the same, whatever the case of their letters (a catalogue may
// write a sha256 in upper case).
bool SameHex(std::string_view a, std::string_view b);

}  // namespace Skyhop
