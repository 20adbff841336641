#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/data/Result.h"
#include "leveltools/Solver.h"
#include "voxel/MapFile.h"

namespace Skyhop::LevelTools {

// The main series: 722 levels in eight groups (the level selection's ranges).
inline constexpr int MainSeriesCount = 722;
inline constexpr int GroupCount = 8;
struct GroupRange {
    int first, last;
};
inline constexpr GroupRange Groups[GroupCount] = {{1, 99},    {100, 198}, {199, 297}, {298, 396},
                                                  {397, 495}, {496, 594}, {595, 693}, {694, 722}};
// The group (1..8) of a main-series level number; 0 outside 1..722.
int GroupOf(int levelNumber);

// Block kinds a course is built of, by catalogue id ("Blocks/DefaultBlocks").
struct BlockStyle {
    std::int16_t floor;     // platform tops
    std::int16_t accent;    // stepping stones and beams
    std::int16_t pillar;    // supports under stones and platforms
    std::int16_t obstacle;  // low walls to jump over
    std::int16_t start;     // the start platform
    std::int16_t hurt;      // hazards
    std::int16_t finish;    // the finish line (Finish layer)
    std::int16_t trunk;     // decoration off the route: tree trunks
    std::int16_t crown;     // decoration off the route: tree crowns
    std::int16_t ice;       // ice runs (a look only: ice grips like any block)
};
// The look of a main-series group (1..8), or of a built-in pack (PackStyleBase + pack index).
inline constexpr int PackStyleBase = 100;
const BlockStyle& StyleFor(int style);

// The set pieces a route is made of. Each is a small builder of its own (Generator.cpp); the finish
// pieces end a route.
enum class SetPiece : int {
    Hop,             // a gap to a platform
    StepUp,          // a jump one block up
    Drop,            // a step down of one to three blocks
    Stones,          // single stepping stones
    Beam,            // a narrow beam, maybe lined with hazards
    HurtRow,         // a row of hazards across the path
    LavaGap,         // a gap whose floor burns
    Obstacle,        // a low wall to jump over
    Pillars,         // stones on pillars of different heights
    Turn,            // a corner pad: the route changes heading
    Stairs,          // a flight of steps up beside a tower
    Spiral,          // steps winding up round a tower, off its top
    ZigZag,          // four quick corners, left and right
    Island,          // an island with two routes to the next one
    HazardCorridor,  // a corridor between hazard walls, a burning gap in it
    HazardFloor,     // a hazard floor crossed on safe stepping stones
    WallRun,         // a broken ledge along a hazard wall
    IceRun,          // hops over a narrow bridge of ice
    LowerLevel,      // a fall to a wide platform far below
    FlatFinish,      // the finish on a pad
    Summit,          // the finish on top of a tower, up a flight of steps
    FallFinish,      // the finish at the bottom of a fall
};
inline constexpr int SetPieceCount = int(SetPiece::FallFinish) + 1;
// The piece's name in reports ("spiral", "hazard floor", ...).
const char* SetPieceName(SetPiece piece);

// The knobs of one course. Shares are relative weights of the patterns picked after each platform.
struct CourseParams {
    int segments = 6;                  // patterns between the start and the finish platform
    int maxGap = 1;                    // widest gap (1..3; 4 makes courses no one can pass, for tests)
    double longGapShare = 0;           // of the gaps, how many are maxGap wide
    int minWidth = 3, maxWidth = 3;    // path width
    int minLength = 3, maxLength = 5;  // platform length along the path
    double hop = 1, stepUp = 0, drop = 0, stones = 0, beam = 0, hurtRow = 0, lava = 0, obstacle = 0,
           pillars = 0, turn = 0;
    double hurtSide = 0;     // chance that a beam or narrow platform is lined with hurt blocks
    double precise = 0;      // chance that a long gap lands on a single block
    double zigzag = 0;       // chance that a stone sits one block off the line
    double slantedLong = 0;  // of those after the widest gaps, the share that may stay off the line
    int style = 1;           // StyleFor
    // Relative weights of the larger set pieces, picked among the patterns above.
    double stairs = 0, spiral = 0, zigzags = 0, islands = 0, corridor = 0, hazardFloor = 0, wallRun = 0,
           iceRun = 0, lowerLevel = 0;
    std::vector<SetPiece> opening;           // laid first, in order (a group's new pieces), then the picks
    SetPiece finish = SetPiece::FlatFinish;  // FlatFinish, Summit or FallFinish
    bool decoration = false;                 // islands, trees and ruins well away from the route
};
// One set piece alone between the start and a flat finish (a finish piece: it ends a single hop), at
// the severity of main-series `group`: for proving each piece on its own.
CourseParams PieceParams(SetPiece piece, int group);
// Every eighth level or so is a breather: a short course of easy pieces.
bool IsBreather(int number);
// The course knobs of main-series level `number`: difficulty climbs through the series, in steps at
// the groups and gently inside each.
CourseParams MainSeriesParams(int number);

// A finished level: its map and the proof that it can be passed.
struct GeneratedLevel {
    std::string id;
    Cubist::MapFileObject map;
    SolveResult solution;
    int attempts = 0;              // candidates made (1 when the first one passed)
    std::vector<SetPiece> pieces;  // the route's set pieces in order, the finish last
    int headingChanges = 0;        // corners the route turns (each a quarter turn or more)
    int heightRange = 0;           // highest floor of the route over its lowest, blocks
};

// One candidate course with what it is made of.
struct CourseLayout {
    Cubist::MapFileObject map;
    std::vector<SetPiece> pieces;
    int headingChanges = 0;
    int heightRange = 0;
};
engine::Result<CourseLayout> BuildLayout(const CourseParams& params, std::uint64_t seed);

// Builds one candidate course from a seed (no solving). Fails only when the layout ran into itself.
engine::Result<Cubist::MapFileObject> BuildCourse(const CourseParams& params, std::uint64_t seed);
// Builds candidates from the id's seeds in order until one is passable (at most `maxAttempts`).
engine::Result<GeneratedLevel> GenerateLevel(const std::string& id, const CourseParams& params,
                                             int maxAttempts = 60);
// Main-series level `number` ("2018_<number>").
engine::Result<GeneratedLevel> GenerateMainLevel(int number);

// The shipped text of a map: the map file form with one line feed at the end.
std::string MapText(const Cubist::MapFileObject& map);

// A built-in community pack: levels numbered first..last (the PackRange of its folder).
struct PackLevel {
    int number = 0;
    std::string id;  // "community_<number>"
    std::string name;
    std::string creator;
};
struct CommunityPack {
    int number = 0;
    std::string name;
    std::string creator;
    int first = 0, last = 0;
    std::vector<PackLevel> levels;
    // "<first>_<last>", the folder under Levels/Community.
    std::string RangeText() const;
};
// The built-in packs, in order.
const std::vector<CommunityPack>& CommunityPacks();
// The course knobs of one pack level.
CourseParams PackParams(const CommunityPack& pack, int levelNumber);
// One pack level, solved like the main series.
engine::Result<GeneratedLevel> GeneratePackLevel(const CommunityPack& pack, int levelNumber);

}  // namespace Skyhop::LevelTools
