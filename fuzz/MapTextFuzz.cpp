// The level map text: parse, the playability check, then what the tools and the terrain do with a map.
#include <cstdlib>

#include "fuzz/FuzzInput.h"
#include "voxel/MapTool.h"
#include "voxel/VoxelUtils.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text = fuzzing::Text(data, size);
    Cubist::MapFileObject map;
    try {
        map = Cubist::VoxelUtils::ReadMapFileObject(text);
    } catch (const engine::json::JsonError&) {
        return 0;
    }
    if (Cubist::PlayableProblem(map)) return 0;
    // The game's own form reads back to the same map.
    const Cubist::MapFileObject canonical = Cubist::MapTool::Canonical(map);
    const Cubist::MapFileObject again = Cubist::VoxelUtils::ReadPlayableMap(canonical.ToJson());
    if (again.ToJson() != canonical.ToJson()) std::abort();
    Cubist::MapTool::Summarise(map);
    return 0;
}
