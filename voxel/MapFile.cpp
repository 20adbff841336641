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

std::string MapFileObject::ToJson() const {
    std::string pretty = engine::json::ToJson(*this, true);
    // The file form halves the writer's indentation: each run of four spaces, left to right, becomes two.
    // A run of n spaces becomes n / 4 pairs plus the n % 4 left over, which is the same as replacing
    // non-overlapping runs of four from the left.
    // Done in place: the text only ever gets shorter.
    std::size_t write = 0;
    std::size_t i = 0;
    const std::size_t n = pretty.size();
    while (i < n) {
        if (pretty[i] != ' ') {
            pretty[write++] = pretty[i++];
            continue;
        }
        std::size_t end = i;
        while (end < n && pretty[end] == ' ') ++end;
        const std::size_t run = end - i;
        const std::size_t keep = run / 4 * 2 + run % 4;
        for (std::size_t k = 0; k < keep; ++k) pretty[write++] = ' ';
        i = end;
    }
    pretty.resize(write);
    return pretty;
}

}  // namespace Cubist
