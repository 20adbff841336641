/*
 * Turns level packs into zip archives and back. WritePackArchive names the map entries, builds the
 * manifest that points to them and passes everything to WriteZip, which works in memory.
 * ReadPackArchive goes the other way: ReadZip unpacks the bytes under a size limit, then the
 * manifest is checked and each level is joined with the map it names. Failures come back as a
 * Result with a reason, and a pack is returned only once all its levels have passed.
 */
#include "server/PackArchive.h"

#include <zip.h>

#include <cstdio>
#include <memory>
#include <set>

#include "voxel/VoxelUtils.h"

namespace Skyhop::Server {

namespace {

template <class T>
using Result = engine::Result<T>;

// Copies the message, because libzip's text belongs to the error object.
std::string ZipError(zip_error_t* error) {
    std::string text = zip_error_strerror(error);
    return text;
}

// Discards instead of closing, since ReadZip only reads and has no changes to write. With it, each
// early return there releases the archive.
struct ArchiveCloser {
    void operator()(zip_t* z) const { zip_discard(z); }
};
using ArchivePtr = std::unique_ptr<zip_t, ArchiveCloser>;

// Numbers start at 1 and have at least four digits: index 0 gives "maps/0001.json" and index 9999
// gives "maps/10000.json".
std::string MapEntryName(std::size_t index) {
    char name[32];
    std::snprintf(name, sizeof name, "maps/%04zu.json", index + 1);
    return name;
}

}  // namespace

// Allows 1 to 64 ASCII letters, digits, hyphens and underscores. Dots and slashes are out, so an
// id can't carry a path.
bool IsValidId(std::string_view id) {
    if (id.empty() || id.size() > 64) return false;
    for (char c : id) {
        bool ok = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-' ||
                  c == '_';
        if (!ok) return false;
    }
    return true;
}

// Runs the voxel reader on the text and drops the result, so a map counts as valid exactly when
// that reader doesn't throw. The reason is written only on failure and only if why is given.
bool IsLevelMap(std::string_view text, std::string* why) {
    try {
        (void)Cubist::VoxelUtils::ReadMapFileObject(text);
        return true;
    } catch (const std::exception& e) {
        if (why) *why = e.what();
        return false;
    }
}

Result<std::string> WriteZip(const std::vector<ZipEntry>& entries) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
    if (!buffer) return Result<std::string>::Failure("zip: " + ZipError(&error));
    // The source outlives the archive: closing the archive writes into it, and we read it back after.
    zip_source_keep(buffer);
    zip_t* archive = zip_open_from_source(buffer, ZIP_TRUNCATE, &error);
    if (!archive) {
        zip_source_free(buffer);
        return Result<std::string>::Failure("zip: " + ZipError(&error));
    }
    for (const ZipEntry& entry : entries) {
        // libzip doesn't copy the data and reads it only at zip_close, so the entries must stay
        // unchanged until then.
        zip_source_t* data = zip_source_buffer(archive, entry.data.data(), entry.data.size(), 0);
        zip_int64_t index = data ? zip_file_add(archive, entry.name.c_str(), data, ZIP_FL_ENC_UTF_8) : -1;
        if (index < 0) {
            // The archive takes over the data source only when adding succeeds; after a failure it
            // is still ours to free.
            if (data) zip_source_free(data);
            // The message belongs to the archive and has to be copied before the archive is
            // discarded.
            std::string why = zip_strerror(archive);
            zip_discard(archive);
            zip_source_free(buffer);
            return Result<std::string>::Failure("zip: cannot add " + entry.name + ": " + why);
        }
        zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, 9);
    }
    // The compressing and writing happen here. A failed close leaves the archive open, so it must
    // be discarded as well.
    if (zip_close(archive) != 0) {
        std::string why = zip_strerror(archive);
        zip_discard(archive);
        zip_source_free(buffer);
        return Result<std::string>::Failure("zip: " + why);
    }
    std::string out;
    zip_stat_t st;
    if (zip_source_stat(buffer, &st) == 0 && zip_source_open(buffer) == 0) {
        out.resize(static_cast<std::size_t>(st.size));
        zip_int64_t got = out.empty() ? 0 : zip_source_read(buffer, out.data(), out.size());
        zip_source_close(buffer);
        // An incomplete read is turned into an empty string, which the check below reports as
        // failure. A real archive has at least its end record and so can't be empty.
        if (got != static_cast<zip_int64_t>(out.size())) out.clear();
    }
    zip_source_free(buffer);
    if (out.empty()) return Result<std::string>::Failure("zip: could not read back the written archive");
    return out;
}

