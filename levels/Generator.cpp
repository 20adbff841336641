#include "levels/Generator.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>

#include "levels/Random.h"

namespace Skyhop::Levels {

using engine::Vector3Int;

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

struct Dir {
    int x, z;
    bool operator==(const Dir&) const = default;
};
constexpr Dir North{0, 1}, East{1, 0}, West{-1, 0};
// The right-hand side of a heading (yaw 0 looks along +z with +x on the right).
Dir SideOf(Dir d) {
    return {d.z, -d.x};
}

struct CellLess {
    bool operator()(const Vector3Int& a, const Vector3Int& b) const {
        return std::tie(a.x, a.y, a.z) < std::tie(b.x, b.y, b.z);
    }
};

// Lateral offsets of a path `width` cells wide around its centre line.
std::vector<int> Lanes(int width) {
    std::vector<int> out;
    for (int l = -(width - 1) / 2; l <= width / 2; ++l) out.push_back(l);
    return out;
}

class CourseBuilder {
public:
    CourseBuilder(const CourseParams& p, std::uint64_t seed) : mP(p), mStyle(StyleFor(p.style)), mRng(seed) {}

    engine::Result<Cubist::MapFileObject> Build() {
        // The start: a wide pad, the player at its back row facing along the course.
        mCursor = {0, 0, -1};
        mDir = North;
        Platform(0, 0, 4, std::max(3, mP.maxWidth), 0, mStyle.start, true);
        Cubist::MapFileObject map;
        map.StartPositionInfo = {0.5f, 2.0f, 0.5f, 0.0f};

        for (int s = 0; s < mP.segments && mOk; ++s) {
            ++mSegment;
            Pattern();
        }
        // The finish pad, its far row a finish line.
        ++mSegment;
        Platform(std::min(2, mP.maxGap), 0, 3, 3, 0, mStyle.floor, true);
        for (int l : Lanes(3)) Put(mFinish, At(0, l, 1), mStyle.finish);
        if (!mOk) return engine::Result<Cubist::MapFileObject>::Failure("the course ran into itself");

        for (auto& [c, id] : mCommon) map.CommonBlocks.push_back({id, c.x, c.y, c.z});
        for (auto& [c, id] : mFinish) map.FinishBlocks.push_back({id, c.x, c.y, c.z});
        for (auto& [c, id] : mHurt)
            if (!mCommon.count(c)) map.HurtBlocks.push_back({id, c.x, c.y, c.z});
        return map;
    }

private:
    using Layer = std::map<Vector3Int, std::int16_t, CellLess>;

    Vector3Int At(int along, int lateral, int dy) const {
        const Dir side = SideOf(mDir);
        return {mCursor.x + mDir.x * along + side.x * lateral, mCursor.y + dy,
                mCursor.z + mDir.z * along + side.z * lateral};
    }
    void Put(Layer& layer, Vector3Int c, std::int16_t id) { layer[c] = id; }

    // A floor cell of the path; the column must not come near an older part of the course.
    void Floor(Vector3Int c, std::int16_t id) {
        for (int dx = -1; dx <= 1; ++dx)
            for (int dz = -1; dz <= 1; ++dz) {
                auto it = mColumns.find({c.x + dx, 0, c.z + dz});
                if (it != mColumns.end() && it->second < mSegment - 2) mOk = false;
            }
        auto [it, added] = mColumns.emplace(Vector3Int{c.x, 0, c.z}, mSegment);
        if (!added) it->second = std::max(it->second, mSegment);
        Put(mCommon, c, id);
    }
    void Support(Vector3Int top, int depth) {
        for (int d = 1; d <= depth; ++d) Put(mCommon, {top.x, top.y - d, top.z}, mStyle.pillar);
    }
    void Hazard(Vector3Int c) {
        if (!mCommon.count(c)) Put(mHurt, c, mStyle.hurt);
    }

    // A platform `length` long and `width` wide after `gap` empty cells, `dy` up or down, its centre line
    // `shift` cells to the side; the cursor moves to its far end.
    void Platform(int gap, int dy, int length, int width, int shift, std::int16_t id, bool thick = false) {
        mCursor = At(gap + 1, shift, dy);
        mLineStart = mCursor;
        for (int s = 0; s < length; ++s)
            for (int l : Lanes(width)) {
                const Vector3Int c = At(s, l, 0);
                Floor(c, id);
                if (thick) Support(c, 1);
            }
        mCursor = At(length - 1, 0, 0);
        mWidth = width;
    }

