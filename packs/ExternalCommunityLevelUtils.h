#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "packs/ExternalCommunityLevelInfo.h"
#include "packs/LocalPackInfo.h"

namespace Skyhop {

// Stored packs on the device:
//   <data>/ExternalCommunityLevels/<packId>/info.json        LocalPackInfo; present = the pack is stored
//   <data>/ExternalCommunityLevels/<packId>/Data/<id>.json   a level's map text
//   <data>/ExternalCommunityLevels/<packId>/Info/<id>.json   a level's ExternalLevelInfo
// Pack and level ids that are not valid content ids (Content::IsValidId) name no path: every operation
// treats them as absent, so nothing outside a pack's own folder is ever read, written or deleted.
class ExternalCommunityLevelUtils {
public:
    static constexpr const char* RootFolderName = "ExternalCommunityLevels";
    static constexpr const char* InfoFileName = "info.json";
    static constexpr const char* DataFolderName = "Data";
    static constexpr const char* InfoFolderName = "Info";
    // Where a pack keeps the preview pictures its archive carried: "Pictures/<level id>.png" or ".jpg".
    static constexpr const char* PicturesFolderName = "Pictures";
    // Names beside the pack folders that a pack is written under before it is swapped in whole.
    static constexpr const char* StagingPrefix = ".tmp-";

    // The root of all stored packs, created when missing.
    static std::filesystem::path GetExternalLevelsFolder();
    // Where the pack's folder is (whether or not it exists); none for an invalid id.
    static std::optional<std::filesystem::path> GetFolderOfPackPath(const std::string& packId);
    // The pack's folder when it exists.
    static std::optional<std::filesystem::path> GetFolderOfPack(const std::string& packId);
    // The pack's "info.json"; none when missing or unreadable.
    static std::optional<LocalPackInfo> GetLocalPackInfo(const std::string& packId);
    // Writes info as compact JSON to packFolderPath/info.json (replacing it); nothing without a folder.
    // False when the write failed.
    static bool WriteLocalPackInfo(const LocalPackInfo& info,
                                   const std::optional<std::filesystem::path>& packFolderPath);
    // The whole text of the level's map file; none when missing.
    static std::optional<std::string> GetLevelData(const std::string& packId, const std::string& id);
    // The stored level and, built at once, the chain of levels after it; none when the pack folder or
    // the level's info file is missing. The chain stops at an id already in it, at a missing info file
    // and after as many levels as the pack has info files.
    static std::shared_ptr<ExternalCommunityLevelInfo> GetExternalCommunityLevelInfo(
        const std::string& packId, const std::string& id,
        const std::shared_ptr<engine::Sprite>& defaultSprite);
    // The stored pack's levels from InitialLevelId along the chain; none when not stored or the first
    // level is missing.
    static std::shared_ptr<ILevelsList> GetPackLevels(const std::string& packId,
                                                      const std::shared_ptr<engine::Sprite>& defaultSprite);
    // The level's own stored picture as a sprite; none when the pack carried none for it (or it is unreadable).
    static std::shared_ptr<engine::Sprite> GetLevelPicture(const std::string& packId, const std::string& id);
    // Removes the pack's folder with everything in it; any error is swallowed (logged).
    static void DeletePack(const std::string& packId);
    // At start-up: clears what killed runs left, each only when last changed at least minAge ago (never
    // what a live run writes): pack copies being written (".tmp-*" beside the packs), temp files of
    // replaced files inside the stored packs, and in the archive cache ("PackArchives") partial downloads
    // and older versions beside a newer one. Returns how many went.
    static std::size_t RemoveLeftovers(std::chrono::seconds minAge = std::chrono::seconds(60));

private:
    static std::optional<ExternalLevelInfo> GetLevelInfo(const std::filesystem::path& packFolder,
                                                         const std::string& id);
};

}  // namespace Skyhop
