// The pack archive's one reader and one writer, for the game's downloads and the server's publishing.
// A zip's own sizes are not trusted: the directory's total is checked before anything is inflated (so a
// zip bomb is refused early), and every entry must then inflate to exactly the size it claimed.
#include "content/PackArchive.h"

#include <zip.h>

#include <cstdio>
#include <memory>
#include <set>

#include "engine/core/Log.h"
#include "voxel/VoxelUtils.h"

namespace Skyhop::Content {

namespace {

template <class T>
using Result = engine::Result<T>;

// Discarding closes the archive without writing anything back, and releases the source the archive
// took over.
struct ArchiveCloser {
    void operator()(zip_t* z) const { zip_discard(z); }
};
using ArchivePtr = std::unique_ptr<zip_t, ArchiveCloser>;

// Numbers start at 1 and are padded to four digits: index 0 in "maps" with ".json" gives
// "maps/0001.json".
std::string EntryName(const char* folder, std::size_t index, const char* extension) {
    char name[48];
    std::snprintf(name, sizeof name, "%s/%04zu%s", folder, index + 1, extension);
    return name;
}

// The first entry wins when a name occurs twice. The pointer leads into `entries`, so it holds
// only while that vector is unchanged. An empty name finds nothing, which makes a manifest level
// without a map name fail as a missing map.
const ZipEntry* FindEntry(const std::vector<ZipEntry>& entries, const std::string& name) {
    if (name.empty()) return nullptr;
    for (const ZipEntry& e : entries)
        if (e.name == name) return &e;
    return nullptr;
}

}  // namespace

std::string Printable(std::string_view text, std::size_t max) {
    std::string out;
    for (char c : text.substr(0, max)) out += (c >= 0x20 && c < 0x7f) ? c : '?';
    return out;
}

// Dots and slashes are not in the set, so a valid id can't spell ".." or a path with subfolders.
bool IsValidId(std::string_view id) {
    if (id.empty() || id.size() > MaxIdLength) return false;
    for (char c : id) {
        const bool ok = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                        c == '-' || c == '_';
        if (!ok) return false;
    }
    return true;
}

// Goes by the leading bytes alone and decodes nothing, so a picture cut short after its signature
// still gets an extension. Empty means neither PNG nor JPEG, and ReadPackArchive uses that as its
// test for a picture.
std::string PictureExtension(std::string_view bytes) {
    if (bytes.size() >= 8 && bytes.substr(0, 8) == std::string_view("\x89PNG\r\n\x1a\n", 8)) return ".png";
    if (bytes.size() >= 3 && bytes.substr(0, 3) == std::string_view("\xff\xd8\xff", 3)) return ".jpg";
    return {};
}

// Reading the map is the test: the reader throws on text it can't take. `why` may be null and is
// left untouched on success.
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
    if (!buffer) return Result<std::string>::Failure(std::string("zip: ") + zip_error_strerror(&error));
    // The source outlives the archive: closing the archive writes into it, and we read it back after.
    zip_source_keep(buffer);
    // Truncating starts a new archive instead of trying to parse the still empty buffer as one.
    zip_t* archive = zip_open_from_source(buffer, ZIP_TRUNCATE, &error);
    if (!archive) {
        zip_source_free(buffer);
        return Result<std::string>::Failure(std::string("zip: ") + zip_error_strerror(&error));
    }
    for (const ZipEntry& entry : entries) {
        // The 0 means libzip neither copies nor frees the bytes. They are read when the archive is
        // closed, so `entries` must stay unchanged until then.
        zip_source_t* data = zip_source_buffer(archive, entry.data.data(), entry.data.size(), 0);
        zip_int64_t index = data ? zip_file_add(archive, entry.name.c_str(), data, ZIP_FL_ENC_UTF_8) : -1;
        if (index < 0) {
            // The archive takes over the data source only when the add succeeds, so after a failed
            // add it is still ours to free.
            if (data) zip_source_free(data);
            // The message is copied before the discard, which frees the archive that holds it.
            std::string why = zip_strerror(archive);
            zip_discard(archive);
            zip_source_free(buffer);
            return Result<std::string>::Failure("zip: cannot add " + entry.name + ": " + why);
        }
        zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, 9);
    }
    if (zip_close(archive) != 0) {
        std::string why = zip_strerror(archive);
        // A failed close leaves the archive open, so it still has to be discarded; our own
        // reference to the buffer is released separately.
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
        // A short or failed read leaves `out` empty, the same state as a failed stat or open, so
        // the one check below covers them all.
        if (got != static_cast<zip_int64_t>(out.size())) out.clear();
    }
    zip_source_free(buffer);
    if (out.empty()) return Result<std::string>::Failure("zip: could not read back the written archive");
    return out;
}

