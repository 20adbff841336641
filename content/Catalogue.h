#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "engine/data/Json.h"
#include "engine/data/Result.h"

// The pack catalogue (packs/catalogue.json): the game reads it, the content server's publishing writes it.

namespace Skyhop {

// The catalogue's member names, for code that edits the document in place.
namespace CatalogueKeys {
inline constexpr const char* Items = "Items";
inline constexpr const char* Id = "id";
inline constexpr const char* Name = "name";
inline constexpr const char* AndroidPath = "androidPath";
inline constexpr const char* IOSPath = "iOSPath";
inline constexpr const char* Version = "version";
inline constexpr const char* InitialLevelId = "initialLevelId";
inline constexpr const char* Sha256 = "sha256";
}  // namespace CatalogueKeys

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
        using namespace CatalogueKeys;
        using engine::json::Field;
        return std::make_tuple(Field(Id, &PackInfo::id), Field(Name, &PackInfo::name),
                               Field(AndroidPath, &PackInfo::androidPath), Field(IOSPath, &PackInfo::iOSPath),
                               Field(Version, &PackInfo::version),
                               Field(InitialLevelId, &PackInfo::initialLevelId),
                               Field(Sha256, &PackInfo::sha256));
    }
};

// The catalogue: the packs in catalogue order.
struct PacksWrapper {
    std::vector<PackInfo> Items;

    static constexpr auto JsonFields() {
        return std::make_tuple(engine::json::Field(CatalogueKeys::Items, &PacksWrapper::Items));
    }
};

class PackInfoExtensions {
public:
    // The archive address for the running platform (androidPath here, as on the phones).
    static const std::string& GetPath(const PackInfo& pack) { return pack.androidPath; }
};

// Parses catalogue text. Items are judged one by one: an item that is not a pack record (a version that is
// no 32-bit integer, a field of the wrong type, not an object) or whose id is not a valid content id is left
// out with a warning, so one bad entry neither hides the good ones nor becomes a folder name. Text that is
// not JSON, or whose "Items" is not an array, is an error.
engine::Result<PacksWrapper> ParsePacksWrapper(std::string_view text);

// Writes the record's members into a catalogue item in place, keeping any member it does not know (a
// note a maker added by hand stays).
void WriteCatalogueItem(const PackInfo& pack, engine::json::Value& item);

// The highest pack version a catalogue may hold before a publish: the game reads versions as int and a
// publish raises the version by one.
inline constexpr int MaxVersionBeforePublish = 2147483646;

// Catalogue text opened for editing: an object whose "Items" is an array (made when absent), so members
// no record knows stay as they were when it is written back. Fails on text that is no such object.
engine::Result<engine::json::Value> ReadCatalogueDocument(std::string_view text);
// The item of an opened catalogue whose id is `id`, whatever else it holds; null when none.
engine::json::Value* FindCatalogueItem(engine::json::Value& document, std::string_view id);
// One item as a pack record, strictly: a member of the wrong type or a version that is no int fails,
// saying where.
engine::Result<PackInfo> ReadCatalogueItem(const engine::json::Value& item);
// Puts a record into an opened catalogue: over the item with its id (members the record does not know
// kept), or at the end when there is none.
void PutCatalogueItem(engine::json::Value& document, const PackInfo& pack);
// The text a catalogue is stored as (pretty, one final newline).
std::string WriteCatalogueDocument(const engine::json::Value& document);

// True when two hexadecimal digests are the same, whatever the case of their letters (a catalogue may
// write a sha256 in upper case).
bool SameHex(std::string_view a, std::string_view b);

}  // namespace Skyhop
