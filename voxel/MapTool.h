#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "voxel/BlockInfo.h"
#include "voxel/MapFile.h"

namespace Cubist::MapTool {

// The largest map file the tools read.
inline constexpr std::uint64_t MaxMapFileBytes = Cubist::MaxMapFileBytes;

// Where the default block catalogue lives among the shipped resources.
inline constexpr const char* DefaultCataloguePath = "Blocks/DefaultBlocks";

// What a map holds once loaded into a terrain (later entries replace earlier ones, id -1 removes).
struct MapSummary {
    struct Layer {
        std::size_t entries = 0;  // entries in the list
        std::size_t blocks = 0;   // blocks left after loading
        std::size_t chunks = 0;   // chunks the terrain makes for it
    };
    std::array<Layer, 3> layers;    // Common, Finish, Hurt (the member order)
    bool empty = true;              // no block at all after loading
    engine::Vector3Int min, max;    // the cells at the corners of the bounding box (inclusive)
    std::vector<std::int16_t> ids;  // every id used, ascending
    int chunkSize = 16;
};

// Loads the map's lists the way the terrain does and counts what it holds.
MapSummary Summarise(const MapFileObject& map, int chunkSize = 16);

// The map as the level builder would write it after loading it: per layer (Common, Finish, Hurt) the
// blocks of each chunk in the order the chunks were made, inside a chunk by ascending local x, y, z.
MapFileObject Canonical(const MapFileObject& map, int chunkSize = 16);

// The default block catalogue, or why it is not there (missing resource or bad text).
struct Catalogue {
    std::optional<BlockDictionary> dictionary;
    std::string problem;
};
Catalogue LoadDefaultCatalogue();

// `skyhop map check FILE`: parses the file and prints its summary to out; errors go to err as one line.
// Returns 0 when the file parses as a map, 1 otherwise.
int Check(const std::filesystem::path& file, const Catalogue& catalogue, std::ostream& out,
          std::ostream& err);

// `skyhop map fmt FILE [-o OUT]`: rewrites the map in the game's own form with one final line feed, into
// OUT ("-" for standard output) or back into FILE. A file that does not parse is left untouched.
// Returns 0 on success, 1 otherwise.
int Format(const std::filesystem::path& file, const std::optional<std::string>& output, std::ostream& out,
           std::ostream& err);

}  // namespace Cubist::MapTool
