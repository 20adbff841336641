#include "game/BlockCatalogue.h"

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
    engine::json::Result<Cubist::BlockDictionary> dictionary =
        engine::json::Read<Cubist::BlockDictionary>(*text);
    if (!dictionary.ok()) {
        return engine::Result<Cubist::BlockDictionary>::Failure(
            std::string(DictionaryPath) + " is not a block catalogue: " + dictionary.error());
    }
    return std::move(dictionary).value();
}

std::string BlockCatalogue::ListLine(const Cubist::BlockInfo& kind) {
    return std::to_string(kind.id) + "\t" + kind.blockName + "\t" + Cubist::ToString(kind.chunkType) + "\t" +
           (kind.transparent ? "true" : "false");
}

}  // namespace Skyhop
