#pragma once

#include <filesystem>
#include <string>

namespace assetgen {

// Writes Blocks/DefaultBlocks.json, Blocks/TerrainAtlas.png and Blocks/BlockIcons.png under root.
bool WriteBlocks(const std::filesystem::path& root, std::string& error);

}  // namespace assetgen
