#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "packs/ExternalCommunityLevelUtils.h"

namespace Skyhop {

// The stored packs as the pack screen and the saver use them.
class ILocalLevelPacksManager {
public:
    virtual ~ILocalLevelPacksManager() = default;
    // The stored pack's info, or none.
    virtual std::optional<LocalPackInfo> GetLocalPackInfo(const std::string& packId) = 0;
    // The stored pack's levels, or none.
    virtual std::shared_ptr<ILevelsList> GetPackLevels(const std::string& packId) = 0;
    // Removes the pack's folder.
    virtual void DeletePack(const std::string& packId) = 0;
    // Writes "info.json" into the folder; false when it could not be written.
    virtual bool WriteLocalPackInfo(const LocalPackInfo& info,
                                    const std::optional<std::filesystem::path>& packFolderPath) = 0;
    // The pack folder's path; none for an id that cannot name a folder.
    virtual std::optional<std::filesystem::path> GetFolderOfPackPath(const std::string& packId) = 0;
};

// Forwards to ExternalCommunityLevelUtils, giving stored levels the default preview.
class LocalLevelPacksManager : public ILocalLevelPacksManager {
public:
    explicit LocalLevelPacksManager(std::shared_ptr<engine::Sprite> defaultSprite)
        : _defaultSprite(std::move(defaultSprite)) {}

    std::optional<LocalPackInfo> GetLocalPackInfo(const std::string& packId) override {
        return ExternalCommunityLevelUtils::GetLocalPackInfo(packId);
    }
    std::shared_ptr<ILevelsList> GetPackLevels(const std::string& packId) override {
        return ExternalCommunityLevelUtils::GetPackLevels(packId, _defaultSprite);
    }
    void DeletePack(const std::string& packId) override { ExternalCommunityLevelUtils::DeletePack(packId); }
    bool WriteLocalPackInfo(const LocalPackInfo& info,
                            const std::optional<std::filesystem::path>& packFolderPath) override {
        return ExternalCommunityLevelUtils::WriteLocalPackInfo(info, packFolderPath);
    }
    std::optional<std::filesystem::path> GetFolderOfPackPath(const std::string& packId) override {
        return ExternalCommunityLevelUtils::GetFolderOfPackPath(packId);
    }

private:
    std::shared_ptr<engine::Sprite> _defaultSprite;
};

}  // namespace Skyhop
