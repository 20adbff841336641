// A downloaded pack archive as the game's level list (the format's checks are content/PackArchive's).
// Easy to get wrong: the next-level links are weak, so a manifest whose levels point at each other in a
// ring makes no ownership cycle.
#include "packs/PackArchive.h"

#include <algorithm>
#include <unordered_map>

#include "engine/data/Files.h"
#include "engine/data/Hash.h"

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

// Holds the levels by shared pointer while the links between them are weak. Whoever walks
// nextLevel must keep this list, or the pointers from levels(), or the walk ends early at null.
class ArchiveLevelsList : public ILevelsList {
public:
    std::vector<std::shared_ptr<ICommunityLevelInfo>> levels() const override {
        return {_levels.begin(), _levels.end()};
    }
    std::vector<std::shared_ptr<ArchiveLevelInfo>> _levels;
};

using Failure = engine::Result<std::shared_ptr<ILevelsList>>;

}  // namespace

namespace PackArchive {

engine::Result<std::shared_ptr<ILevelsList>> Read(const std::filesystem::path& zipFile) {
    engine::Result<std::string> bytes = engine::Files::ReadRegularFile(zipFile, MaxFileBytes);
    if (!bytes) return Failure::Failure("the download is not a pack archive (" + bytes.error() + ")");
    engine::Result<Content::PackContent> pack = Content::ReadPackArchive(bytes.value());
    if (!pack) {
        if (pack.error().rfind("not a zip", 0) == 0)
            return Failure::Failure("the download is not a pack archive (" + pack.error() + ")");
        return Failure::Failure(pack.error());
    }
    auto list = std::make_shared<ArchiveLevelsList>();
    std::unordered_map<std::string, std::shared_ptr<ArchiveLevelInfo>> byId;
    for (Content::PackLevel& level : pack.value().levels) {
        auto info = std::make_shared<ArchiveLevelInfo>(level.info, std::move(level.mapText),
                                                       std::move(level.picture));
        byId[level.info.id] = info;
        list->_levels.push_back(std::move(info));
    }
    for (std::size_t i = 0; i < pack.value().levels.size(); ++i) {
        auto next = byId.find(pack.value().levels[i].info.nextLevel);
        if (next != byId.end()) list->_levels[i]->_next = next->second;
    }
    return engine::Result<std::shared_ptr<ILevelsList>>(std::shared_ptr<ILevelsList>(list));
}

bool Write(const std::filesystem::path& zipFile, const Manifest& manifest,
           const std::vector<std::string>& maps, std::string* error) {
    std::vector<Content::ZipEntry> entries{{ManifestEntry, engine::json::ToJson(manifest, true)}};
    for (std::size_t i = 0; i < maps.size() && i < manifest.Levels.size(); ++i) {
        // Levels may share a map entry; the last text given for a name is the one written.
        auto same = std::find_if(entries.begin(), entries.end(), [&](const Content::ZipEntry& e) {
            return e.name == manifest.Levels[i].map;
        });
        if (same != entries.end())
            same->data = maps[i];
        else
            entries.push_back({manifest.Levels[i].map, maps[i]});
    }
    engine::Result<std::string> zip = Content::WriteZip(entries);
    if (!zip) {
        if (error) *error = zip.error();
        return false;
    }
    if (!engine::Files::WriteFileAtomic(zipFile, zip.value())) {
        if (error) *error = "cannot write " + zipFile.string();
        return false;
    }
    return true;
}

std::optional<std::string> Sha256OfFile(const std::filesystem::path& file) {
    engine::Result<std::string> bytes = engine::Files::ReadRegularFile(file, MaxFileBytes);
    if (!bytes) return std::nullopt;
    return engine::Sha256Hex(bytes.value());
}

}  // namespace PackArchive

}  // namespace Skyhop
