// Makes levels from their group's course table and set pieces: candidates seeded from the level id, each
// solved before it is kept. Easy to get wrong: the seed comes from the id alone (attempts mixed in), so a
// build makes the same levels every time, and a candidate gets a small search budget, not the full one.
#include "leveltools/Generator.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>

#include "leveltools/Random.h"

namespace Skyhop::LevelTools {

int GroupOf(int levelNumber) {
    for (int g = 0; g < GroupCount; ++g)
        if (levelNumber >= Groups[g].first && levelNumber <= Groups[g].last) return g + 1;
    return 0;
}

std::string MapText(const Cubist::MapFileObject& map) {
    return map.ToJson() + "\n";
}

namespace {

// Each group's course at its first level; the last levels of a group get a few more patterns and a
// larger share of its widest gaps.
struct GroupRow {
    int segments, maxGap;
    double longGapShare;
    int minWidth, maxWidth, minLength, maxLength;
    double hop, stepUp, drop, stones, beam, hurtRow, lava, obstacle, pillars, turn;
    double hurtSide, precise, zigzag, slantedLong;
};
constexpr GroupRow GroupTable[GroupCount] = {
    // seg gap long  w     len   hop  up   drop stone beam row  lava obst pill turn side prec zig slant
    {5, 1, 0.00, 3, 3, 3, 5, 5.0, 2.0, 1.5, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 0.0},
    {8, 2, 0.25, 2, 3, 2, 4, 5.0, 2.0, 1.5, 1.0, 0.5, 0.5, 0.0, 0.5, 0.0, 1.0, 0.0, 0.0, 0.0, 0.0},
    {10, 2, 0.45, 2, 3, 2, 4, 4.0, 2.0, 1.5, 1.5, 1.0, 1.0, 0.5, 0.5, 0.5, 1.0, 0.2, 0.0, 0.1, 0.0},
    {12, 3, 0.15, 1, 2, 2, 4, 4.0, 2.0, 1.5, 2.0, 1.5, 1.0, 1.0, 0.5, 1.0, 1.0, 0.3, 0.1, 0.2, 0.0},
    {14, 3, 0.30, 1, 2, 1, 3, 4.0, 1.5, 1.5, 2.5, 1.5, 1.0, 1.5, 0.5, 1.5, 1.0, 0.4, 0.2, 0.3, 0.0},
    {17, 3, 0.45, 1, 2, 1, 3, 4.0, 1.5, 1.5, 3.0, 2.0, 1.5, 1.5, 0.5, 2.0, 1.0, 0.5, 0.3, 0.35, 0.0},
    {20, 3, 0.60, 1, 1, 1, 3, 4.0, 1.5, 1.5, 3.0, 2.0, 1.5, 2.0, 0.5, 2.0, 1.0, 0.6, 0.4, 0.4, 0.5},
    {25, 3, 0.75, 1, 1, 1, 2, 4.0, 1.5, 1.5, 3.5, 2.0, 1.5, 2.0, 0.5, 2.0, 1.0, 0.7, 0.5, 0.45, 0.7},
};

// The larger set pieces of each group, and the one or two each group brings in: its first levels open
// with them, the rest mix them with everything before. Corners come more often group by group.
struct GroupPieces {
    double turn, stairs, spiral, zigzags, islands, corridor, hazardFloor, wallRun, iceRun, lowerLevel;
    SetPiece first, second;
    double summit, fall;  // shares of the finishes on a tower top and at the bottom of a fall
};
constexpr GroupPieces PieceTable[GroupCount] = {
    // turn stair spir zig  isl  corr floor wall ice  lower  new pieces
    {3.0, 1.5, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, SetPiece::Stairs, SetPiece::Turn, 0.0, 0.0},
    {2.6, 1.0, 0.0, 1.2, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, SetPiece::ZigZag, SetPiece::Stones, 0.0, 0.0},
    {2.6, 1.0, 0.0, 1.2, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, SetPiece::Pillars, SetPiece::Beam, 0.0, 0.0},
    {2.6, 0.8, 0.0, 1.2, 0.0, 0.5, 0.6, 0.0, 0.0, 0.0, SetPiece::HazardFloor, SetPiece::HazardCorridor, 0.0,
     0.0},
    {2.7, 0.6, 1.2, 1.3, 0.0, 1.0, 1.2, 0.0, 1.5, 0.0, SetPiece::Spiral, SetPiece::IceRun, 0.0, 0.0},
    {2.8, 0.6, 1.0, 1.4, 1.5, 0.8, 1.0, 1.5, 0.4, 0.0, SetPiece::Island, SetPiece::WallRun, 0.0, 0.0},
    {3.0, 0.5, 1.0, 1.5, 1.0, 1.0, 1.4, 1.4, 0.4, 1.5, SetPiece::LowerLevel, SetPiece::FallFinish, 0.0, 0.5},
    {3.2, 0.5, 1.4, 1.6, 1.0, 1.6, 1.8, 1.4, 0.4, 1.0, SetPiece::Summit, SetPiece::Spiral, 0.5, 0.3},
};
// Macro moves a candidate gets before it is given up.
constexpr int CandidateJobs = 4000;

// Levels from a group's first that open with its new pieces.
constexpr int IntroLevels = 6;

void AddPieces(CourseParams& p, int group, int number) {
    const GroupPieces& g = PieceTable[group - 1];
    p.turn = g.turn, p.stairs = g.stairs, p.spiral = g.spiral, p.zigzags = g.zigzags, p.islands = g.islands;
    p.corridor = g.corridor, p.hazardFloor = g.hazardFloor, p.wallRun = g.wallRun, p.iceRun = g.iceRun;
    p.lowerLevel = g.lowerLevel;
    p.decoration = true;
    // The finish follows from the number, so neighbours differ and nothing hangs on a float.
    const int pick = int(Random::Mix(std::uint64_t(number), 0xF1) % 10);
    if (pick < int(std::lround(g.summit * 10)))
        p.finish = SetPiece::Summit;
    else if (pick >= 10 - int(std::lround(g.fall * 10)))
        p.finish = SetPiece::FallFinish;
    const bool intro = number - Groups[group - 1].first < IntroLevels;
    for (SetPiece piece : {g.first, g.second}) {
        if (piece == SetPiece::Summit || piece == SetPiece::FallFinish) {
            if (intro) p.finish = piece;
        } else if (intro) {
            p.opening.push_back(piece);
        }
    }
}

CourseParams FromRow(const GroupRow& r, double within) {
    CourseParams p;
    p.segments = r.segments + int(std::floor(within * 2.0));
    p.maxGap = r.maxGap;
    p.longGapShare = std::min(1.0, r.longGapShare * (0.8 + 0.4 * within));
    p.minWidth = r.minWidth, p.maxWidth = r.maxWidth;
    p.minLength = r.minLength, p.maxLength = r.maxLength;
    p.hop = r.hop, p.stepUp = r.stepUp, p.drop = r.drop, p.stones = r.stones, p.beam = r.beam;
    p.hurtRow = r.hurtRow, p.lava = r.lava, p.obstacle = r.obstacle, p.pillars = r.pillars, p.turn = r.turn;
    p.hurtSide = r.hurtSide, p.precise = r.precise, p.zigzag = r.zigzag, p.slantedLong = r.slantedLong;
    return p;
}

}  // namespace

bool IsBreather(int number) {
    const int group = GroupOf(number);
    return group > 0 && number % 8 == 0 && number - Groups[group - 1].first >= IntroLevels;
}

CourseParams MainSeriesParams(int number) {
    const int group = std::clamp(GroupOf(number), 1, GroupCount);
    const GroupRange range = Groups[group - 1];
    const double within =
        range.last > range.first ? double(number - range.first) / (range.last - range.first) : 0;
    if (IsBreather(number)) {
        // Short and easy: the group's first level, half as long, one-block gaps, a corner to look round.
        CourseParams p = FromRow(GroupTable[group - 1], 0);
        p.segments = std::max(3, p.segments / 2);
        p.maxGap = std::min(p.maxGap, 2);
        p.longGapShare = 0;
        p.precise = 0;
        p.hurtRow = p.lava = p.hurtSide = 0;
        p.turn = PieceTable[group - 1].turn;
        p.stairs = 1.0;
        p.decoration = true;
        p.style = group;
        return p;
    }
    CourseParams p = FromRow(GroupTable[group - 1], within);
    AddPieces(p, group, number);
    p.style = group;
    return p;
}

CourseParams PieceParams(SetPiece piece, int group) {
    group = std::clamp(group, 1, GroupCount);
    CourseParams p = FromRow(GroupTable[group - 1], 1.0);
    p.style = group;
    if (piece == SetPiece::FlatFinish || piece == SetPiece::Summit || piece == SetPiece::FallFinish) {
        p.segments = 1;
        p.opening = {SetPiece::Hop};
        p.finish = piece;
    } else {
        p.segments = 1;
        p.opening = {piece};
    }
    return p;
}

engine::Result<Cubist::MapFileObject> BuildCourse(const CourseParams& params, std::uint64_t seed) {
    engine::Result<CourseLayout> layout = BuildLayout(params, seed);
    if (!layout.ok()) return engine::Result<Cubist::MapFileObject>::Failure(layout.error());
    return std::move(layout).value().map;
}

engine::Result<GeneratedLevel> GenerateLevel(const std::string& id, const CourseParams& params,
                                             int maxAttempts) {
    const std::uint64_t base = Random::Hash(id);
    std::string last = "no candidate was made";
    for (int attempt = 0; attempt < maxAttempts; ++attempt) {
        engine::Result<CourseLayout> layout = BuildLayout(params, Random::Mix(base, std::uint64_t(attempt)));
        if (!layout.ok()) {
            last = layout.error();
            continue;
        }
        LevelWorld world(layout.value().map);
        // The shipped routes take under a thousand macro moves; a candidate the search has not passed in
        // a few times that is given up for the next seed (most of a slow build was spent proving that a
        // few hopeless candidates were hopeless). The same search with the full budget finds the same
        // route, so every shipped level still passes the plain solver.
        SolveOptions options;
        options.maxJobs = CandidateJobs;
        SolveResult solved = Solve(world, options);
        if (!solved.passable) {
            last = "not passable: " + solved.reason;
            continue;
        }
        GeneratedLevel level;
        level.id = id;
        level.map = std::move(layout.value().map);
        level.pieces = std::move(layout.value().pieces);
        level.headingChanges = layout.value().headingChanges;
        level.heightRange = layout.value().heightRange;
        level.solution = std::move(solved);
        level.attempts = attempt + 1;
        return level;
    }
    return engine::Result<GeneratedLevel>::Failure(
        id + ": no passable course in " + std::to_string(maxAttempts) + " tries (last: " + last + ")");
}

engine::Result<GeneratedLevel> GenerateMainLevel(int number) {
    return GenerateLevel("2018_" + std::to_string(number), MainSeriesParams(number));
}

}  // namespace Skyhop::LevelTools
