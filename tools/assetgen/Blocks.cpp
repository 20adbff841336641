#include "tools/assetgen/Blocks.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <vector>

#include "engine/data/Json.h"
#include "tools/assetgen/Image.h"
#include "tools/assetgen/Tiles.h"
#include "voxel/BlockInfo.h"

namespace assetgen {

namespace {

using Cubist::ChunkType;

// One kind of the catalogue, in palette order. Its id is its position, and the game's code names it by
// the id (the header WriteBlockIds makes), so a kind keeps its place once maps use it.
struct KindDef {
    const char* name;
    Tile top, side, bottom;
    bool transparent;
    ChunkType layer;
};

// The palette shows the first 22 kinds by default, so everything a builder needs (hazards and the
// finish included) comes before the two extra kinds at the end.
const std::vector<KindDef>& Kinds() {
    using namespace Cubist;
    static const std::vector<KindDef> kinds = {
        {"Grass", Tile::GrassTop, Tile::GrassSide, Tile::Dirt, false, ChunkType::Common},
        {"Dirt", Tile::Dirt, Tile::Dirt, Tile::Dirt, false, ChunkType::Common},
        {"Stone", Tile::Stone, Tile::Stone, Tile::Stone, false, ChunkType::Common},
        {"Cobblestone", Tile::Cobblestone, Tile::Cobblestone, Tile::Cobblestone, false, ChunkType::Common},
        {"Sand", Tile::Sand, Tile::Sand, Tile::Sand, false, ChunkType::Common},
        {"Sandstone", Tile::SandstoneTop, Tile::SandstoneSide, Tile::SandstoneTop, false, ChunkType::Common},
        {"Wood Planks", Tile::Planks, Tile::Planks, Tile::Planks, false, ChunkType::Common},
        {"Log", Tile::LogTop, Tile::LogSide, Tile::LogTop, false, ChunkType::Common},
        {"Bricks", Tile::Bricks, Tile::Bricks, Tile::Bricks, false, ChunkType::Common},
        {"Snow", Tile::Snow, Tile::Snow, Tile::Snow, false, ChunkType::Common},
        {"Ice", Tile::Ice, Tile::Ice, Tile::Ice, true, ChunkType::Common},
        {"Glass", Tile::Glass, Tile::Glass, Tile::Glass, true, ChunkType::Common},
        {"Leaves", Tile::Leaves, Tile::Leaves, Tile::Leaves, true, ChunkType::Common},
        {"Clay", Tile::Clay, Tile::Clay, Tile::Clay, false, ChunkType::Common},
        {"Mossy Stone", Tile::MossyStone, Tile::MossyStone, Tile::MossyStone, false, ChunkType::Common},
        {"Metal Plate", Tile::MetalPlate, Tile::MetalPlate, Tile::MetalPlate, false, ChunkType::Common},
        {"Crate", Tile::Crate, Tile::Crate, Tile::Crate, false, ChunkType::Common},
        {"Marble", Tile::Marble, Tile::Marble, Tile::Marble, false, ChunkType::Common},
        {"Lava", Tile::Lava, Tile::Lava, Tile::Lava, false, ChunkType::Hurt},
        {"Spikes", Tile::SpikesTop, Tile::SpikesSide, Tile::MetalPlate, false, ChunkType::Hurt},
        {"Cactus", Tile::CactusTop, Tile::CactusSide, Tile::CactusTop, false, ChunkType::Hurt},
        {"Finish", Tile::Finish, Tile::Finish, Tile::Finish, false, ChunkType::Finish},
        {"Gravel", Tile::Gravel, Tile::Gravel, Tile::Gravel, false, ChunkType::Common},
        {"Basalt", Tile::BasaltTop, Tile::BasaltSide, Tile::BasaltTop, false, ChunkType::Common},
    };
    return kinds;
}

constexpr int AtlasTiling = 16;
constexpr int IconTiling = 8;
constexpr int IconCell = 64;

// Tiles get atlas indices in order of first use, row by row from the top left.
class TileIndex {
public:
    int Of(Tile t) {
        auto [it, added] = mIndex.emplace(t, int(mOrder.size()));
        if (added) mOrder.push_back(t);
        return it->second;
    }
    const std::vector<Tile>& order() const { return mOrder; }

private:
    std::map<Tile, int> mIndex;
    std::vector<Tile> mOrder;
};

// Samples a tile at (u, v) in 0..1, v = 0 at the top row.
Rgba Sample(const Image& tile, float u, float v) {
    const int x = std::clamp(int(u * float(tile.width())), 0, tile.width() - 1);
    const int y = std::clamp(int(v * float(tile.height())), 0, tile.height() - 1);
    return tile.At(x, y);
}

// A cube in a 2:1 view from above: the top face and the two faces toward the viewer, lit from the left.
void DrawCubeIcon(Image& sheet, int cellX, int cellY, const Image& top, const Image& side, bool transparent) {
    const float a = 28.0f, b = 14.0f, h = 32.0f;  // half width, half height of the top, side height
    const float cx = 32.0f, cy = 34.0f;
    constexpr int S = 4;  // samples per pixel side
    for (int py = 0; py < IconCell; ++py) {
        for (int px = 0; px < IconCell; ++px) {
            float r = 0, g = 0, bl = 0, al = 0;
            for (int sy = 0; sy < S; ++sy) {
                for (int sx = 0; sx < S; ++sx) {
                    const float x = float(px) + (float(sx) + 0.5f) / S - cx;
                    const float y = float(py) + (float(sy) + 0.5f) / S;
                    Rgba c{0, 0, 0, 0};
                    bool hit = false;
                    // Top face: x = (u - w) a, y = cy - h + (u + w) b.
                    const float sum = (y - (cy - h)) / b, diff = x / a;
                    const float u = (sum + diff) / 2, w = (sum - diff) / 2;
                    if (u >= 0 && u <= 1 && w >= 0 && w <= 1) {
                        c = Sample(top, u, w);
                        hit = true;
                    } else if (x <= 0) {
                        // Left face (w = 1): x = (u - 1) a, y = cy - v h + (u + 1) b.
                        const float fu = x / a + 1;
                        const float fv = (cy + (fu + 1) * b - y) / h;
                        if (fu >= 0 && fu <= 1 && fv >= 0 && fv <= 1) {
                            c = Sample(side, fu, 1 - fv).Scaled(0.82f);
                            hit = true;
                        }
                    } else {
                        // Right face (u = 1): x = (1 - w) a, y = cy - v h + (1 + w) b.
                        const float fw = 1 - x / a;
                        const float fv = (cy + (1 + fw) * b - y) / h;
                        if (fw >= 0 && fw <= 1 && fv >= 0 && fv <= 1) {
                            c = Sample(side, 1 - fw, 1 - fv).Scaled(0.64f);
                            hit = true;
                        }
                    }
                    if (!hit) continue;
                    // See-through kinds still need a visible body on the palette.
                    const float alpha = transparent ? std::max(c.a, 0.35f) : c.a;
                    r += c.r * alpha;
                    g += c.g * alpha;
                    bl += c.b * alpha;
                    al += alpha;
                }
            }
            const float n = float(S * S);
            if (al <= 0) continue;
            sheet.Set(cellX * IconCell + px, cellY * IconCell + py, {r / al, g / al, bl / al, al / n});
        }
    }
}

}  // namespace

bool WriteBlocks(const std::filesystem::path& root, std::string& error) {
    TileIndex tiles;
    Cubist::BlockDictionary dictionary;
    for (std::size_t k = 0; k < Kinds().size(); ++k) {
        const KindDef& kind = Kinds()[k];
        Cubist::BlockInfo info;
        info.id = std::int16_t(k);
        info.blockName = kind.name;
        info.transparent = kind.transparent;
        info.chunkType = kind.layer;
        info.blockTexture.top = tiles.Of(kind.top);
        const int side = tiles.Of(kind.side);
        info.blockTexture.front = info.blockTexture.left = info.blockTexture.back = info.blockTexture.right =
            side;
        info.blockTexture.bottom = tiles.Of(kind.bottom);
        dictionary.blocksInfo.push_back(info);
    }
    if (int(tiles.order().size()) > AtlasTiling * AtlasTiling) {
        error = "more tiles than the atlas holds";
        return false;
    }
    if (int(Kinds().size()) > IconTiling * IconTiling) {
        error = "more kinds than the icon sheet holds";
        return false;
    }

    std::map<Tile, Image> painted;
    Image atlas(AtlasTiling * TileSize, AtlasTiling * TileSize);
    for (std::size_t i = 0; i < tiles.order().size(); ++i) {
        const Tile t = tiles.order()[i];
        const Image& img = painted.emplace(t, PaintTile(t)).first->second;
        atlas.Blit(img, int(i % AtlasTiling) * TileSize, int(i / AtlasTiling) * TileSize);
    }

    Image icons(IconTiling * IconCell, IconTiling * IconCell);
    for (std::size_t k = 0; k < Kinds().size(); ++k) {
        const KindDef& kind = Kinds()[k];
        DrawCubeIcon(icons, int(k % IconTiling), int(k / IconTiling), painted.at(kind.top),
                     painted.at(kind.side), kind.transparent);
    }

    const std::filesystem::path folder = root / "Blocks";
    return WriteFileAtomically(folder / "DefaultBlocks.json", engine::json::ToJson(dictionary, true) + "\n",
                               error) &&
           atlas.WritePng(folder / "TerrainAtlas.png", error) &&
           icons.WritePng(folder / "BlockIcons.png", error);
}

std::string BlockIdName(const std::string& blockName) {
    std::string id;
    for (char c : blockName)
        if (std::isalnum(static_cast<unsigned char>(c))) id += c;
    return id;
}

std::string BlockIdsHeader() {
    std::ostringstream out;
    out << "// Made by tools/assetgen from its block kinds at build time; edit the kinds there, not this "
           "file.\n"
           "#pragma once\n\n#include <cstdint>\n\nnamespace Cubist {\n\n"
           "// The kinds of the default block catalogue (\"Blocks/DefaultBlocks\"): a block's id is its "
           "position\n"
           "// there.\nnamespace DefaultBlocks {\nenum Id : std::int16_t {\n";
    for (std::size_t k = 0; k < Kinds().size(); ++k)
        out << "    " << BlockIdName(Kinds()[k].name) << " = " << k << ",\n";
    out << "    Count = " << Kinds().size()
        << "\n};\n}  // namespace DefaultBlocks\n\n}  // namespace Cubist\n";
    return out.str();
}

bool WriteBlockIds(const std::filesystem::path& header, std::string& error) {
    std::set<std::string> names;
    for (const KindDef& kind : Kinds()) {
        const std::string name = BlockIdName(kind.name);
        if (name.empty() || std::isdigit(static_cast<unsigned char>(name[0])) || name == "Count" ||
            !names.insert(name).second) {
            error = std::string("the kind \"") + kind.name + "\" gives no identifier of its own";
            return false;
        }
    }
    const std::string text = BlockIdsHeader();
    // An unchanged header keeps its time, so a rebuilt assetgen recompiles nothing that includes it.
    std::ifstream old(header, std::ios::binary);
    std::ostringstream current;
    current << old.rdbuf();
    if (old && current.str() == text) return true;
    std::error_code ec;
    std::filesystem::create_directories(header.parent_path(), ec);
    return WriteFileAtomically(header, text, error);
}

}  // namespace assetgen
