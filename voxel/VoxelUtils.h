#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "engine/data/Json.h"
#include "voxel/MapFile.h"

namespace Cubist {

// Static helpers for the map text.
class VoxelUtils {
public:
    VoxelUtils() = delete;

    // Parses JSON text into a new T; throws engine::json::JsonError when the text is not valid JSON for T.
    template <class T>
    static T ReadJson(std::string_view text) {
        return engine::json::ReadOrThrow<T>(text);
    }
    // Parses a level map text; throws engine::json::JsonError when it is not a map.
    static MapFileObject ReadMapFileObject(std::string_view json) { return ReadJson<MapFileObject>(json); }
    // ReadMapFileObject, then PlayableProblem: a map beyond the bounds raises JsonError("not a playable
    // map: ..."). The loaders, `map check` and the solver read maps this way.
    static MapFileObject ReadPlayableMap(std::string_view json) {
        MapFileObject map = ReadMapFileObject(json);
        if (std::optional<std::string> problem = PlayableProblem(map))
            throw engine::json::JsonError("not a playable map: " + *problem);
        return map;
    }
};

}  // namespace Cubist
