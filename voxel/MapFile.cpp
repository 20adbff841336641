// Whether a parsed map is playable (blocks within the extent, a finite start near the blocks), and the
// map's file form. Easy to get wrong: the start is tested for being finite first, since a NaN fails every
// comparison and would pass the distance test, and the box spans each block's whole cell.
#include "voxel/MapFile.h"

#include <algorithm>
#include <cmath>

namespace Cubist {

std::optional<std::string> PlayableProblem(const MapFileObject& map) {
    const auto beyond = [](std::int32_t v) { return v < -MapExtent || v > MapExtent; };
    bool any = false;
    std::int64_t lo[3] = {0, 0, 0}, hi[3] = {0, 0, 0};
    for (const auto* list : {&map.CommonBlocks, &map.FinishBlocks, &map.HurtBlocks}) {
        for (const BlockEntity& b : *list) {
            if (beyond(b.x) || beyond(b.y) || beyond(b.z))
                return "block (" + std::to_string(b.x) + ", " + std::to_string(b.y) + ", " +
                       std::to_string(b.z) + ") lies beyond ±" + std::to_string(MapExtent);
            const std::int64_t c[3] = {b.x, b.y, b.z};
            for (int i = 0; i < 3; ++i) {
                lo[i] = any ? std::min(lo[i], c[i]) : c[i];
                hi[i] = any ? std::max(hi[i], c[i] + 1) : c[i] + 1;
            }
            any = true;
        }
    }
    const StartPositionInfo& s = map.StartPositionInfo;
    if (!std::isfinite(s.posX) || !std::isfinite(s.posY) || !std::isfinite(s.posZ) || !std::isfinite(s.rotY))
        return std::string("the start is not a finite position");
    if (!any) {  // an empty map: around the origin
        hi[0] = hi[1] = hi[2] = 1;
    }
    const float p[3] = {s.posX, s.posY, s.posZ};
    for (int i = 0; i < 3; ++i) {
        if (p[i] < float(lo[i]) - MaxStartDistance || p[i] > float(hi[i]) + MaxStartDistance)
            return "the start (" + std::to_string(s.posX) + ", " + std::to_string(s.posY) + ", " +
                   std::to_string(s.posZ) + ") is far from every block";
    }
    return std::nullopt;
}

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
