#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

#include "engine/core/Math.h"

namespace Cubist::ChunkMath {

// Floor of a / b for b > 0, exact for every 32-bit value (rounds toward minus infinity).
constexpr std::int32_t FloorDiv(std::int32_t a, std::int32_t b) {
    std::int32_t q = a / b;
    return (a % b != 0 && a < 0) ? q - 1 : q;
}

// Origin of the chunk of edge `size` holding cell coordinate v (a multiple of size, at or below v).
constexpr std::int32_t Origin(std::int32_t v, std::int32_t size) {
    // Chunk sizes are powers of two in practice: masking floors negative cells too, without a division.
    if ((size & (size - 1)) == 0) return v & -size;
    return static_cast<std::int32_t>(static_cast<std::int64_t>(FloorDiv(v, size)) * size);
}

// Local coordinate of cell coordinate v inside its chunk, in 0..size-1.
constexpr std::int32_t Local(std::int32_t v, std::int32_t size) {
    return static_cast<std::int32_t>(static_cast<std::int64_t>(v) - Origin(v, size));
}

// Chunk origin of a cell, axis by axis.
constexpr engine::Vector3Int Origin(engine::Vector3Int cell, std::int32_t size) {
    return {Origin(cell.x, size), Origin(cell.y, size), Origin(cell.z, size)};
}

// Rounds a world coordinate down to its cell; values beyond the 32-bit range (and NaN) saturate.
inline std::int32_t FloorToCell(float v) {
    float f = std::floor(v);
    if (!(f >= -2147483648.0f)) return std::numeric_limits<std::int32_t>::min();
    if (f >= 2147483648.0f) return std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(f);
}

// The cell containing a world position (each component rounded toward minus infinity).
inline engine::Vector3Int ToCell(engine::Vector3 pos) {
    return {FloorToCell(pos.x), FloorToCell(pos.y), FloorToCell(pos.z)};
}

}  // namespace Cubist::ChunkMath
