#include "packs/PackArchive.h"

#include <openssl/evp.h>
#include <zip.h>

#include <cstdio>
#include <fstream>
#include <unordered_map>
#include <unordered_set>

#include "engine/core/Log.h"
#include "packs/PackInfo.h"
#include "voxel/MapFile.h"

namespace Skyhop {

namespace {

// A level read from an archive: everything in memory, the next level found through the list that owns it.
class ArchiveLevelInfo : public ICommunityLevelInfo {
public:
    ArchiveLevelInfo(PackArchive::ManifestLevel level, std::string map, std::optional<std::string> picture)
        : _level(std::move(level)), _map(std::move(map)), _picture(std::move(picture)) {}

    std::string id() const override { return _level.id; }
    std::int32_t number() const override { return _level.number; }
    std::shared_ptr<ILevelInfo> nextLevel() const override { return _next.lock(); }
    std::shared_ptr<engine::Sprite> logoSprite() const override { return nullptr; }
    std::optional<std::string> levelData() const override { return _map; }
    std::string levelName() const override { return _level.levelName; }
    std::string creatorName() const override { return _level.creatorName; }
    std::optional<std::string> pictureBytes() const override { return _picture; }

    // Weak, so a manifest whose levels point at each other in a ring makes no ownership cycle.
    std::weak_ptr<ArchiveLevelInfo> _next;

private:
    PackArchive::ManifestLevel _level;
    std::string _map;
    std::optional<std::string> _picture;
};

class ArchiveLevelsList : public ILevelsList {
public:
    std::vector<std::shared_ptr<ICommunityLevelInfo>> levels() const override {
        return {_levels.begin(), _levels.end()};
    }
    std::vector<std::shared_ptr<ArchiveLevelInfo>> _levels;
};

struct ZipArchive {
    zip_t* handle = nullptr;
    ~ZipArchive() {
        if (handle) zip_discard(handle);
    }
};

struct ZipFile {
    zip_file_t* handle = nullptr;
    ~ZipFile() {
        if (handle) zip_fclose(handle);
    }
};

using Failure = engine::Result<std::shared_ptr<ILevelsList>>;

// For messages: names from an archive may hold anything.
std::string Printable(std::string_view text) {
    std::string out;
    for (char c : text.substr(0, 80)) out += (c >= 0x20 && c < 0x7f) ? c : '?';
    return out;
}

// Reads one entry by name, counting its bytes against the budget; the sizes the zip claims are not
// trusted, the bytes read are.
bool ReadEntry(zip_t* zip, const std::string& name, std::uint64_t& budget, std::string& out,
               std::string& error) {
    zip_int64_t index = zip_name_locate(zip, name.c_str(), 0);
    if (index < 0) {
        error = "the archive has no entry \"" + Printable(name) + "\"";
        return false;
    }
    ZipFile file{zip_fopen_index(zip, static_cast<zip_uint64_t>(index), 0)};
    if (!file.handle) {
        error = "the entry \"" + Printable(name) + "\" cannot be read: " + zip_strerror(zip);
        return false;
    }
    out.clear();
    char buffer[65536];
    for (;;) {
        zip_int64_t n = zip_fread(file.handle, buffer, sizeof buffer);
        if (n < 0) {
            error = "the entry \"" + Printable(name) + "\" is damaged: " + zip_file_strerror(file.handle);
            return false;
        }
        if (n == 0) break;
        if (static_cast<std::uint64_t>(n) > budget) {
            error = "the archive unpacks to more than " +
                    std::to_string(PackArchive::MaxUncompressedBytes >> 20) + " MiB";
            return false;
        }
        budget -= static_cast<std::uint64_t>(n);
        out.append(buffer, static_cast<std::size_t>(n));
    }
    return true;
}

}  // namespace

namespace PackArchive {

engine::Result<std::shared_ptr<ILevelsList>> Read(const std::filesystem::path& zipFile) {
    int code = 0;
    ZipArchive zip{zip_open(zipFile.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &code)};
    if (!zip.handle) {
        zip_error_t error;
        zip_error_init_with_code(&error, code);
        std::string reason = zip_error_strerror(&error);
        zip_error_fini(&error);
        return Failure::Failure("the download is not a pack archive (" + reason + ")");
    }
    std::uint64_t budget = MaxUncompressedBytes;
    std::string text, error;
    if (!ReadEntry(zip.handle, ManifestEntry, budget, text, error)) return Failure::Failure(error);
    engine::Result<Manifest> parsed = engine::json::Read<Manifest>(text);
    if (!parsed) return Failure::Failure("the manifest is malformed: " + parsed.error());
    const Manifest& manifest = parsed.value();
    if (manifest.Format != FormatVersion)
        return Failure::Failure("the manifest has format " + std::to_string(manifest.Format) + ", not " +
                                std::to_string(FormatVersion));
    if (manifest.Levels.size() > MaxLevels)
        return Failure::Failure("the pack has " + std::to_string(manifest.Levels.size()) +
                                " levels, more than " + std::to_string(MaxLevels));

    std::unordered_set<std::string> ids;
    for (const ManifestLevel& level : manifest.Levels) {
        if (!IsValidContentId(level.id))
            return Failure::Failure("the manifest names a level \"" + Printable(level.id) +
                                    "\" (ids are 1 to 64 of - _ 0-9 A-Z a-z)");
        if (!ids.insert(level.id).second)
            return Failure::Failure("the manifest names the level " + level.id + " twice");
    }
    for (const ManifestLevel& level : manifest.Levels)
        if (!level.nextLevel.empty() && !IsValidContentId(level.nextLevel))
            return Failure::Failure("the level " + level.id + " names a next level \"" +
                                    Printable(level.nextLevel) + "\"");

    auto list = std::make_shared<ArchiveLevelsList>();
    std::unordered_map<std::string, std::shared_ptr<ArchiveLevelInfo>> byId;
    for (const ManifestLevel& level : manifest.Levels) {
        std::string map;
        if (!ReadEntry(zip.handle, level.map, budget, map, error))
            return Failure::Failure("level " + level.id + ": " + error);
        engine::Result<Cubist::MapFileObject> check = engine::json::Read<Cubist::MapFileObject>(map);
        if (!check)
            return Failure::Failure("level " + level.id + ": its map is not a level map: " + check.error());
        // A picture is a nicety: one that is missing, too large or of another kind is left out, the
        // level keeps the screen's default one.
        std::optional<std::string> picture;
        if (level.picture && !level.picture->empty()) {
            std::string bytes, why;
            if (!ReadEntry(zip.handle, *level.picture, budget, bytes, why))
                engine::Log::Warning("pack level " + level.id + ": no picture: " + why);
            else if (bytes.size() > MaxPictureBytes || PictureExtension(bytes).empty())
                engine::Log::Warning("pack level " + level.id + ": its picture is not a PNG or JPEG of at most " +
                                     std::to_string(MaxPictureBytes / 1024) + " KiB");
            else
                picture = std::move(bytes);
        }
        auto info = std::make_shared<ArchiveLevelInfo>(level, std::move(map), std::move(picture));
        byId[level.id] = info;
        list->_levels.push_back(std::move(info));
    }
    for (std::size_t i = 0; i < manifest.Levels.size(); ++i) {
        auto next = byId.find(manifest.Levels[i].nextLevel);
        if (next != byId.end()) list->_levels[i]->_next = next->second;
    }
    return engine::Result<std::shared_ptr<ILevelsList>>(std::shared_ptr<ILevelsList>(list));
}

std::string PictureExtension(std::string_view bytes) {
    if (bytes.size() >= 8 && bytes.substr(0, 8) == std::string_view("\x89PNG\r\n\x1a\n", 8)) return ".png";
    if (bytes.size() >= 3 && bytes.substr(0, 3) == std::string_view("\xff\xd8\xff", 3)) return ".jpg";
    return {};
}

bool Write(const std::filesystem::path& zipFile, const Manifest& manifest,
           const std::vector<std::string>& maps, std::string* error) {
    int code = 0;
    zip_t* zip = zip_open(zipFile.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!zip) {
        if (error) *error = "cannot create " + zipFile.string();
        return false;
    }
    // libzip reads the buffers at zip_close, so they must live until then.
    std::vector<std::string> texts;
    texts.reserve(maps.size() + 1);
    texts.push_back(engine::json::ToJson(manifest, true));
    bool ok = true;
    auto add = [&](const std::string& name, const std::string& bytes) {
        zip_source_t* source = zip_source_buffer(zip, bytes.data(), bytes.size(), 0);
        if (!source || zip_file_add(zip, name.c_str(), source, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8) < 0) {
            if (source) zip_source_free(source);
            ok = false;
        }
    };
    add(ManifestEntry, texts.back());
    for (std::size_t i = 0; i < maps.size() && i < manifest.Levels.size(); ++i) {
        texts.push_back(maps[i]);
        add(manifest.Levels[i].map, texts.back());
    }
    if (!ok) {
        if (error) *error = std::string("cannot add an entry: ") + zip_strerror(zip);
        zip_discard(zip);
        return false;
    }
    if (zip_close(zip) != 0) {
        if (error) *error = std::string("cannot write the archive: ") + zip_strerror(zip);
        zip_discard(zip);
        return false;
    }
    return true;
}

std::optional<std::string> Sha256OfFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    if (!ctx || EVP_DigestInit_ex(ctx, EVP_sha256(), nullptr) != 1) {
        EVP_MD_CTX_free(ctx);
        return std::nullopt;
    }
    char buffer[65536];
    while (in) {
        in.read(buffer, sizeof buffer);
        if (in.gcount() > 0) EVP_DigestUpdate(ctx, buffer, static_cast<std::size_t>(in.gcount()));
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    const bool ok = !in.bad() && EVP_DigestFinal_ex(ctx, digest, &length) == 1;
    EVP_MD_CTX_free(ctx);
    if (!ok) return std::nullopt;
    std::string hex;
    char two[3];
    for (unsigned int i = 0; i < length; ++i) {
        std::snprintf(two, sizeof two, "%02x", digest[i]);
        hex += two;
    }
    return hex;
}

}  // namespace PackArchive

}  // namespace Skyhop