Result<std::vector<ZipEntry>> ReadZip(std::string_view bytes, std::uint64_t maxTotal) {
    using R = Result<std::vector<ZipEntry>>;
    if (bytes.empty()) return R::Failure("not a zip: the body is empty");
    zip_error_t error;
    zip_error_init(&error);
    // Libzip reads straight from the caller's bytes, without a copy. They have to last until the
    // archive is discarded on return, while the entries handed back own their data.
    zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
    if (!source) return R::Failure(std::string("zip: ") + zip_error_strerror(&error));
    ArchivePtr archive(zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error));
    if (!archive) {
        // A failed open does not take the source over, so it is freed here; after a successful one
        // the archive releases it.
        zip_source_free(source);
        return R::Failure(std::string("not a zip: ") + zip_error_strerror(&error));
    }
    zip_int64_t count = zip_get_num_entries(archive.get(), 0);
    std::vector<ZipEntry> entries;
    std::uint64_t total = 0;
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t st;
        // A stat can succeed without knowing every field, so the flags for the size and the name
        // are checked before either is used.
        if (zip_stat_index(archive.get(), static_cast<zip_uint64_t>(i), 0, &st) != 0 ||
            !(st.valid & ZIP_STAT_SIZE) || !(st.valid & ZIP_STAT_NAME))
            return R::Failure("zip: unreadable entry " + std::to_string(i));
        total += st.size;
        // The limit is given in MiB only when it is a whole number of them: 3145728 reads as "3
        // MiB", 1500000 as "1500000 bytes".
        if (total > maxTotal)
            return R::Failure("the archive holds more than " +
                              (maxTotal % (1u << 20) ? std::to_string(maxTotal) + " bytes"
                                                     : std::to_string(maxTotal >> 20) + " MiB") +
                              " uncompressed");
        // Each entry is pushed at its archive index, which the second loop relies on, and its
        // string already has the claimed size as the room to inflate into.
        entries.push_back({st.name, std::string(static_cast<std::size_t>(st.size), '\0')});
    }
    for (zip_int64_t i = 0; i < count; ++i) {
        ZipEntry& entry = entries[static_cast<std::size_t>(i)];
        zip_file_t* file = zip_fopen_index(archive.get(), static_cast<zip_uint64_t>(i), 0);
        if (!file)
            return R::Failure("zip: cannot open " + Printable(entry.name) + ": " +
                              zip_strerror(archive.get()));
        // An entry that claims 100 bytes but yields 80 fails the comparison below, as does a read
        // error, which returns -1.
        zip_int64_t got = entry.data.empty() ? 0 : zip_fread(file, entry.data.data(), entry.data.size());
        char extra;
        // One byte more is asked for to catch an entry that goes on past its claimed size, since
        // the first read stops there either way.
        bool longer = zip_fread(file, &extra, 1) > 0;
        zip_fclose(file);
        if (got != static_cast<zip_int64_t>(entry.data.size()) || longer)
            return R::Failure("zip: entry " + Printable(entry.name) + " is damaged");
    }
    return entries;
}

