/*
 * Reads the block dictionary and refuses one that the rest of the game could not index by.
 * LoadDefault fetches the text and hands it to Parse, which reads the JSON and then checks kind
 * after kind. The first problem ends the check and comes back as a failure with its reason, so a
 * caller gets either a whole checked dictionary or none.
 */
#include "game/BlockCatalogue.h"

#include <set>

#include "engine/data/Json.h"
#include "engine/data/Resources.h"
#include "voxel/ChunkType.h"

namespace Skyhop {

engine::Result<Cubist::BlockDictionary> BlockCatalogue::LoadDefault() {
    std::optional<std::string> text = engine::Resources::LoadText(DictionaryPath);
    if (!text) {
        return engine::Result<Cubist::BlockDictionary>::Failure(std::string("no block catalogue at ") +
                                                                DictionaryPath + " under " +
                                                                engine::Resources::Root().string());
    }
    return Parse(*text);
}

engine::Result<Cubist::BlockDictionary> BlockCatalogue::Parse(std::string_view text) {
    using R = engine::Result<Cubist::BlockDictionary>;
    // Puts the same opening on each reason; it names DictionaryPath even when the caller's text
    // came from elsewhere.
    auto fail = [](const std::string& why) {
        return R::Failure(std::string(DictionaryPath) + " is not a block catalogue: " + why);
    };
    engine::json::Result<Cubist::BlockDictionary> dictionary =
        engine::json::Read<Cubist::BlockDictionary>(text);
    if (!dictionary.ok()) return fail(dictionary.error());
    const Cubist::BlockDictionary& d = dictionary.value();
    if (d.blocksInfo.empty()) return fail("it has no block kinds");
    std::set<int> ids;
    // 16 * 16 = 256, so tiles run from 0 to 255.
    const int tiles = AtlasTiling * AtlasTiling;
    for (const Cubist::BlockInfo& kind : d.blocksInfo) {
        if (kind.id < 0) return fail("id " + std::to_string(kind.id) + " is not a block id");
        // insert reports false in second when the id is already in the set.
        if (!ids.insert(kind.id).second) return fail("id " + std::to_string(kind.id) + " is given twice");
        const int layer = static_cast<int>(kind.chunkType);
        // Finish is taken as the highest layer: a layer numbered after it is refused until this
        // bound is moved.
        if (layer < 0 || layer > static_cast<int>(Cubist::ChunkType::Finish))
            return fail("kind " + std::to_string(kind.id) + " has an unknown layer " + std::to_string(layer));
        const Cubist::BlockTexture& t = kind.blockTexture;
        // All six faces are checked, so a single face with tile 256 refuses the whole catalogue.
        for (int tile : {t.front, t.left, t.back, t.right, t.top, t.bottom}) {
            if (tile < 0 || tile >= tiles)
                return fail("kind " + std::to_string(kind.id) + " uses tile " + std::to_string(tile) +
                            ", outside the atlas's 0.." + std::to_string(tiles - 1));
        }
    }
    // d refers into dictionary, so the value is moved out only after the last use of d.
    return std::move(dictionary).value();
}

std::string BlockCatalogue::ListLine(const Cubist::BlockInfo& kind) {
    // No line end is added; that is left to the caller.
    return std::to_string(kind.id) + "\t" + kind.blockName + "\t" + Cubist::ToString(kind.chunkType) + "\t" +
           (kind.transparent ? "true" : "false");
}

}  // namespace Skyhop
