/*
 * Gives a voxel terrain its shipped look: the block dictionary, the atlas material and the numbers
 * that place tiles in the atlas. UseShippedBlocks does the whole set-up and calls
 * BlockTerrainMaterial for the material. An asset that does not load does not stop the scene: the
 * terrain then gets an untextured material or an empty dictionary.
 */
#include "scenes/BlockTerrainSetup.h"

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Log.h"
#include "engine/data/Resources.h"
#include "engine/render/Texture2D.h"
#include "game/BlockCatalogue.h"
#include "voxel/VoxelTerrain.h"

namespace Skyhop {

engine::MaterialPtr BlockTerrainMaterial(const char* scene) {
    auto material = std::make_shared<engine::Material>("Terrain");
    material->alphaClip = true;  // glass and leaves are cut out of the atlas
    std::optional<std::vector<std::uint8_t>> bytes =
        engine::Resources::LoadBytes(BlockCatalogue::AtlasPath, "png");
    if (!bytes) {
        engine::Log::Error(std::string(scene) + ": no block atlas at " + BlockCatalogue::AtlasPath);
        return material;
    }
    auto atlas = std::make_shared<engine::Texture2D>();
    if (!atlas->LoadImage(*bytes)) return material;
    // Point filtering keeps the texels of a block sharp and does not blend in the neighbouring
    // tile.
    atlas->filterMode = engine::FilterMode::Point;
    atlas->wrapMode = engine::TextureWrapMode::Clamp;
    material->mainTexture = std::move(atlas);
    return material;
}

void UseShippedBlocks(Cubist::VoxelTerrain& terrain, const char* scene) {
    engine::Result<Cubist::BlockDictionary> blocks = BlockCatalogue::LoadDefault();
    if (blocks.ok()) {
        terrain.blockDictionary = std::make_shared<Cubist::BlockDictionary>(std::move(blocks).value());
    } else {
        engine::Log::Error(std::string(scene) + ": " + blocks.error());
        // The terrain still gets a dictionary object, so code that follows the pointer finds no
        // kinds instead of null.
        terrain.blockDictionary = std::make_shared<Cubist::BlockDictionary>();
    }
    terrain.material = BlockTerrainMaterial(scene);
    terrain.tiling = BlockCatalogue::AtlasTiling;
    terrain.UVPadding = BlockCatalogue::TileInset;
}

}  // namespace Skyhop
