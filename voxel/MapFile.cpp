#include "voxel/MapFile.h"

namespace Cubist {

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
