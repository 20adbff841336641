/*
 * Builds floating islands as cells in three layers and turns them into a map object. Generate lays
 * the central island, the ring, the stepping-stone routes and the far specks into one World, and
 * as later writes win, that order settles overlaps. BuildIsland shapes each island's columns from
 * noise, then decorates them. No running random stream is used: each chance is a hash of
 * coordinates or an index with a seed, so adding a draw in one place doesn't shift the others.
 * FindPalette has to supply the block ids first.
 */
#include "tools/menuworld/MenuWorld.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <tuple>
#include <vector>

namespace menuworld {

namespace {

using Cubist::BlockEntity;

// Each input gets its own odd multiplier, so that swapping x and z normally changes the result,
// and the shifts and multiplications then spread small differences over all the bits. Unsigned
// arithmetic wraps, so negative coordinates are well defined. Changing a constant changes every
// generated map.
std::uint32_t Hash(int x, int y, int z, std::uint32_t seed) {
    std::uint32_t h = seed * 0x9E3779B1u ^ std::uint32_t(x) * 0x85EBCA77u ^ std::uint32_t(y) * 0xC2B2AE3Du ^
                      std::uint32_t(z) * 0x27D4EB2Fu;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    h *= 0x297A2D39u;
    h ^= h >> 15;
    return h;
}

// A number in [0, 1) fixed by the cell and the seed.
float Rand(int x, int y, int z, std::uint32_t seed) {
    // The 24 bits left by the shift fit a float exactly, so the largest result is
    // 16777215/16777216. Converting all 32 bits could round up to 1 and break the half-open range.
    return float(Hash(x, y, z, seed) >> 8) / float(1u << 24);
}

// Smooth 2D value noise in [0, 1].
float Noise(float x, float z, std::uint32_t seed) {
    // floor, not a plain cast, keeps the fraction in range below zero: -0.25 gives cell -1 and
    // fraction 0.75, where a cast would give cell 0 and fraction -0.25.
    const int x0 = int(std::floor(x)), z0 = int(std::floor(z));
    const float fx = x - float(x0), fz = z - float(z0);
    // These weights flatten out at 0 and 1, so no crease shows along the lattice lines; a fraction
    // of 0.25 becomes 0.15625.
    const float sx = fx * fx * (3 - 2 * fx), sz = fz * fz * (3 - 2 * fz);
    auto v = [&](int ix, int iz) { return Rand(ix, 0, iz, seed); };
    const float a = v(x0, z0) + (v(x0 + 1, z0) - v(x0, z0)) * sx;
    const float b = v(x0, z0 + 1) + (v(x0 + 1, z0 + 1) - v(x0, z0 + 1)) * sx;
    return a + (b - a) * sz;
}

// Adds three layers of noise, each at double the frequency and half the weight of the one before.
// Dividing by 4 + 2 + 1 brings the sum back to [0, 1], and the seed offsets stop the layers from
// repeating one another's lattice values.
float Fbm(float x, float z, std::uint32_t seed) {
    return (Noise(x, z, seed) * 4 + Noise(x * 2, z * 2, seed + 17) * 2 + Noise(x * 4, z * 4, seed + 41)) / 7;
}

// Meadow, Forest and Ruins share the same ground and differ only in what BuildIsland puts on it.
enum class Biome { Meadow, Desert, Snow, Volcanic, Ruins, Forest };

// The cells of one map, per layer; a later write to a cell replaces the earlier one.
class World {
public:
    using Key = std::tuple<int, int, int>;

    void Set(int x, int y, int z, std::int16_t id) { mCommon[{x, y, z}] = id; }
    // emplace leaves an occupied common cell as it is; the other two layers aren't consulted.
    void SetIfEmpty(int x, int y, int z, std::int16_t id) { mCommon.emplace(Key{x, y, z}, id); }
    bool Has(int x, int y, int z) const { return mCommon.count({x, y, z}) != 0; }
    void Remove(int x, int y, int z) { mCommon.erase({x, y, z}); }
    // Clears the common cell first, so the hurt block replaces the ground there instead of sharing
    // its place.
    void Hurt(int x, int y, int z, std::int16_t id) {
        Remove(x, y, z);
        mHurt[{x, y, z}] = id;
    }
    void Finish(int x, int y, int z, std::int16_t id) {
        Remove(x, y, z);
        mFinish[{x, y, z}] = id;
    }

