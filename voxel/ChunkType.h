#pragma once

#include <cstdint>
#include <string>

namespace Cubist {

// The three independent block layers of a level; stored as a 32-bit signed integer.
enum class ChunkType : std::int32_t {
    Common = 0,  // ordinary blocks; the player collides with them
    Hurt = 1,    // hazard blocks; contact fails the attempt
    Finish = 2,  // goal blocks; contact passes the level
};

// The layer's name as text ("Common", "Hurt", "Finish"); a value outside the three gives its number.
inline std::string ToString(ChunkType type) {
    switch (type) {
        case ChunkType::Common:
            return "Common";
        case ChunkType::Hurt:
            return "Hurt";
        case ChunkType::Finish:
            return "Finish";
    }
    return std::to_string(static_cast<std::int32_t>(type));
}

}  // namespace Cubist
