#include "voxel/MapFile.h"

namespace Cubist {

namespace {
// A block takes about 70 bytes in the file form with small coordinates; reserving for all of them up
// front keeps a big map's text from being copied over and over as it grows.
constexpr std::size_t kBytesPerBlock = 80;
}  // namespace

std::string MapFileObject::ToJson() const {
    std::string text;
    // One spare byte for the line feed the file adds.
    text.reserve(256 + 1 + kBytesPerBlock * (CommonBlocks.size() + FinishBlocks.size() + HurtBlocks.size()));
    // The file form indents two spaces per level (the engine's default pretty form uses four).
    engine::json::Writer writer(text, true, 2);
    engine::json::Codec<MapFileObject>::Write(writer, *this);
    return text;
}

}  // namespace Cubist