    Cubist::MapFileObject ToMap() const {
        Cubist::MapFileObject map;
        auto emit = [](const std::map<Key, std::int16_t>& cells, std::vector<BlockEntity>& out) {
            out.reserve(cells.size());
            for (const auto& [key, id] : cells)
                out.push_back(BlockEntity{id, std::get<0>(key), std::get<1>(key), std::get<2>(key)});
        };
        emit(mCommon, map.CommonBlocks);
        emit(mFinish, map.FinishBlocks);
        emit(mHurt, map.HurtBlocks);
        return map;
    }

private:
    // The keys sort by x, then y, then z, which fixes the order of the blocks ToMap emits,
    // whatever order they were set in.
    std::map<Key, std::int16_t> mCommon, mHurt, mFinish;
};

// y is the ground level before hill and noise are added. radius is nominal, as noise moves the
// coast in and out, and hill is the extra height that fades towards the edge.
struct Island {
    int x, y, z;
    float radius;
    float hill;
    Biome biome;
};

// y is the ground cell, so the trunk starts one above it and is 4 to 6 blocks tall. The trunk goes
// in before the crown, whose leaves fill only empty cells and so can't replace it.
void Tree(World& w, const Palette& p, int x, int y, int z, std::uint32_t seed) {
    const int height = 4 + int(Rand(x, y, z, seed) * 2.5f);
    for (int i = 1; i <= height; ++i) w.Set(x, y + i, z, p.log);
    const int top = y + height;
    for (int dx = -2; dx <= 2; ++dx)
        for (int dz = -2; dz <= 2; ++dz)
            for (int dy = -1; dy <= 2; ++dy) {
                // The crown is 5 by 5 in its two lower layers and 3 by 3 in the two above the
                // trunk.
                const int reach = dy >= 1 ? 1 : 2;
                if (std::abs(dx) > reach || std::abs(dz) > reach) continue;
                // Clip the corners so the crown reads as round, with a few holes for light.
                if (std::abs(dx) == reach && std::abs(dz) == reach &&
                    Rand(x + dx, top + dy, z + dz, seed) < 0.7f)
                    continue;
                w.SetIfEmpty(x + dx, top + dy, z + dz, p.leaves);
            }
}

void Cactus(World& w, const Palette& p, int x, int y, int z, std::uint32_t seed) {
    // Rand stays below 1, so the height is 1 to 3.
    const int height = 1 + int(Rand(x, y, z, seed) * 3);
    for (int i = 1; i <= height; ++i) w.Hurt(x, y + i, z, p.cactus);
}

// A ruined colonnade with the finish block on the tallest column: the game's goal in miniature.
void Ruins(World& w, const Palette& p, const Island& is, int groundY) {
    const int heights[] = {7, 4, 6, 3};
    const int offsets[][2] = {{-3, -3}, {3, -3}, {3, 3}, {-3, 3}};
    for (int i = 0; i < 4; ++i) {
        const int cx = is.x + offsets[i][0], cz = is.z + offsets[i][1];
        // Every third block up is brick: the column of 7 has them at 3 and 6.
        for (int y = 1; y <= heights[i]; ++y) w.Set(cx, groundY + y, cz, y % 3 == 0 ? p.bricks : p.marble);
    }
    // A lintel over the two tall columns.
    for (int dx = -3; dx <= 3; ++dx) w.Set(is.x + dx, groundY + 7, is.z - 3, p.marble);
    w.Finish(is.x, groundY + 8, is.z - 3, p.finish);
    // Written at ground level, not above it, so the marble lies flush with the grass.
    for (int dx = -1; dx <= 1; ++dx)
        for (int dz = -1; dz <= 1; ++dz) w.Set(is.x + dx, groundY, is.z + dz, p.marble);
}

void BuildIsland(World& w, const Palette& p, const Island& is, std::uint32_t seed) {
    // Noise can lower d by at most 0.275, so land may reach 1.275 radii; the 1.3 keeps the scan
    // from cutting it off. A radius of 15 scans 21 cells each way.
    const int reach = int(std::ceil(is.radius * 1.3f)) + 1;
    // Ground height of each column, kept for decorating afterwards.
    std::map<std::pair<int, int>, int> ground;
    for (int x = is.x - reach; x <= is.x + reach; ++x) {
        for (int z = is.z - reach; z <= is.z + reach; ++z) {
            const float dx = float(x - is.x), dz = float(z - is.z);
            float d = std::sqrt(dx * dx + dz * dz) / is.radius;
            d += (Fbm(float(x) * 0.13f, float(z) * 0.13f, seed) - 0.5f) * 0.55f;
            if (d >= 1) continue;
            // t grows from just above 0 at the coast to as much as 1.275 inland. The d >= 1 test
            // keeps it positive, as the fractional power below requires.
            const float t = 1 - d;
            const float bumps = (Fbm(float(x) * 0.21f, float(z) * 0.21f, seed + 7) - 0.5f) * 3;
            // The bumps add up to 1.5 either way, while the hill fades with the square of t: a
            // hill of 4 adds 1 block at t = 0.5.
            int top = is.y + int(std::lround(is.hill * t * t + bumps));
            // Depth follows t, which tapers the underside towards the rim, and is never less than
            // 2. With radius 10 and t = 1, noise puts it between 8 and 13.
            const int depth =
                2 + int(std::lround(is.radius * 0.85f * std::pow(t, 0.75f) *
                                    (0.7f + 0.6f * Noise(float(x) * 0.3f, float(z) * 0.3f, seed + 3))));
            bool lava = false;
            if (is.biome == Biome::Volcanic && t > 0.62f) {
                // Sinks the middle by one block, so the lava lies in a crater below the
                // surrounding slope.
                top -= 1;
                lava = true;
            }
            for (int y = top - depth; y <= top; ++y) {
                const int below = top - y;
                std::int16_t id = p.stone;
                switch (is.biome) {
                    case Biome::Meadow:
                    case Biome::Forest:
                    case Biome::Ruins:
                        id = below == 0 ? p.grass : below < 3 ? p.dirt : p.stone;
                        break;
                    case Biome::Desert:
                        id = below < 2 ? p.sand : below < 4 ? p.sandstone : p.stone;
                        break;
                    case Biome::Snow:
                        id = below == 0 ? (t > 0.85f ? p.ice : p.snow) : below < 2 ? p.dirt : p.stone;
                        break;
                    case Biome::Volcanic:
                        id = below < 3 ? p.basalt : p.stone;
                        break;
                }
                // Only plain stone is speckled, leaving the surface layers whole. The rising
                // limits give gravel 8%, mossy stone 6% and clay 3%.
                if (id == p.stone) {
                    const float r = Rand(x, y, z, seed + 11);
                    if (r < 0.08f)
                        id = p.gravel;
                    else if (r < 0.14f)
                        id = p.mossyStone;
                    else if (r < 0.17f)
                        id = p.clay;
                }
                w.Set(x, y, z, id);
            }
            // Has to follow the column loop, which would otherwise put basalt back into the lava's
            // cell.
            if (lava) w.Hurt(x, top, z, p.lava);
            ground[{x, z}] = top;
        }
    }

    // Decorations on columns well inside the island, so nothing overhangs the edge.
    for (const auto& [cell, top] : ground) {
        const auto [x, z] = cell;
        const float dx = float(x - is.x), dz = float(z - is.z);
        const float d = std::sqrt(dx * dx + dz * dz) / is.radius;
        if (d > 0.75f) continue;
        // The offset keeps this roll apart from the height roll in Tree and Cactus, which hash the
        // same cell with the bare seed. Sharing it would make every tree 4 tall, since a roll
        // under 0.06 times 2.5 truncates to 0.
        const float r = Rand(x, top, z, seed + 23);
        switch (is.biome) {
            case Biome::Meadow:
                if (r < 0.025f) Tree(w, p, x, top, z, seed);
                break;
            case Biome::Forest:
                if (r < 0.06f) Tree(w, p, x, top, z, seed);
                break;
            case Biome::Desert:
                if (r < 0.03f) Cactus(w, p, x, top, z, seed);
                break;
            case Biome::Snow:
                if (r < 0.015f) w.Set(x, top + 1, z, p.ice);
                break;
            default:
                break;
        }
    }
    if (is.biome == Biome::Ruins) {
        // Noise alone can't push the centre column past d = 0.275, so it is found here; is.y is a
        // fallback should the shape rule change.
        auto it = ground.find({is.x, is.z});
        Ruins(w, p, is, it != ground.end() ? it->second : is.y);
    }
}

// Single blocks with a gap between them from one point to another: a parkour route seen from afar.
void SteppingStones(World& w, const Palette& p, float x0, float y0, float z0, float x1, float y1, float z1,
                    std::uint32_t seed) {
    const float dx = x1 - x0, dy = y1 - y0, dz = z1 - z0;
    // Horizontal length only, and it must not be zero because the sideways offset divides by it.
    const float length = std::sqrt(dx * dx + dz * dz);
    // Spaces the stones about 3.2 cells apart: a length of 20 gives 6 steps and 5 stones, as the
    // loop skips both ends. The minimum of 2 guarantees one stone.
    const int steps = std::max(2, int(length / 3.2f));
    const std::int16_t kinds[] = {p.cobblestone, p.planks, p.glass, p.sandstone, p.marble};
    for (int i = 1; i < steps; ++i) {
        const float f = float(i) / float(steps);
        // A gentle sideways wave keeps the route from looking ruled.
        const float wave = std::sin(f * std::numbers::pi_v<float> * 2) * 2;
        // (-dz, dx) / length is the unit vector across the route, so the wave swings 2 cells to
        // one side and then the other, and is zero at both ends.
        const int x = int(std::lround(x0 + dx * f - dz / length * wave));
        const int z = int(std::lround(z0 + dz * f + dx / length * wave));
        const int y = int(std::lround(y0 + dy * f));
        const std::int16_t id = kinds[Hash(i, 0, 0, seed) % 5];
        w.Set(x, y, z, id);
        // Roughly three stones in ten are widened, always towards +x whatever the route's
        // direction.
        if (Rand(x, y, z, seed) < 0.3f) w.Set(x + 1, y, z, id);
    }
}

}  // namespace

bool FindPalette(const Cubist::BlockDictionary& dictionary, Palette& palette, std::string& error) {
    bool ok = true;
    // Names must match exactly, and the first match wins. The search goes on after a miss, but
    // only the first missing name is reported, since ok is already false for later ones.
    auto find = [&](const char* name, std::int16_t& id) {
        for (const Cubist::BlockInfo& info : dictionary.blocksInfo)
            if (info.blockName == name) {
                id = info.id;
                return;
            }
        if (ok) error = std::string("the block catalogue has no kind named '") + name + "'";
        ok = false;
    };
    find("Grass", palette.grass);
    find("Dirt", palette.dirt);
    find("Stone", palette.stone);
    find("Cobblestone", palette.cobblestone);
    find("Sand", palette.sand);
    find("Sandstone", palette.sandstone);
    find("Wood Planks", palette.planks);
    find("Log", palette.log);
    find("Bricks", palette.bricks);
    find("Snow", palette.snow);
    find("Ice", palette.ice);
    find("Glass", palette.glass);
    find("Leaves", palette.leaves);
    find("Clay", palette.clay);
    find("Mossy Stone", palette.mossyStone);
    find("Marble", palette.marble);
    find("Lava", palette.lava);
    find("Cactus", palette.cactus);
    find("Finish", palette.finish);
    find("Gravel", palette.gravel);
    find("Basalt", palette.basalt);
    return ok;
}

Cubist::MapFileObject Generate(const Palette& p, std::uint32_t seed) {
    World w;
    // The camera turns over this one; it fills the bottom of the picture.
    const Island centre{0, 14, 0, 15, 4, Biome::Meadow};
    BuildIsland(w, p, centre, seed);

    // A ring of islands, one biome each, at varied distances and heights so the turning view never
    // shows two alike side by side.
    const Biome ring[] = {Biome::Forest,   Biome::Desert, Biome::Ruins,  Biome::Snow, Biome::Meadow,
                          Biome::Volcanic, Biome::Forest, Biome::Desert, Biome::Snow};
    const int count = int(std::size(ring));
    std::vector<Island> islands;
    for (int i = 0; i < count; ++i) {
        // The second argument to Rand acts as a channel number, 1 to 4 here and 5 to 8 for the
        // specks, so each property gets a value of its own.
        const float jitter = Rand(i, 1, 0, seed) - 0.5f;
        // Jitter moves an island at most a fifth of its 40 degree slot, so neighbours stay at
        // least 24 degrees apart.
        const float angle = (float(i) + jitter * 0.4f) / float(count) * 2 * std::numbers::pi_v<float>;
        const float distance = 34 + Rand(i, 2, 0, seed) * 22;
        Island is;
        is.x = int(std::lround(std::cos(angle) * distance));
        is.z = int(std::lround(std::sin(angle) * distance));
        is.y = 8 + int(Rand(i, 3, 0, seed) * 20);
        is.radius = 6 + Rand(i, 4, 0, seed) * 6;
        is.hill = ring[i] == Biome::Snow ? 9 : ring[i] == Biome::Volcanic ? 6 : 3;
        is.biome = ring[i];
        islands.push_back(is);
        // Steps of 131 exceed the largest offset BuildIsland adds to its seed, 7 + 41 = 48, so no
        // two islands share a noise layer.
        BuildIsland(w, p, is, seed + std::uint32_t(i + 1) * 131u);
    }
    // Routes from the centre out to every other island, and along the ring between neighbours.
    for (int i = 0; i < count; i += 2) {
        const Island& is = islands[std::size_t(i)];
        const float len = std::sqrt(float(is.x * is.x + is.z * is.z));
        const float ux = float(is.x) / len, uz = float(is.z) / len;
        // Starts one cell beyond the centre's nominal rim and ends at the target's near rim, found
        // by stepping back from its middle along the same direction.
        SteppingStones(w, p, ux * (centre.radius + 1), float(centre.y + 2), uz * (centre.radius + 1),
                       float(is.x) - ux * is.radius, float(is.y + 2), float(is.z) - uz * is.radius,
                       seed + std::uint32_t(i) * 7u);
    }
    // Joins islands 1 and 2, 4 and 5, and 7 and 8. These routes run from middle to middle, so they
    // can cut into the ground already built.
    for (int i = 1; i < count; i += 3) {
        const Island& a = islands[std::size_t(i)];
        const Island& b = islands[std::size_t((i + 1) % count)];
        SteppingStones(w, p, float(a.x), float(a.y + 3), float(a.z), float(b.x), float(b.y + 3), float(b.z),
                       seed + 900u + std::uint32_t(i));
    }
    // Far specks of rock for depth, out where the fog starts.
    for (int i = 0; i < 28; ++i) {
        const float angle = Rand(i, 5, 0, seed) * 2 * std::numbers::pi_v<float>;
        const float distance = 62 + Rand(i, 6, 0, seed) * 22;
        const Island speck{int(std::lround(std::cos(angle) * distance)),
                           2 + int(Rand(i, 7, 0, seed) * 34),
                           int(std::lround(std::sin(angle) * distance)),
                           1.5f + Rand(i, 8, 0, seed) * 2.5f,
                           1,
                           i % 3 == 0 ? Biome::Desert : Biome::Meadow};
        // Starting at 5000 keeps these seeds clear of the ring's, whose offsets end at 9 * 131 =
        // 1179.
        BuildIsland(w, p, speck, seed + 5000u + std::uint32_t(i));
    }

    Cubist::MapFileObject map = w.ToMap();
    // 14 + 12 = 26 is above the centre island's ground, which its height rule keeps to 22 at most.
    map.StartPositionInfo = {0.5f, float(centre.y + 12), 0.5f, 0};
    return map;
}

}  // namespace menuworld
