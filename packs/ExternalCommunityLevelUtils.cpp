/*
 * Maps pack and level ids to files under the data folder and reads, writes and deletes them,
 * keeping no state in memory. Lookups by pack id go through GetFolderOfPackPath, which checks the
 * id, and mostly through GetFolderOfPack, which also needs the folder to exist. A level id is
 * checked before it becomes part of a file name. GetPackLevels starts from the pack's info.json
 * and follows NextLevelId from one info file to the next, which yields linked level objects.
 */
#include "packs/ExternalCommunityLevelUtils.h"

#include <system_error>
#include <unordered_set>
#include <vector>

#include "content/Catalogue.h"
#include "content/PackArchive.h"
#include "engine/core/Log.h"
#include "engine/data/Files.h"
#include "engine/net/DownloadCache.h"
#include "engine/render/Sprite.h"
#include "engine/render/Texture2D.h"
#include "packs/LevelPackLoader.h"
#include "packs/PackArchive.h"
#include "voxel/MapFile.h"

namespace Skyhop {

namespace {
bool IsFolder(const std::filesystem::path& path) {
    // The error_code overload reports failure without throwing, so a path that can't be examined
    // counts as no folder.
    std::error_code ec;
    return std::filesystem::is_directory(path, ec);
}
bool IsFile(const std::filesystem::path& path) {
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
}
}  // namespace

std::filesystem::path ExternalCommunityLevelUtils::GetExternalLevelsFolder() {
    std::filesystem::path root = engine::Files::DataDir() / RootFolderName;
    // Even a plain lookup passes here, so asking about a pack that was never stored can create the
    // empty root folder.
    if (!IsFolder(root)) engine::Files::CreateDirectories(root);
    return root;
}

std::optional<std::filesystem::path> ExternalCommunityLevelUtils::GetFolderOfPackPath(
    const std::string& packId) {
    if (!Content::IsValidId(packId)) return std::nullopt;
    return GetExternalLevelsFolder() / packId;
}

std::optional<std::filesystem::path> ExternalCommunityLevelUtils::GetFolderOfPack(const std::string& packId) {
    std::optional<std::filesystem::path> folder = GetFolderOfPackPath(packId);
    if (!folder || !IsFolder(*folder)) return std::nullopt;
    return folder;
}

// Whether a pack counts as stored hangs on this file. With a folder but no readable info.json,
// GetPackLevels gives null, while DeletePack, which needs only a valid id, can still remove the
// folder.
std::optional<LocalPackInfo> ExternalCommunityLevelUtils::GetLocalPackInfo(const std::string& packId) {
    std::optional<std::filesystem::path> folder = GetFolderOfPack(packId);
    if (!folder || !IsFile(*folder / InfoFileName)) return std::nullopt;
    engine::Result<std::string> text = engine::Files::ReadText(*folder / InfoFileName);
    if (!text) return std::nullopt;
    engine::Result<LocalPackInfo> info = engine::json::Read<LocalPackInfo>(text.value());
    if (!info) {
        engine::Log::Warning("stored pack " + packId + ": info.json is unreadable: " + info.error());
        return std::nullopt;
    }
    return std::move(info).value();
}

bool ExternalCommunityLevelUtils::WriteLocalPackInfo(
    const LocalPackInfo& info, const std::optional<std::filesystem::path>& packFolderPath) {
    if (!packFolderPath) return false;
    return engine::Files::WriteFileAtomic(*packFolderPath / InfoFileName, engine::json::ToJson(info, false));
}

std::optional<std::string> ExternalCommunityLevelUtils::GetLevelData(const std::string& packId,
                                                                     const std::string& id) {
    std::optional<std::filesystem::path> folder = GetFolderOfPack(packId);
    if (!folder || !Content::IsValidId(id)) return std::nullopt;
    const std::filesystem::path file = *folder / DataFolderName / (id + ".json");
    if (!IsFile(file)) return std::nullopt;
    engine::Result<std::string> text = Cubist::ReadMapText(file);
    if (!text) return std::nullopt;
    return std::move(text).value();
}

std::optional<ExternalLevelInfo> ExternalCommunityLevelUtils::GetLevelInfo(
    const std::filesystem::path& packFolder, const std::string& id) {
    if (!Content::IsValidId(id)) return std::nullopt;
    const std::filesystem::path file = packFolder / InfoFolderName / (id + ".json");
    if (!IsFile(file)) return std::nullopt;
    engine::Result<std::string> text = engine::Files::ReadText(file);
    if (!text) return std::nullopt;
    engine::Result<ExternalLevelInfo> info = engine::json::Read<ExternalLevelInfo>(text.value());
    if (!info) {
        engine::Log::Warning("stored level " + id + ": its info file is unreadable: " + info.error());
        return std::nullopt;
    }
    return std::move(info).value();
}

std::shared_ptr<ExternalCommunityLevelInfo> ExternalCommunityLevelUtils::GetExternalCommunityLevelInfo(
    const std::string& packId, const std::string& id, const std::shared_ptr<engine::Sprite>& defaultSprite) {
    std::optional<std::filesystem::path> folder = GetFolderOfPack(packId);
    if (!folder) return nullptr;
    // A pack cannot have more levels than info files, so a chain longer than that has looped.
    const std::size_t limit = engine::Files::ListFiles(*folder / InfoFolderName, "*.json").size();
    std::vector<ExternalLevelInfo> chain;
    std::unordered_set<std::string> seen;
    std::string next = id;
    // insert().second is false for an id already visited. With info files a, b and c where a leads
    // to b and b back to a, the loop takes a and b, then stops because a is in seen. With only a
    // and b on disk the limit of 2 ends it at the same point.
    while (chain.size() < limit && !next.empty() && seen.insert(next).second) {
        std::optional<ExternalLevelInfo> info = GetLevelInfo(*folder, next);
        // A missing or unreadable info file ends the chain, but the levels gathered so far are
        // kept.
        if (!info) break;
        next = info->NextLevelId;
        chain.push_back(std::move(*info));
    }
    if (chain.empty()) return nullptr;
    if (!next.empty() && seen.count(next))
        engine::Log::Warning("stored pack " + packId + ": the level chain comes back to " + next +
                             "; it ends there");
    // Built from the end, so each level is made with its successor and no call nests per level.
    std::shared_ptr<ExternalCommunityLevelInfo> successor;
    // For a chain a, b, c this makes c with no successor, then b holding c, then a holding b, and
    // a is returned. The id comes from the Id inside the info file, not from the file's name; the
    // two must agree, since GetLevelData and GetLevelPicture later build their paths from it.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        successor = std::make_shared<ExternalCommunityLevelInfo>(packId, it->Id, it->Number, it->LevelName,
                                                                 it->CreatorName, successor, defaultSprite);
    return successor;
}

