#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "game/LevelInfo.h"

namespace Skyhop {

class CommunityLevelInfo;

// A link from one configuration asset to a level info: a resource path, or an object set in code.
struct LevelInfoRef {
    // Resource path of the linked CommunityLevelInfo asset; empty for no link.
    std::string path;
    // The linked object when set in code; wins over path.
    std::shared_ptr<CommunityLevelInfo> object;

    // The linked level (loaded through ConfigAssets by path); null for no link or a missing asset.
    std::shared_ptr<CommunityLevelInfo> Get() const;
};

// A picture named by resource path (a PNG, path without extension), loaded on first use and kept.
struct SpriteRef {
    // Resource path of the PNG; empty for no picture.
    std::string path;

    // The sprite (the whole picture, pivot in the middle); null for no path or a missing or broken file.
    std::shared_ptr<engine::Sprite> Get() const;
    // Get for a caller that can wait: the picture is fetched first when it is not at hand
    // (Resources::LoadBytesWhenReady); `done` runs on the main thread.
    void GetWhenReady(std::function<void(std::shared_ptr<engine::Sprite>)> done) const;
    // Uses this sprite instead of loading one.
    void Set(std::shared_ptr<engine::Sprite> sprite);

private:
    // The sprite of the PNG at `path`; null (logged) without its bytes.
    static std::shared_ptr<engine::Sprite> Decode(const std::string& path,
                                                  const std::optional<std::vector<std::uint8_t>>& bytes);

    mutable std::shared_ptr<engine::Sprite> _sprite;
    mutable bool _tried = false;
};

// A built-in level, a configuration asset. Its JSON form (resource paths without extension):
//   { "Type": "CommunityLevelInfo", "Id": "2018_1", "Number": 1, "NextLevel": "Levels/2018/Info/2018_2",
//     "LogoSprite": "Levels/Logos/2018_1", "Name": "First steps", "CreatorName": "Skyhop" }
// "Type" "CommunityLevelInfoV2" makes a CommunityLevelInfoV2 whose "LevelFile" names its map text.
class CommunityLevelInfo : public ICommunityLevelInfo {
public:
    std::string Id;
    std::int32_t Number = 0;
    LevelInfoRef NextLevel;
    SpriteRef LogoSprite;
    std::string Name;
    std::string CreatorName;

    // The map text asset: the one cached, else the shipped text at GameConfig's path for Id (cached when
    // found; a miss is not cached, so the next call looks again).
    virtual std::shared_ptr<const TextAsset> File() const;

    // Id.
    std::string id() const override { return Id; }
    // Number.
    std::int32_t number() const override { return Number; }
    // NextLevel's level, or null.
    std::shared_ptr<ILevelInfo> nextLevel() const override;
    // LogoSprite's sprite, or null.
    std::shared_ptr<engine::Sprite> logoSprite() const override { return LogoSprite.Get(); }
    // LogoSprite's sprite once it is at hand.
    void RequestLogo(std::function<void(std::shared_ptr<engine::Sprite>)> done) const override {
        LogoSprite.GetWhenReady(std::move(done));
    }
    // The text of File(), or nullopt when File() yields none.
    std::optional<std::string> levelData() const override;
    // Name.
    std::string levelName() const override { return Name; }
    // CreatorName.
    std::string creatorName() const override { return CreatorName; }

    // Reads the asset at a resource path (the ConfigAssets loader); null, logged, when missing or broken.
    static std::shared_ptr<CommunityLevelInfo> LoadAsset(std::string_view path);
    // Builds the asset from its JSON text; null with the reason in error when broken.
    static std::shared_ptr<CommunityLevelInfo> FromJson(std::string_view json, std::string& error);

private:
    mutable std::shared_ptr<const TextAsset> _file;
};

// A built-in level whose map text is set directly, with no resource lookup and no caching.
class CommunityLevelInfoV2 : public CommunityLevelInfo {
public:
    // The map text asset; null when none was set.
    std::shared_ptr<const TextAsset> LevelFile;

    // LevelFile unchanged.
    std::shared_ptr<const TextAsset> File() const override { return LevelFile; }
};

}  // namespace Skyhop
