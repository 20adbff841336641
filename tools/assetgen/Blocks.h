#pragma once

#include <filesystem>
#include <string>

namespace assetgen {

// Writes Blocks/DefaultBlocks.json, Blocks/TerrainAtlas.png and Blocks/BlockIcons.png under root.
bool WriteBlocks(const std::filesystem::path& root, std::string& error);
// Writes the C++ header of the kinds' ids (Cubist::DefaultBlocks) to `header`, unless it already says
// the same; fails when two kinds would get one identifier.
bool WriteBlockIds(const std::filesystem::path& header, std::string& error);
// The text of that header.
std::string BlockIdsHeader();
// The identifier a kind's name gives ("Wood Planks" -> WoodPlanks).
std::string BlockIdName(const std::string& blockName);

}  // namespace assetgen
