/*
 * Tests the level generator from its parameters to the finished map. The series tests build levels
 * by number and check that they are repeatable, solvable, harder as the numbers rise and given new
 * set pieces group by group. The pack tests check the numbering of the community packs and how ids
 * become resource paths, and the style test holds each look against the block catalogue. Generated
 * levels carry the route that solved them, which several tests replay on the map through
 * ReachesFinishOnItsOwn.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <tuple>

#include "leveltools/Generator.h"
#include "leveltools/Random.h"
#include "leveltools/SolveCommand.h"
#include "tests/leveltools/LevelTestMaps.h"
#include "voxel/MapTool.h"
#include "voxel/VoxelUtils.h"

using namespace Skyhop::LevelTools;
using levels_test::ReachesFinishOnItsOwn;

TEST(LevelGenerator, SameIdSameMapOtherIdsOtherMaps) {
    std::set<std::string> texts;
    // These numbers fall into groups 1, 2, 5 and 8, so the check covers quite different
    // parameters.
    for (int n : {1, 150, 420, 700}) {
        SCOPED_TRACE(n);
        engine::Result<GeneratedLevel> a = GenerateMainLevel(n), b = GenerateMainLevel(n);
        ASSERT_TRUE(a.ok()) << a.error();
        ASSERT_TRUE(b.ok()) << b.error();
        EXPECT_EQ(a.value().id, "2018_" + std::to_string(n));
        // Comparing the written text covers the whole map as it would be saved, including the
        // order of its blocks.
        const std::string text = MapText(a.value().map);
        EXPECT_EQ(text, MapText(b.value().map));
        EXPECT_EQ(FormatRouteScript(a.value().solution.route), FormatRouteScript(b.value().solution.route));
        texts.insert(text);
    }
    // Four distinct texts from four ids: a generator that ignored the id would leave one.
    EXPECT_EQ(texts.size(), 4u);
}

TEST(LevelGenerator, LevelsStartOnThePadFacingTheCourseAndEndInAFinish) {
    for (int n : {1, 99, 260, 722}) {
        SCOPED_TRACE(n);
        engine::Result<GeneratedLevel> level = GenerateMainLevel(n);
        ASSERT_TRUE(level.ok()) << level.error();
        const Cubist::MapFileObject& map = level.value().map;
        LevelWorld world(map);
        const Cubist::StartPositionInfo& s = map.StartPositionInfo;
        ASSERT_FALSE(s.IsZeroPosition() && map.CommonBlocks.empty());
        // The pivot starts a little above a block, and the block one ahead along the heading is floor too.
        const int floorY = int(std::floor(s.posY - 0.9f)) - 1;
        // Heading 0 points along +z and 90 along +x, which is why x below uses the sine and z the
        // cosine.
        const float rad = s.rotY * 3.14159265f / 180.0f;
        // Example: with posY 2.0 the feet are near 1.1, whose floor is 1, so the block underneath
        // has y = 0.
        EXPECT_TRUE(world.IsCommon({int(std::floor(s.posX)), floorY, int(std::floor(s.posZ))}));
        EXPECT_TRUE(world.IsCommon(
            {int(std::floor(s.posX + std::sin(rad))), floorY, int(std::floor(s.posZ + std::cos(rad)))}));
        EXPECT_FALSE(map.FinishBlocks.empty());
        for (const auto& h : map.HurtBlocks)
            EXPECT_FALSE(world.IsCommon({h.x, h.y, h.z})) << "hurt inside floor";
        // Keeps the course from sinking without bound.
        EXPECT_GT(world.minY(), -100);
        // The route it was shipped with reaches the finish outside the solver too.
        const SolveResult& solved = level.value().solution;
        ASSERT_TRUE(solved.passable);
        EXPECT_TRUE(ReachesFinishOnItsOwn(map, solved.route));
        // The first finish block stands for the whole pad; it must be more than 5 cells beyond the
        // start along +z.
        const float finishZ = float(map.FinishBlocks.front().z);
        EXPECT_GT(finishZ, s.posZ + 5.0f) << "the course leads away from the start";
    }
}

TEST(LevelGenerator, UnpassableCandidatesAreNeverShipped) {
    // One hop between the start and the finish pad, four blocks wide half the time: half the
    // candidates can't be passed.
    CourseParams p;
    // A single hop means that one gap decides whether the candidate can be passed.
    p.segments = 1;
    p.maxGap = 4;
    p.longGapShare = 0.5;
    bool seenRetry = false;
    // Stops at the first id that needed a second try. The ids are fixed, so the outcome is the
    // same on each run.
    for (int i = 0; i < 12 && !seenRetry; ++i) {
        const std::string id = "trial_" + std::to_string(i);
        engine::Result<GeneratedLevel> level = GenerateLevel(id, p);
        ASSERT_TRUE(level.ok()) << level.error();
        ASSERT_TRUE(ReachesFinishOnItsOwn(level.value().map, level.value().solution.route));
        // The first candidate was accepted, so this id has nothing turned down to look at.
        if (level.value().attempts == 1) continue;
        seenRetry = true;
        // The first candidate of this id was built and turned down.
        engine::Result<Cubist::MapFileObject> first = BuildCourse(p, Random::Mix(Random::Hash(id), 0));
        // The seed of a try mixes the hash of the id with the number of the try, counted from 0.
        // Building with 0 therefore gives the rejected first candidate again; if the generator's
        // seeding changes, this must follow.
        ASSERT_TRUE(first.ok());
        LevelWorld world(first.value());
        EXPECT_FALSE(Solve(world).passable);
        // The shipped map must be a new candidate, not the failed one under a later number.
        EXPECT_NE(MapText(first.value()), MapText(level.value().map));
    }
    // Without this, the test would pass even if no candidate had ever been rejected.
    EXPECT_TRUE(seenRetry);

    p.longGapShare = 1.0;  // every gap is four wide
    // The last argument limits the tries to 4. As none of them can succeed, the generator has to
    // give up with an error instead of returning an unsolved map.
    engine::Result<GeneratedLevel> never = GenerateLevel("trial_x", p, 4);
    ASSERT_FALSE(never.ok());
    EXPECT_NE(never.error().find("no passable course in 4 tries"), std::string::npos) << never.error();
}

TEST(LevelGenerator, GroupsFollowTheSelectionScreen) {
    // The first and last number of each group, where an off-by-one would show, plus 0 and 723,
    // which lie outside the series and give group 0.
    const std::pair<int, int> cases[] = {{0, 0},   {1, 1},   {99, 1},  {100, 2}, {198, 2}, {199, 3},
                                         {297, 3}, {298, 4}, {396, 4}, {397, 5}, {495, 5}, {496, 6},
                                         {594, 6}, {595, 7}, {693, 7}, {694, 8}, {722, 8}, {723, 0}};
    for (auto [number, group] : cases) EXPECT_EQ(GroupOf(number), group) << number;
}

TEST(LevelGenerator, KnobsOnlyGetHarderThroughTheSeries) {
    // Holds the last level that was not a breather, the one that later levels are measured
    // against.
    CourseParams previous = MainSeriesParams(1);
    EXPECT_EQ(previous.maxGap, 1);
    EXPECT_EQ(previous.minWidth, 3);
    // Adding the shares checks three knobs at once, as a share above zero in one of them makes the
    // sum nonzero.
    EXPECT_EQ(previous.hurtRow + previous.lava + previous.hurtSide, 0.0) << "no hazards in the first group";
    int breathers = 0;
    for (int n = 2; n <= MainSeriesCount; ++n) {
        CourseParams p = MainSeriesParams(n);
        if (IsBreather(n)) {
            // Short and easy, then the series goes on where it was.
            ++breathers;
            EXPECT_LT(p.segments, previous.segments) << n;
            EXPECT_LE(p.maxGap, 2) << n;
            EXPECT_EQ(p.hurtRow + p.lava + p.hurtSide + p.corridor + p.hazardFloor, 0.0) << n;
            EXPECT_TRUE(p.opening.empty()) << n;
            // Leaves before 'previous' is updated, so the level after a breather is compared with
            // the one before it. Otherwise the easy level would lower the bar and hide a real
            // drop.
            continue;
        }
        // Equal values are allowed, as the knobs rise in stages. Width runs the other way:
        // narrower is harder, so it may only shrink.
        ASSERT_GE(p.segments, previous.segments) << n;
        ASSERT_GE(p.maxGap, previous.maxGap) << n;
        ASSERT_LE(p.maxWidth, previous.maxWidth) << n;
        ASSERT_GE(p.precise, previous.precise) << n;
        ASSERT_EQ(p.style, GroupOf(n)) << n;
        previous = p;
    }
    // After the loop this is the last level that isn't a breather, so these are the values the
    // series ends on.
    EXPECT_EQ(previous.maxGap, 3);
    EXPECT_EQ(previous.maxWidth, 1);
    EXPECT_GE(breathers, 80);
    EXPECT_LE(breathers, 95);
}

TEST(LevelGenerator, EachGroupOpensWithItsNewPiecesAndEndsItsRoutesWithAFinishPiece) {
    // Collects the pieces brought in by the groups already visited.
    std::set<SetPiece> earlier;
    for (int g = 1; g <= GroupCount; ++g) {
        SCOPED_TRACE(g);
        // Groups are numbered from 1 but stored from index 0.
        const int first = Groups[g - 1].first;
        CourseParams p = MainSeriesParams(first);
        std::set<SetPiece> introduced(p.opening.begin(), p.opening.end());
        // The flat finish is the plain one, so it doesn't count as something introduced.
        if (p.finish != SetPiece::FlatFinish) introduced.insert(p.finish);
        EXPECT_GE(introduced.size(), 1u);
        EXPECT_LE(introduced.size(), 2u);
        bool anyNew = false;
        // One unseen piece is enough; the group may bring back an older one beside it.
        for (SetPiece piece : introduced) anyNew |= !earlier.count(piece);
        EXPECT_TRUE(anyNew) << "group " << g << " brings nothing new";
        // Must come after the check above, or the group's own pieces would already count as seen.
        earlier.insert(introduced.begin(), introduced.end());
        // The level is laid in that order: the opening first, its finish last.
        engine::Result<GeneratedLevel> level = GenerateMainLevel(first);
        ASSERT_TRUE(level.ok()) << level.error();
        const std::vector<SetPiece>& pieces = level.value().pieces;
        // Strictly more pieces than the opening has, so the finish comes on top of it and the
        // indexing below stays in range.
        ASSERT_GT(pieces.size(), p.opening.size());
        for (std::size_t i = 0; i < p.opening.size(); ++i) EXPECT_EQ(pieces[i], p.opening[i]);
        EXPECT_EQ(pieces.back(), p.finish);
        EXPECT_GE(level.value().heightRange, 0);
        // Past the opening levels the new pieces are mixed in, not forced.
        EXPECT_TRUE(MainSeriesParams(first + 20).opening.empty());
    }
}

TEST(LevelGenerator, DecorationStaysOutOfJumpingReachOfTheRoute) {
    CourseParams p = MainSeriesParams(420);
    p.decoration = false;
    // Both layouts use the same parameters and the seed 7, so the decoration flag is the only
    // difference. Decorating must not disturb the random choices for the route, or the two could
    // not be compared block by block.
    engine::Result<CourseLayout> bare = BuildLayout(p, 7);
    p.decoration = true;
    engine::Result<CourseLayout> decorated = BuildLayout(p, 7);
    ASSERT_TRUE(bare.ok() && decorated.ok());
    const auto& route = bare.value().map.CommonBlocks;
    const auto& all = decorated.value().map.CommonBlocks;
    // With nothing added, the loop below would skip each block and prove nothing.
    ASSERT_GT(all.size(), route.size()) << "nothing was added";
    EXPECT_EQ(bare.value().map.HurtBlocks, decorated.value().map.HurtBlocks);
    EXPECT_EQ(bare.value().map.FinishBlocks, decorated.value().map.FinishBlocks);
    std::set<std::tuple<int, int, int>> onRoute;
    for (const auto& b : route) onRoute.insert({b.x, b.y, b.z});
    // Distance is the larger of the x and z offsets, without height: a block 5 away in x passes
    // even at z offset 0, while one 4 away in both fails, however high it is.
    for (const auto& b : all) {
        if (onRoute.count({b.x, b.y, b.z})) continue;
        // Every added block is more than a running jump (three open cells) from every route block.
        for (const auto& r : route)
            ASSERT_GT(std::max(std::abs(b.x - r.x), std::abs(b.z - r.z)), 4)
                << b.x << "," << b.y << "," << b.z << " near " << r.x << "," << r.y << "," << r.z;
    }
}

TEST(LevelGenerator, MapTextIsTheFileFormWithOneLineFeed) {
    engine::Result<GeneratedLevel> level = GenerateMainLevel(3);
    ASSERT_TRUE(level.ok());
    const std::string text = MapText(level.value().map);
    // Guards the substr below, whose start would wrap round to a huge number on a shorter text.
    ASSERT_GE(text.size(), 2u);
    EXPECT_EQ(text.substr(text.size() - 2), "}\n");
    // rfind with position 0 can match only at the very start, so this is a prefix test.
    EXPECT_EQ(text.rfind("{\n  \"CommonBlocks\": [", 0), 0u);
    Cubist::MapFileObject back = Cubist::VoxelUtils::ReadMapFileObject(text);
    // ToJson itself gives no closing line feed; MapText adds the one that is expected here.
    EXPECT_EQ(back.ToJson() + "\n", text);
    EXPECT_EQ(back.CommonBlocks, level.value().map.CommonBlocks);
}

TEST(LevelPacks, ThreeOrMorePacksOfTwentyToFortyNamedLevels) {
    const std::vector<CommunityPack>& packs = CommunityPacks();
    ASSERT_GE(packs.size(), 3u);
    // The number the coming pack must start with; it moves on after each pack, so gaps and
    // overlaps both fail.
    int next = 1;
    for (const CommunityPack& p : packs) {
        SCOPED_TRACE(p.name);
        EXPECT_FALSE(p.name.empty());
        EXPECT_FALSE(p.creator.empty());
        EXPECT_EQ(p.first, next) << "ranges follow one another";
        // Both ends belong to the range: 1 to 30 is 30 levels.
        const int count = p.last - p.first + 1;
        EXPECT_GE(count, 20);
        EXPECT_LE(count, 40);
        ASSERT_EQ(int(p.levels.size()), count);
        // Made anew for each pack, so a name has to be unique within its pack but may appear in
        // another.
        std::set<std::string> names;
        for (int i = 0; i < count; ++i) {
            const PackLevel& l = p.levels[std::size_t(i)];
            EXPECT_EQ(l.number, p.first + i);
            EXPECT_EQ(l.id, "community_" + std::to_string(l.number));
            EXPECT_FALSE(l.creator.empty());
            // insert reports false in 'second' when the name is already there.
            EXPECT_TRUE(names.insert(l.name).second) << "two levels named " << l.name;
        }
        EXPECT_EQ(p.RangeText(), std::to_string(p.first) + "_" + std::to_string(p.last));
        next = p.last + 1;
    }
}

TEST(LevelPacks, PackLevelsAreMadeAndSolvedLikeTheSeries) {
    // The second pack, whose numbers don't start at 1, so a mix-up between a level's number and
    // its place in the pack would show.
    const CommunityPack& pack = CommunityPacks()[1];
    engine::Result<GeneratedLevel> a = GeneratePackLevel(pack, pack.last),
                                   b = GeneratePackLevel(pack, pack.last);
    ASSERT_TRUE(a.ok()) << a.error();
    ASSERT_TRUE(b.ok());
    EXPECT_EQ(MapText(a.value().map), MapText(b.value().map));
    EXPECT_TRUE(ReachesFinishOnItsOwn(a.value().map, a.value().solution.route));
    // A number just past the pack's end is refused, not generated.
    EXPECT_FALSE(GeneratePackLevel(pack, pack.last + 1).ok());
}

TEST(LevelPacks, LevelIdsResolveToShippedPaths) {
    const CommunityPack& second = CommunityPacks()[1];
    // Leading zeros are dropped and text after a second underscore is ignored, so '2018_007' means
    // level 7. A missing or non-numeric number, an unknown series and a number beyond the packs
    // all give an empty path.
    const std::pair<std::string, std::string> cases[] = {
        {"2018_1", "Levels/2018/2018_1"},
        {"2018_007", "Levels/2018/2018_7"},
        {"2018_5_x", "Levels/2018/2018_5"},
        {"community_" + std::to_string(second.first),
         "Levels/Community/" + second.RangeText() + "/Community_" + std::to_string(second.first)},
        {"community_100000", ""},
        {"2018", ""},
        {"2018_", ""},
        {"2018__5", ""},
        {"2018_abc", ""},
        {"moon_3", ""},
    };
    for (const auto& [id, path] : cases) EXPECT_EQ(LevelResourcePath(id), path) << id;
}

TEST(LevelStyles, EveryLookUsesCatalogueKindsOfTheRightLayer) {
    Cubist::MapTool::Catalogue catalogue = Cubist::MapTool::LoadDefaultCatalogue();
    ASSERT_TRUE(catalogue.dictionary) << catalogue.problem;
    const Cubist::BlockDictionary& kinds = *catalogue.dictionary;
    // An id that the catalogue lacks gives -1 instead of a read through a null pointer.
    auto layerOf = [&](std::int16_t id) {
        const Cubist::BlockInfo* info = kinds.Find(id);
        return info ? int(info->chunkType) : -1;
    };
    std::vector<int> styles;
    for (int g = 1; g <= GroupCount; ++g) styles.push_back(g);
    // Pack looks are numbered from PackStyleBase in the order of the packs.
    for (std::size_t p = 0; p < CommunityPacks().size(); ++p) styles.push_back(PackStyleBase + int(p));
    std::set<std::int16_t> groupFloors;
    for (int style : styles) {
        SCOPED_TRACE(style);
        const BlockStyle& s = StyleFor(style);
        for (std::int16_t id : {s.floor, s.accent, s.pillar, s.obstacle, s.start, s.trunk, s.crown, s.ice})
            EXPECT_EQ(layerOf(id), int(Cubist::ChunkType::Common)) << id;
        EXPECT_EQ(layerOf(s.hurt), int(Cubist::ChunkType::Hurt));
        EXPECT_EQ(layerOf(s.finish), int(Cubist::ChunkType::Finish));
        // Only the group styles must have floors of their own; a pack may share one.
        if (style <= GroupCount) groupFloors.insert(s.floor);
    }
    // The set drops duplicates, so its size reaches GroupCount only if no two groups use the same
    // floor.
    EXPECT_EQ(groupFloors.size(), std::size_t(GroupCount)) << "each group has a floor of its own";
    EXPECT_EQ(kinds.Find(StyleFor(1).floor)->blockName, "Grass");
    EXPECT_EQ(kinds.Find(StyleFor(1).finish)->blockName, "Finish");

    // A level of each group is built of its group's kinds only, each in its own layer.
    for (int g = 1; g <= GroupCount; ++g) {
        SCOPED_TRACE(g);
        engine::Result<GeneratedLevel> level = GenerateMainLevel(Groups[g - 1].first);
        ASSERT_TRUE(level.ok()) << level.error();
        const BlockStyle& s = StyleFor(g);
        // The eight kinds that may appear in the common layer; hurt and finish blocks have a
        // single kind each.
        const std::set<std::int16_t> common{s.floor, s.accent, s.pillar, s.obstacle,
                                            s.start, s.trunk,  s.crown,  s.ice};
        for (const auto& b : level.value().map.CommonBlocks) ASSERT_TRUE(common.count(b.id)) << b.id;
        for (const auto& b : level.value().map.HurtBlocks) ASSERT_EQ(b.id, s.hurt);
        for (const auto& b : level.value().map.FinishBlocks) ASSERT_EQ(b.id, s.finish);
    }
}