    int PickGap(int most) {
        most = std::min(most, mP.maxGap);
        if (most <= 1) return 1;
        if (mP.maxGap == most && mRng.Chance(mP.longGapShare)) return most;
        return mRng.Range(1, most - 1 > 0 ? most - 1 : 1);
    }
    int PickWidth() { return mRng.Range(mP.minWidth, mP.maxWidth); }
    int PickLength() { return mRng.Range(mP.minLength, mP.maxLength); }
    bool Thick() const { return mP.style <= 4 || mP.style >= PackStyleBase; }

    void Pattern() {
        const double weights[] = {
            mP.hop,     mP.stepUp, mP.drop,     mP.stones,  mP.beam,
            mP.hurtRow, mP.lava,   mP.obstacle, mP.pillars, mSinceTurn >= 2 ? mP.turn : 0.0};
        double total = 0;
        for (double w : weights) total += w;
        double r = mRng.Unit() * total;
        int pick = 0;
        for (; pick < 9; ++pick) {
            if (r < weights[pick]) break;
            r -= weights[pick];
        }
        ++mSinceTurn;
        switch (pick) {
            case 0:
                Hop();
                break;
            case 1:
                StepUp();
                break;
            case 2:
                Drop();
                break;
            case 3:
                Stones(false);
                break;
            case 4:
                Beam();
                break;
            case 5:
                HurtRow();
                break;
            case 6:
                Lava();
                break;
            case 7:
                Obstacle();
                break;
            case 8:
                Stones(true);
                break;
            default:
                Turn();
                break;
        }
    }

    void Hop() {
        // Capped by maxGap only, so tests can ask for gaps no one can jump.
        const int gap = PickGap(4);
        if (gap >= 2 && gap == mP.maxGap && mRng.Chance(mP.precise)) {
            // A single block after the widest gap: land and stop on it.
            Platform(gap, 0, 1, 1, 0, mStyle.accent);
            Support(mCursor, mRng.Range(2, 6));
            return;
        }
        const int width = PickWidth();
        Platform(gap, 0, PickLength(), width, 0, mStyle.floor, Thick());
        if (width == 1) LineSides(mRng.Chance(mP.hurtSide));
    }
    void StepUp() {
        // A running jump climbs one block over at most two empty cells.
        const int gap = mRng.Range(0, std::min(2, mP.maxGap));
        Platform(gap, 1, PickLength(), PickWidth(), 0, mStyle.floor, Thick());
    }
    void Drop() {
        const int deepest = mP.maxGap >= 3 ? 3 : mP.maxGap + 1;
        const int gap = mRng.Range(0, mP.maxGap);
        Platform(gap, -mRng.Range(1, deepest), PickLength(), PickWidth(), 0, mStyle.floor, Thick());
    }
    void Stones(bool pillars) {
        const int count = mRng.Range(2, 3 + mP.maxGap);
        int offset = 0;
        for (int i = 0; i < count; ++i) {
            int dy = 0;
            if (pillars) dy = mRng.Range(-1, 1);
            const int gap = dy > 0 ? PickGap(2) : PickGap(3);
            int shift = 0;
            if (mRng.Chance(mP.zigzag)) {
                shift = offset == 0 ? (mRng.Chance(0.5) ? 1 : -1) : -offset;
                // A sideways step makes the jump longer: kept off the climbing ones, and off the longest
                // ones but in the last groups (where the solver throws out the ones too far to make).
                if ((gap >= 3 && !mRng.Chance(mP.slantedLong)) || (gap == 2 && dy > 0)) shift = 0;
            }
            offset += shift;
            Platform(gap, dy, 1, 1, shift, mStyle.accent);
            Support(mCursor, pillars ? mRng.Range(4, 9) : mRng.Range(1, 3));
        }
        mWidth = 1;
    }
    void Beam() {
        const int gap = PickGap(2);
        Platform(gap, 0, mRng.Range(4, 8), 1, 0, mStyle.accent);
        LineSides(mRng.Chance(mP.hurtSide));
    }
    // Hurt blocks beside a narrow path, every block or every other one.
    void LineSides(bool on) {
        if (!on) return;
        const int length =
            std::abs((mCursor.x - mLineStart.x) * mDir.x + (mCursor.z - mLineStart.z) * mDir.z) + 1;
        const bool every = mRng.Chance(0.5);
        for (int s = 0; s < length; ++s) {
            if (!every && s % 2) continue;
            Hazard(At(-s, -1, 1));
            Hazard(At(-s, 1, 1));
        }
    }
    void HurtRow() {
        // A row of hurt blocks across the path, one or two deep: jumped, never walked.
        const int depth = mP.maxGap >= 3 && mRng.Chance(0.4) ? 2 : 1;
        const int width = std::max(2, PickWidth());
        Platform(PickGap(2), 0, depth + 4, width, 0, mStyle.floor, Thick());
        for (int d = 0; d < depth; ++d)
            for (int l : Lanes(width)) Hazard(At(-2 - d, l, 1));
    }
    void Lava() {
        // A gap whose floor burns: the same jump, but falling is plain to see.
        const int gap = PickGap(3);
        const int width = std::max(mWidth, 1);
        for (int s = 1; s <= gap; ++s)
            for (int l : Lanes(width)) Hazard(At(s, l, 0));
        if (gap >= 2 && mP.maxGap >= 3 && mRng.Chance(0.3)) Hazard(At(1 + gap / 2, 0, 1));
        Platform(gap, 0, PickLength(), std::max(PickWidth(), 1), 0, mStyle.floor, Thick());
    }
    void Obstacle() {
        const int width = std::max(2, PickWidth());
        Platform(PickGap(2), 0, 5, width, 0, mStyle.floor, Thick());
        for (int l : Lanes(width)) Put(mCommon, At(-2, l, 1), mStyle.obstacle);
    }
    void Turn() {
        // A 3 x 3 corner pad, then the course goes on to one side, and later back along +z, so it never
        // comes back over itself.
        Platform(PickGap(2), 0, 3, 3, 0, mStyle.floor, Thick());
        Dir next = North;
        if (mDir == North)
            next = mCursor.x > 10 ? West : mCursor.x < -10 ? East : (mRng.Chance(0.5) ? East : West);
        const Vector3Int centre = At(-1, 0, 0);
        mCursor = {centre.x + next.x, centre.y, centre.z + next.z};
        mDir = next;
        mWidth = 3;
        mSinceTurn = 0;
    }