// Entry names are made up here from the level's position, so the names held in `info` are replaced
// and the manifest matches what is written.
Result<std::string> WritePackArchive(const PackContent& pack) {
    Manifest manifest;
    manifest.Format = FormatVersion;
    manifest.PackId = pack.packId;
    std::vector<ZipEntry> entries;
    entries.reserve(pack.levels.size() + 1);
    // The manifest goes first in the archive but can only be filled in after the loop, once the
    // entry names are known; its place is held until then.
    entries.push_back({ManifestEntry, {}});
    for (std::size_t i = 0; i < pack.levels.size(); ++i) {
        ManifestLevel level = pack.levels[i].info;
        level.map = EntryName("maps", i, ".json");
        entries.push_back({level.map, pack.levels[i].mapText});
        // `info` may still carry a picture name from an archive it was read from; without the
        // reset, a level with no picture would point at an entry that is not written.
        level.picture.reset();
        if (const auto& picture = pack.levels[i].picture) {
            // Bytes that are neither PNG nor JPEG are still written, under a name without an
            // extension; ReadPackArchive then drops them with a warning.
            level.picture = EntryName("pictures", i, PictureExtension(*picture).c_str());
            entries.push_back({*level.picture, *picture});
        }
        manifest.Levels.push_back(level);
    }
    entries[0].data = engine::json::ToJson(manifest, true);
    return WriteZip(entries);
}

// Any fault in the manifest, an id or a map fails the whole pack, while a missing or unusable
// picture costs only that picture. Levels keep the manifest's order.
Result<PackContent> ReadPackArchive(std::string_view zipBytes) {
    using R = Result<PackContent>;
    auto entries = ReadZip(zipBytes);
    if (!entries) return R::Failure(entries.error());
    const ZipEntry* manifestEntry = FindEntry(entries.value(), ManifestEntry);
    if (!manifestEntry) return R::Failure("the archive has no manifest (no entry \"manifest.json\")");
    auto manifest = engine::json::Read<Manifest>(manifestEntry->data);
    if (!manifest) return R::Failure("manifest.json is malformed: " + manifest.error());
    const Manifest& m = manifest.value();
    if (m.Format != FormatVersion)
        return R::Failure("manifest.json has an unknown Format: format " + std::to_string(m.Format) +
                          ", not " + std::to_string(FormatVersion));
    if (!IsValidId(m.PackId)) return R::Failure("manifest.json has an invalid PackId");
    if (m.Levels.size() > MaxLevels)
        return R::Failure("the pack has " + std::to_string(m.Levels.size()) + " levels, more than " +
                          std::to_string(MaxLevels));
    PackContent pack;
    pack.packId = m.PackId;
    std::set<std::string> ids;
    for (const ManifestLevel& level : m.Levels) {
        if (!IsValidId(level.id))
            return R::Failure("manifest.json lists an invalid level id \"" + Printable(level.id) +
                              "\" (ids are 1 to 64 of - _ 0-9 A-Z a-z)");
        // The id has passed IsValidId by now, so it is plain ASCII and can go into messages
        // without Printable.
        if (!ids.insert(level.id).second)
            return R::Failure("manifest.json lists level " + level.id + " twice");
        // Only the form is checked: an empty nextLevel is accepted, and so is an id that no level
        // of this pack has.
        if (!level.nextLevel.empty() && !IsValidId(level.nextLevel))
            return R::Failure("level " + level.id + " has an invalid nextLevel \"" +
                              Printable(level.nextLevel) + "\"");
        const ZipEntry* map = FindEntry(entries.value(), level.map);
        if (!map)
            return R::Failure("level " + level.id + ": its map is missing (no entry \"" +
                              Printable(level.map) + "\")");
        std::string why;
        if (!IsLevelMap(map->data, &why))
            return R::Failure("level " + level.id + ": not a level map: " + why);
        // The info keeps the manifest's picture name even if the picture is dropped below, so
        // whether there is one must be read from `picture`.
        PackLevel read{level, map->data, std::nullopt};
        // A picture is a nicety: without it the level keeps the screen's default one.
        if (level.picture && !level.picture->empty()) {
            const ZipEntry* picture = FindEntry(entries.value(), *level.picture);
            if (!picture)
                engine::Log::Warning("pack level " + level.id + ": no picture entry \"" +
                                     Printable(*level.picture) + "\"");
            else if (picture->data.size() > MaxPictureBytes || PictureExtension(picture->data).empty())
                engine::Log::Warning("pack level " + level.id +
                                     ": its picture is not a PNG or JPEG of at most " +
                                     std::to_string(MaxPictureBytes / 1024) + " KiB");
            else
                read.picture = picture->data;
        }
        pack.levels.push_back(std::move(read));
    }
    return pack;
}

}  // namespace Skyhop::Content
