#pragma once

#include <cstdint>
#include <string>
#include <tuple>

#include "engine/data/Json.h"

namespace Skyhop {

// A stored pack's "info.json" (compact JSON): the version stored and where its level chain starts.
struct LocalPackInfo {
    int Version = 0;
    std::string InitialLevelId;

    static constexpr auto JsonFields() {
        return std::make_tuple(engine::json::Field("Version", &LocalPackInfo::Version),
                               engine::json::Field("InitialLevelId", &LocalPackInfo::InitialLevelId));
    }
};

// A stored level's "Info/<id>.json" (pretty JSON).
struct ExternalLevelInfo {
    std::string Id;
    std::int32_t Number = 0;
    std::string NextLevelId;  // empty for the last level
    std::string LevelName;
    std::string CreatorName;

    static constexpr auto JsonFields() {
        return std::make_tuple(engine::json::Field("Id", &ExternalLevelInfo::Id),
                               engine::json::Field("Number", &ExternalLevelInfo::Number),
                               engine::json::Field("NextLevelId", &ExternalLevelInfo::NextLevelId),
                               engine::json::Field("LevelName", &ExternalLevelInfo::LevelName),
                               engine::json::Field("CreatorName", &ExternalLevelInfo::CreatorName));
    }
};

}  // namespace Skyhop
