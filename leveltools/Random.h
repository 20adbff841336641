#pragma once

#include <cstdint>
#include <string_view>

namespace Skyhop::LevelTools {

// Our own seeded generator (xoshiro256** seeded through splitmix64). The standard distributions differ
// between library versions, and a level must come out the same on every machine, so the ranges are
// drawn here too.
class Random {
public:
    // A generator whose whole sequence follows from `seed`.
    explicit Random(std::uint64_t seed) {
        for (std::uint64_t& s : mState) s = SplitMix(seed);
    }

    // The next 64 random bits.
    std::uint64_t Next() {
        const std::uint64_t result = Rotl(mState[1] * 5, 7) * 9;
        const std::uint64_t t = mState[1] << 17;
        mState[2] ^= mState[0];
        mState[3] ^= mState[1];
        mState[1] ^= mState[2];
        mState[0] ^= mState[3];
        mState[2] ^= t;
        mState[3] = Rotl(mState[3], 45);
        return result;
    }
    // An integer in [lo, hi], both ends included (lo when hi < lo).
    int Range(int lo, int hi) {
        if (hi <= lo) return lo;
        const std::uint64_t span = std::uint64_t(std::int64_t(hi) - lo) + 1;
        // Multiply-shift: unbiased enough for level shapes and identical everywhere.
        const unsigned __int128 m = static_cast<unsigned __int128>(Next()) * span;
        return lo + int(std::uint64_t(m >> 64));
    }
    // A number in [0, 1).
    double Unit() { return double(Next() >> 11) * (1.0 / 9007199254740992.0); }
    // True with probability p.
    bool Chance(double p) { return Unit() < p; }

    // A 64-bit hash of a text (FNV-1a), for seeds made from level ids.
    static std::uint64_t Hash(std::string_view text) {
        std::uint64_t h = 1469598103934665603ull;
        for (char c : text) {
            h ^= std::uint8_t(c);
            h *= 1099511628211ull;
        }
        return h;
    }
    // Mixes two values into one seed.
    static std::uint64_t Mix(std::uint64_t a, std::uint64_t b) {
        std::uint64_t x = a ^ (b + 0x9E3779B97F4A7C15ull + (a << 6) + (a >> 2));
        return SplitMix(x);
    }

private:
    static std::uint64_t Rotl(std::uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }
    static std::uint64_t SplitMix(std::uint64_t& x) {
        std::uint64_t z = (x += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    std::uint64_t mState[4];
};

}  // namespace Skyhop::LevelTools