// Works in two passes: the first adds up the declared sizes and reserves the space, the second
// unpacks into it. The archive reads from the given bytes without copying them, so they must stay
// valid during the call.
Result<std::vector<ZipEntry>> ReadZip(std::string_view bytes, std::uint64_t maxTotal) {
    using R = Result<std::vector<ZipEntry>>;
    if (bytes.empty()) return R::Failure("not a zip: the body is empty");
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
    if (!source) return R::Failure("zip: " + ZipError(&error));
    ArchivePtr archive(zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error));
    if (!archive) {
        // On success the archive owns the source and frees it; only a failed open leaves that to
        // us.
        zip_source_free(source);
        return R::Failure("not a zip: " + ZipError(&error));
    }
    zip_int64_t count = zip_get_num_entries(archive.get(), 0);
    std::vector<ZipEntry> entries;
    std::uint64_t total = 0;
    // Sizes are checked from the directory first, so a zip bomb is refused before anything is inflated.
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t st;
        if (zip_stat_index(archive.get(), static_cast<zip_uint64_t>(i), 0, &st) != 0 ||
            !(st.valid & ZIP_STAT_SIZE) || !(st.valid & ZIP_STAT_NAME))
            return R::Failure("zip: unreadable entry " + std::to_string(i));
        total += st.size;
        // The limit applies to the sum over the entries. With a limit of 100, entries of 60 and 50
        // bytes are refused at the second, and a sum of exactly 100 passes.
        if (total > maxTotal)
            return R::Failure("the archive holds more than " + std::to_string(maxTotal) + " bytes uncompressed");
        entries.push_back({st.name, std::string(static_cast<std::size_t>(st.size), '\0')});
    }
    for (zip_int64_t i = 0; i < count; ++i) {
        ZipEntry& entry = entries[static_cast<std::size_t>(i)];
        zip_file_t* file = zip_fopen_index(archive.get(), static_cast<zip_uint64_t>(i), 0);
        if (!file) return R::Failure("zip: cannot open " + entry.name + ": " + zip_strerror(archive.get()));
        zip_int64_t got = entry.data.empty() ? 0 : zip_fread(file, entry.data.data(), entry.data.size());
        char extra;
        // One more byte is asked for after the declared size. If it arrives, the entry holds more
        // than the directory said and is refused, just like one that ends early.
        bool longer = zip_fread(file, &extra, 1) > 0;
        zip_fclose(file);
        if (got != static_cast<zip_int64_t>(entry.data.size()) || longer)
            return R::Failure("zip: entry " + entry.name + " is damaged");
    }
    return entries;
}

// The manifest must list the names of the maps, so its text is made last although it is the first
// entry.
Result<std::string> WritePackArchive(const PackContent& pack) {
    PackManifest manifest;
    manifest.Format = PackFormat;
    manifest.PackId = pack.packId;
    std::vector<ZipEntry> entries;
    entries.reserve(pack.levels.size() + 1);
    // Holds the first place with empty data, which is filled in after the loop.
    entries.push_back({"manifest.json", {}});
    for (std::size_t i = 0; i < pack.levels.size(); ++i) {
        ManifestLevel level = pack.levels[i].info;
        // Whatever name the level had for its map is replaced in the copy; the pack passed in
        // stays as it was.
        level.map = MapEntryName(i);
        manifest.Levels.push_back(level);
        entries.push_back({level.map, pack.levels[i].mapText});
    }
    entries[0].data = engine::json::ToJson(manifest, true);
    return WriteZip(entries);
}

// The checks go from the outside in: archive, manifest, format, pack id, number of levels and then
// each level. The first failure ends the reading. Levels keep the manifest's order, and entries
// the manifest doesn't name are ignored.
Result<PackContent> ReadPackArchive(std::string_view zipBytes) {
    using R = Result<PackContent>;
    auto entries = ReadZip(zipBytes);
    if (!entries) return R::Failure(entries.error());
    // Points into the entry list, which isn't changed after this, so the pointer stays valid. If
    // the name occurs more than once, the last entry counts.
    const ZipEntry* manifestEntry = nullptr;
    for (const ZipEntry& e : entries.value())
        if (e.name == "manifest.json") manifestEntry = &e;
    if (!manifestEntry) return R::Failure("the archive has no manifest.json");
    auto manifest = engine::json::Read<PackManifest>(manifestEntry->data);
    if (!manifest) return R::Failure("manifest.json is malformed: " + manifest.error());
    const PackManifest& m = manifest.value();
    if (m.Format != PackFormat) return R::Failure("manifest.json has an unknown Format " + std::to_string(m.Format));
    if (!IsValidId(m.PackId)) return R::Failure("manifest.json has an invalid PackId");
    if (m.Levels.size() > MaxPackLevels)
        return R::Failure("the pack has more than " + std::to_string(MaxPackLevels) + " levels");
    PackContent pack;
    pack.packId = m.PackId;
    std::set<std::string> ids;
    for (const ManifestLevel& level : m.Levels) {
        if (!IsValidId(level.id)) return R::Failure("manifest.json lists an invalid level id");
        if (!ids.insert(level.id).second) return R::Failure("manifest.json lists level " + level.id + " twice");
        // An empty nextLevel is accepted; one that is set must have the form of an id.
        if (!level.nextLevel.empty() && !IsValidId(level.nextLevel))
            return R::Failure("level " + level.id + " has an invalid nextLevel");
        const ZipEntry* map = nullptr;
        for (const ZipEntry& e : entries.value())
            if (!level.map.empty() && e.name == level.map) map = &e;
        // An empty map name matches no entry and is reported here as missing.
        if (!map) return R::Failure("level " + level.id + ": map entry \"" + level.map + "\" is missing");
        std::string why;
        if (!IsLevelMap(map->data, &why)) return R::Failure("level " + level.id + ": not a level map: " + why);
        // The text is copied, because the entries go away when this function returns.
        pack.levels.push_back({level, map->data});
    }
    return pack;
}

}  // namespace Skyhop::Server
