#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "game/LevelInfo.h"

namespace Skyhop {

// A level of a stored pack. Its map text is read from the pack folder on first use and kept.
class ExternalCommunityLevelInfo : public ICommunityLevelInfo {
public:
    ExternalCommunityLevelInfo(std::string packId, std::string id, std::int32_t number, std::string levelName,
                               std::string creatorName, std::shared_ptr<ExternalCommunityLevelInfo> nextLevel,
                               std::shared_ptr<engine::Sprite> sprite);

    std::string id() const override { return _id; }
    std::int32_t number() const override { return _number; }
    std::shared_ptr<ILevelInfo> nextLevel() const override { return _nextLevel; }
    // The level's own picture when its pack carried one, else the pack screen's default preview.
    std::shared_ptr<engine::Sprite> logoSprite() const override;
    // The stored map text; nullopt while its file is missing (looked for again on the next call).
    std::optional<std::string> levelData() const override;
    std::string levelName() const override { return _levelName; }
    std::string creatorName() const override { return _creatorName; }
    // The pack this level belongs to.
    const std::string& packId() const { return _packId; }

private:
    std::string _packId;
    std::string _id;
    std::int32_t _number;
    std::string _levelName;
    std::string _creatorName;
    std::shared_ptr<ExternalCommunityLevelInfo> _nextLevel;
    std::shared_ptr<engine::Sprite> _sprite;
    mutable std::optional<std::string> _levelData;
    mutable std::shared_ptr<engine::Sprite> mOwnPicture;
    mutable bool mPictureLooked = false;
};

// A list of community levels held in memory.
class ExternalLevelsList : public ILevelsList {
public:
    explicit ExternalLevelsList(std::vector<std::shared_ptr<ICommunityLevelInfo>> levels)
        : _levels(std::move(levels)) {}
    // A fresh copy, in list order.
    std::vector<std::shared_ptr<ICommunityLevelInfo>> levels() const override { return _levels; }

private:
    std::vector<std::shared_ptr<ICommunityLevelInfo>> _levels;
};

}  // namespace Skyhop