    const CourseParams& mP;
    const BlockStyle& mStyle;
    Random mRng;
    Layer mCommon, mHurt, mFinish;
    std::map<Vector3Int, int, CellLess> mColumns;  // column -> newest segment that used it
    Vector3Int mCursor;
    Vector3Int mLineStart;
    Dir mDir = North;
    int mWidth = 3;
    int mSegment = 0;
    int mSinceTurn = 0;
    bool mOk = true;
};

}  // namespace

CourseParams MainSeriesParams(int number) {
    const int group = std::clamp(GroupOf(number), 1, GroupCount);
    const GroupRange range = Groups[group - 1];
    const double within =
        range.last > range.first ? double(number - range.first) / (range.last - range.first) : 0;
    CourseParams p = FromRow(GroupTable[group - 1], within);
    p.style = group;
    return p;
}

engine::Result<Cubist::MapFileObject> BuildCourse(const CourseParams& params, std::uint64_t seed) {
    CourseBuilder builder(params, seed);
    return builder.Build();
}

engine::Result<GeneratedLevel> GenerateLevel(const std::string& id, const CourseParams& params,
                                             int maxAttempts) {
    const std::uint64_t base = Random::Hash(id);
    std::string last = "no candidate was made";
    for (int attempt = 0; attempt < maxAttempts; ++attempt) {
        engine::Result<Cubist::MapFileObject> map =
            BuildCourse(params, Random::Mix(base, std::uint64_t(attempt)));
        if (!map.ok()) {
            last = map.error();
            continue;
        }
        LevelWorld world(map.value());
        SolveResult solved = Solve(world);
        if (!solved.passable) {
            last = "not passable: " + solved.reason;
            continue;
        }
        GeneratedLevel level;
        level.id = id;
        level.map = std::move(map).value();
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

}  // namespace Skyhop::Levels
