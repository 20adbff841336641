#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "engine/data/Json.h"

namespace Skyhop {

// A range of built-in community level numbers whose map files share one resource folder; both ends inside.
struct PackRange {
    std::int32_t Start = 0;
    std::int32_t Finish = 0;

    // "Start_Finish" in decimal: the range 101 to 200 is "101_200".
    std::string ToString() const;

    static constexpr auto JsonFields() {
        return std::make_tuple(engine::json::Field("Start", &PackRange::Start),
                               engine::json::Field("Finish", &PackRange::Finish));
    }
};

// The main configuration asset, "MainConfig" among the resources.
class GameConfig {
public:
    // The resource name of the main configuration.
    static constexpr const char* ResourcePath = "MainConfig";

    // Level ids unlocked at every start of the game.
    std::vector<std::string> InitialLevelsIds;
    // Folders of built-in community level files, searched in this order.
    std::vector<PackRange> PackRanges;

    // The cached main configuration, loaded from "MainConfig" when none is cached. A missing or broken
    // asset is logged and gives an empty configuration that is not cached, so the next call looks again.
    static std::shared_ptr<GameConfig> Instance();

    // The resource path of a built-in level's map ("Levels/2018/2018_7" for "2018_007"); nullopt when
    // the id yields none. Never throws.
    std::optional<std::string> GetPathToLevelFile(std::string_view levelId) const;

    // Reads a configuration asset from the resources (the ConfigAssets loader); null when missing or broken.
    static std::shared_ptr<GameConfig> LoadAsset(std::string_view path);

    static constexpr auto JsonFields() {
        return std::make_tuple(engine::json::Field("InitialLevelsIds", &GameConfig::InitialLevelsIds),
                               engine::json::Field("PackRanges", &GameConfig::PackRanges));
    }

private:
    // "Levels/Community/<range>/Community_<number>" for the first range holding number, else nullopt.
    std::optional<std::string> GetCommunityPath(std::int32_t number) const;
};

}  // namespace Skyhop
