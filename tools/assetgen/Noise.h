#pragma once

#include <cmath>
#include <cstdint>

namespace assetgen {

// Integer hash of a lattice point: the same inputs give the same picture on every machine.
inline std::uint32_t Hash(int x, int y, std::uint32_t seed) {
    std::uint32_t h = seed * 0x9E3779B1u ^ std::uint32_t(x) * 0x85EBCA77u ^ std::uint32_t(y) * 0xC2B2AE3Du;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    h *= 0x297A2D39u;
    h ^= h >> 15;
    return h;
}

// A number in [0, 1) fixed by the lattice point and seed.
inline float Rand(int x, int y, std::uint32_t seed) {
    return float(Hash(x, y, seed) >> 8) / float(1u << 24);
}

inline int Wrap(int v, int period) {
    return ((v % period) + period) % period;
}

// Smooth value noise in [0, 1] over a lattice that repeats every `period` cells, so tiles join seamlessly.
inline float ValueNoise(float x, float y, int period, std::uint32_t seed) {
    const int x0 = int(std::floor(x)), y0 = int(std::floor(y));
    const float fx = x - float(x0), fy = y - float(y0);
    const float sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
    auto v = [&](int ix, int iy) { return Rand(Wrap(ix, period), Wrap(iy, period), seed); };
    const float top = v(x0, y0) + (v(x0 + 1, y0) - v(x0, y0)) * sx;
    const float bottom = v(x0, y0 + 1) + (v(x0 + 1, y0 + 1) - v(x0, y0 + 1)) * sx;
    return top + (bottom - top) * sy;
}

// Octaves of value noise over a 16-pixel tile, starting with cells of `cell` pixels; in [0, 1].
inline float TileFbm(int px, int py, int cell, int octaves, std::uint32_t seed) {
    float sum = 0, weight = 0, amplitude = 1;
    for (int o = 0; o < octaves && cell >= 1; ++o) {
        sum += amplitude * ValueNoise(float(px) / float(cell), float(py) / float(cell), 16 / cell,
                                      seed + std::uint32_t(o) * 101u);
        weight += amplitude;
        amplitude *= 0.5f;
        cell /= 2;
    }
    return weight > 0 ? sum / weight : 0;
}

// A small deterministic generator for the sounds.
class Random {
public:
    explicit Random(std::uint64_t seed) : mState(seed ? seed : 1) {}
    // A number in [0, 1).
    float Next() {
        mState ^= mState << 13;
        mState ^= mState >> 7;
        mState ^= mState << 17;
        return float(mState >> 40) / float(1ull << 24);
    }
    // A number in [-1, 1).
    float Signed() { return Next() * 2 - 1; }

private:
    std::uint64_t mState;
};

}  // namespace assetgen