std::shared_ptr<ILevelsList> ExternalCommunityLevelUtils::GetPackLevels(
    const std::string& packId, const std::shared_ptr<engine::Sprite>& defaultSprite) {
    std::optional<LocalPackInfo> info = GetLocalPackInfo(packId);
    if (!info) return nullptr;
    std::shared_ptr<ExternalCommunityLevelInfo> first =
        GetExternalCommunityLevelInfo(packId, info->InitialLevelId, defaultSprite);
    if (!first) return nullptr;
    std::vector<std::shared_ptr<ICommunityLevelInfo>> levels;
    // The cast holds because each link was made by GetExternalCommunityLevelInfo, whose successors
    // are all of this type. The list and the links share the same objects.
    for (std::shared_ptr<ILevelInfo> level = first; level; level = level->nextLevel())
        levels.push_back(std::static_pointer_cast<ExternalCommunityLevelInfo>(level));
    return std::make_shared<ExternalLevelsList>(std::move(levels));
}

void ExternalCommunityLevelUtils::DeletePack(const std::string& packId) {
    // The path is enough here, without a check that the folder exists: remove_all treats a missing
    // folder as nothing to do, not as an error.
    std::optional<std::filesystem::path> folder = GetFolderOfPackPath(packId);
    if (!folder) return;
    std::error_code ec;
    std::filesystem::remove_all(*folder, ec);
    if (ec) engine::Log::Warning("stored pack " + packId + ": could not delete its folder: " + ec.message());
}

std::shared_ptr<engine::Sprite> ExternalCommunityLevelUtils::GetLevelPicture(const std::string& packId,
                                                                              const std::string& id) {
    std::optional<std::filesystem::path> folder = GetFolderOfPack(packId);
    if (!folder || !Content::IsValidId(id)) return nullptr;
    // The first file that exists decides. If a .png is there but can't be read or decoded, the
    // result is null and the .jpg is not tried.
    for (const char* extension : {".png", ".jpg"}) {
        const std::filesystem::path file = *folder / PicturesFolderName / (id + extension);
        if (!IsFile(file)) continue;
        engine::Result<std::string> bytes = engine::Files::ReadRegularFile(file, PackArchive::MaxPictureBytes);
        if (!bytes) return nullptr;
        auto texture = std::make_shared<engine::Texture2D>();
        const std::string& b = bytes.value();
        if (!texture->LoadImage(std::vector<std::uint8_t>(b.begin(), b.end()))) return nullptr;
        return engine::Sprite::Create(texture, engine::Rect{0, 0, float(texture->width()), float(texture->height())},
                                      {0.5f, 0.5f});
    }
    return nullptr;
}

std::size_t ExternalCommunityLevelUtils::RemoveLeftovers(std::chrono::seconds minAge) {
    // Put together by hand because GetExternalLevelsFolder would create the root, and a clean-up
    // should not leave a new folder behind.
    const std::filesystem::path root = engine::Files::DataDir() / RootFolderName;
    std::size_t removed = 0;
    if (IsFolder(root)) {
        removed += engine::Files::RemoveStale(root, std::string(StagingPrefix) + "*", minAge);
        std::error_code ec;
        // The removals in the loop happen inside the pack folders and not among the entries of
        // root, so they don't disturb the iterator being advanced. An error while listing ends the
        // walk without throwing, and the archive cache is still cleaned afterwards.
        for (auto it = std::filesystem::directory_iterator(root, ec);
             !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
            if (!IsFolder(it->path())) continue;
            // WriteFileAtomic's temp files are ".<name>.tmp-<pid>-<n>".
            removed += engine::Files::RemoveStale(it->path(), ".*.tmp-*", minAge);
            removed += engine::Files::RemoveStale(it->path() / DataFolderName, ".*.tmp-*", minAge);
            removed += engine::Files::RemoveStale(it->path() / InfoFolderName, ".*.tmp-*", minAge);
        }
    }
    const std::filesystem::path archives = engine::Files::CacheDir() / LevelPackLoader::CacheFolderName;
    if (IsFolder(archives)) removed += engine::DownloadCache(archives).RemoveLeftovers(minAge);
    if (removed > 0) engine::Log::Info("packs: " + std::to_string(removed) + " leftovers of killed runs removed");
    return removed;
}

}  // namespace Skyhop
