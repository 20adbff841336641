#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace engine {
class Sprite;
}

namespace Skyhop {

// One playable level, as every list screen, the level scene, the packs and analytics see it.
class ILevelInfo {
public:
    virtual ~ILevelInfo() = default;
    // The level id: a series word, "_" and the level number ("2018_12").
    virtual std::string id() const = 0;
    // The number shown to the player.
    virtual std::int32_t number() const = 0;
    // The level that passing this one unlocks; null for the last level of a series or pack.
    virtual std::shared_ptr<ILevelInfo> nextLevel() const = 0;
    // The picture of the level's list item and detail panel; null when it has none.
    virtual std::shared_ptr<engine::Sprite> logoSprite() const = 0;
    // The level's map text; nullopt when it cannot be found.
    virtual std::optional<std::string> levelData() const = 0;
    // logoSprite() for a screen that can wait while the picture is fetched (a page fetches each when a
    // screen first shows it); `done` runs on the main thread, at once when the picture is at hand.
    virtual void RequestLogo(std::function<void(std::shared_ptr<engine::Sprite>)> done) const {
        done(logoSprite());
    }
};

// A level with a name and an author, shown on the community screens.
class ICommunityLevelInfo : public ILevelInfo {
public:
    // The level's name.
    virtual std::string levelName() const = 0;
    // The name of whoever made it.
    virtual std::string creatorName() const = 0;
    // The level's own preview picture (PNG or JPEG bytes) when it carries one, as a downloaded pack may.
    virtual std::optional<std::string> pictureBytes() const { return std::nullopt; }
};

// An ordered list of community levels (a built-in pack or a downloaded one).
class ILevelsList {
public:
    virtual ~ILevelsList() = default;
    // The levels in list order.
    virtual std::vector<std::shared_ptr<ICommunityLevelInfo>> levels() const = 0;
};

// A text asset of the shipped resources: where it came from and its text.
struct TextAsset {
    std::string path;
    std::string text;
};

}  // namespace Skyhop
