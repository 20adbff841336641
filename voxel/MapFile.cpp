#include "voxel/MapFile.h"

namespace Cubist {

std::string MapFileObject::ToJson() const {
    std::string pretty = engine::json::ToJson(*this, true);
    // The file form halves the writer's indentation: each run of four spaces, left to right, becomes two.
    std::string out;
    out.reserve(pretty.size());
    for (std::size_t i = 0; i < pretty.size();) {
        if (pretty.compare(i, 4, "    ") == 0) {
            out.append("  ");
            i += 4;
        } else {
            out.push_back(pretty[i++]);
        }
    }
    return out;
}

}  // namespace Cubist
