// The built-in level packs: each a recipe that borrows a slice of the main series' difficulty and
// reweights it, with level names drawn from the pack's own seed. Easy to get wrong: level numbers run on
// from pack to pack, so changing one pack's count renumbers (and renames the ids of) every pack after it.
#include <algorithm>
#include <set>

#include "leveltools/Generator.h"
#include "leveltools/Random.h"

namespace Skyhop::LevelTools {

namespace {

// How a built-in pack is made: its own course mood over a slice of the main series' difficulty.
struct PackRecipe {
    const char* name;
    const char* creator;
    int count;
    int easiest, hardest;           // main-series level numbers whose knobs the first and last level borrow
    double turns, hazards, stones;  // weights multiplied into the borrowed ones
    const char* adjectives[8];
    const char* nouns[8];
};

constexpr PackRecipe Recipes[] = {
    {"Meadow Hops",
     "Tova Lindgren",
     24,
     5,
     260,
     2.0,
     0.5,
     1.0,
     {"Sunny", "Mossy", "Windy", "Quiet", "Golden", "Dewy", "Lazy", "Clover"},
     {"Steps", "Hill", "Path", "Fields", "Hedge", "Brook", "Garden", "Lane"}},
    {"Ember Works",
     "brickfox",
     30,
     150,
     520,
     1.0,
     3.0,
     1.0,
     {"Molten", "Smoky", "Red", "Scorched", "Iron", "Glowing", "Ashen", "Cinder"},
     {"Forge", "Furnace", "Vent", "Bridge", "Crucible", "Chimney", "Foundry", "Pit"}},
    {"Cloud Steps",
     "Juniper Kale",
     36,
     330,
     722,
     1.0,
     1.0,
     2.5,
     {"High", "Thin", "Drifting", "Silver", "Frozen", "Pale", "Lonely", "Upper"},
     {"Spires", "Stones", "Pillars", "Isles", "Ridge", "Perch", "Summit", "Columns"}},
};

std::vector<CommunityPack> MakePacks() {
    std::vector<CommunityPack> packs;
    int next = 1;
    for (std::size_t i = 0; i < std::size(Recipes); ++i) {
        const PackRecipe& r = Recipes[i];
        CommunityPack pack;
        pack.number = int(i) + 1;
        pack.name = r.name;
        pack.creator = r.creator;
        pack.first = next;
        pack.last = next + r.count - 1;
        next = pack.last + 1;
        // Names: every adjective-noun pair at most once, drawn from the pack's own seed.
        Random rng(Random::Hash(r.name));
        std::set<std::string> used;
        for (int n = pack.first; n <= pack.last; ++n) {
            std::string name;
            do {
                name = std::string(r.adjectives[rng.Range(0, 7)]) + " " + r.nouns[rng.Range(0, 7)];
            } while (!used.insert(name).second);
            pack.levels.push_back({n, "community_" + std::to_string(n), name, r.creator});
        }
        packs.push_back(std::move(pack));
    }
    return packs;
}

}  // namespace

std::string CommunityPack::RangeText() const {
    return std::to_string(first) + "_" + std::to_string(last);
}

const std::vector<CommunityPack>& CommunityPacks() {
    static const std::vector<CommunityPack> packs = MakePacks();
    return packs;
}

CourseParams PackParams(const CommunityPack& pack, int levelNumber) {
    const PackRecipe& r = Recipes[std::size_t(std::clamp(pack.number, 1, int(std::size(Recipes))) - 1)];
    const int count = pack.last - pack.first + 1;
    const double t =
        count > 1 ? double(std::clamp(levelNumber, pack.first, pack.last) - pack.first) / (count - 1) : 0;
    CourseParams p = MainSeriesParams(int(std::lround(r.easiest + t * (r.hardest - r.easiest))));
    p.turn *= r.turns;
    p.hurtRow *= r.hazards;
    p.lava *= r.hazards;
    p.hurtSide = std::min(0.9, p.hurtSide * r.hazards + (r.hazards > 1 ? 0.2 : 0.0));
    p.stones *= r.stones;
    p.pillars *= r.stones;
    p.style = PackStyleBase + pack.number - 1;
    return p;
}

engine::Result<GeneratedLevel> GeneratePackLevel(const CommunityPack& pack, int levelNumber) {
    for (const PackLevel& level : pack.levels)
        if (level.number == levelNumber) return GenerateLevel(level.id, PackParams(pack, levelNumber));
    return engine::Result<GeneratedLevel>::Failure("pack " + std::to_string(pack.number) + " has no level " +
                                                   std::to_string(levelNumber));
}

}  // namespace Skyhop::LevelTools
