// The set pieces and the route they make. Every choice is drawn from the level's own Random and every
// container is ordered, so a seed makes the same course on every machine.
#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <tuple>

#include "leveltools/Generator.h"
#include "leveltools/Random.h"

namespace Skyhop::LevelTools {

using engine::Vector3Int;

const char* SetPieceName(SetPiece piece) {
    static constexpr const char* Names[SetPieceCount] = {
        "hop",           "step up",    "drop",     "stones",      "beam",
        "hazard row",    "lava gap",   "low wall", "pillars",     "turn",
        "stairs",        "spiral",     "zig-zag",  "island fork", "hazard corridor",
        "hazard floor",  "wall run",   "ice run",  "lower level", "flat finish",
        "summit finish", "fall finish"};
    const int i = int(piece);
    return i >= 0 && i < SetPieceCount ? Names[i] : "?";
}

namespace {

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
    CourseBuilder(const CourseParams& p, std::uint64_t seed)
        : mP(p), mStyle(StyleFor(p.style)), mRng(seed), mDecorRng(Random::Mix(seed, 0xDEC0)) {}

    engine::Result<CourseLayout> Build() {
        // The start: a wide pad, the player at its back row facing along the course.
        mCursor = {0, 0, -1};
        mDir = North;
        Platform(0, 0, 4, std::max(3, mP.maxWidth), 0, mStyle.start, true);
        CourseLayout out;
        out.map.StartPositionInfo = {0.5f, 2.0f, 0.5f, 0.0f};

        for (int s = 0; s < mP.segments && mOk; ++s) {
            ++mSegment;
            if (std::size_t(s) < mP.opening.size())
                Lay(mP.opening[std::size_t(s)]);
            else
                Lay(Pick());
        }
        ++mSegment;
        Finish();
        if (!mOk) return engine::Result<CourseLayout>::Failure("the course ran into itself");
        if (mP.decoration) Decorate();

        for (auto& [c, id] : mCommon) out.map.CommonBlocks.push_back({id, c.x, c.y, c.z});
        for (auto& [c, id] : mFinish) out.map.FinishBlocks.push_back({id, c.x, c.y, c.z});
        for (auto& [c, id] : mHurt)
            if (!mCommon.count(c)) out.map.HurtBlocks.push_back({id, c.x, c.y, c.z});
        out.pieces = std::move(mPieces);
        out.headingChanges = mHeadingChanges;
        out.heightRange = mHighest - mLowest;
        return out;
    }

private:
    using Layer = std::map<Vector3Int, std::int16_t, CellLess>;

    Vector3Int At(int along, int lateral, int dy) const {
        const Dir side = SideOf(mDir);
        return {mCursor.x + mDir.x * along + side.x * lateral, mCursor.y + dy,
                mCursor.z + mDir.z * along + side.z * lateral};
    }
    void Put(Layer& layer, Vector3Int c, std::int16_t id) { layer[c] = id; }

    // Claims a column for the route: it must not come near an older part of the course.
    void Claim(Vector3Int c) {
        for (int dx = -1; dx <= 1; ++dx)
            for (int dz = -1; dz <= 1; ++dz) {
                auto it = mColumns.find({c.x + dx, 0, c.z + dz});
                if (it != mColumns.end() && it->second < mSegment - 2) mOk = false;
            }
        auto [it, added] = mColumns.emplace(Vector3Int{c.x, 0, c.z}, mSegment);
        if (!added) it->second = std::max(it->second, mSegment);
    }
    // A floor cell of the path.
    void Floor(Vector3Int c, std::int16_t id) {
        Claim(c);
        mLowest = std::min(mLowest, c.y);
        mHighest = std::max(mHighest, c.y);
        Put(mCommon, c, id);
    }
    void Support(Vector3Int top, int depth) {
        for (int d = 1; d <= depth; ++d) Put(mCommon, {top.x, top.y - d, top.z}, mStyle.pillar);
    }
    void Hazard(Vector3Int c) {
        if (!mCommon.count(c)) Put(mHurt, c, mStyle.hurt);
    }
    void HazardOnRoute(Vector3Int c) {
        Claim(c);
        Hazard(c);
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

    SetPiece Pick() {
        const std::pair<SetPiece, double> weights[] = {
            {SetPiece::Hop, mP.hop},
            {SetPiece::StepUp, mP.stepUp},
            {SetPiece::Drop, mP.drop},
            {SetPiece::Stones, mP.stones},
            {SetPiece::Beam, mP.beam},
            {SetPiece::HurtRow, mP.hurtRow},
            {SetPiece::LavaGap, mP.lava},
            {SetPiece::Obstacle, mP.obstacle},
            {SetPiece::Pillars, mP.pillars},
            {SetPiece::Turn, mSinceTurn >= 2 ? mP.turn : 0.0},
            {SetPiece::Stairs, mP.stairs},
            {SetPiece::Spiral, mSinceTurn >= 2 ? mP.spiral : 0.0},
            {SetPiece::ZigZag, mSinceTurn >= 2 ? mP.zigzags : 0.0},
            {SetPiece::Island, mP.islands},
            {SetPiece::HazardCorridor, mP.corridor},
            {SetPiece::HazardFloor, mP.hazardFloor},
            {SetPiece::WallRun, mP.wallRun},
            {SetPiece::IceRun, mP.iceRun},
            {SetPiece::LowerLevel, mP.lowerLevel},
        };
        double total = 0;
        for (const auto& [piece, w] : weights) total += w;
        double r = mRng.Unit() * total;
        for (const auto& [piece, w] : weights) {
            if (r < w) return piece;
            r -= w;
        }
        return SetPiece::Hop;
    }

    void Lay(SetPiece piece) {
        mPieces.push_back(piece);
        ++mSinceTurn;
        switch (piece) {
            case SetPiece::Hop:
                return Hop();
            case SetPiece::StepUp:
                return StepUp();
            case SetPiece::Drop:
                return Drop();
            case SetPiece::Stones:
                return Stones(false);
            case SetPiece::Beam:
                return Beam();
            case SetPiece::HurtRow:
                return HurtRow();
            case SetPiece::LavaGap:
                return Lava();
            case SetPiece::Obstacle:
                return Obstacle();
            case SetPiece::Pillars:
                return Stones(true);
            case SetPiece::Turn:
                return Turn(NextHeading());
            case SetPiece::Stairs:
                return Stairs(mRng.Range(3, 4 + mP.maxGap), false);
            case SetPiece::Spiral:
                return Spiral();
            case SetPiece::ZigZag:
                return ZigZag();
            case SetPiece::Island:
                return Island();
            case SetPiece::HazardCorridor:
                return Corridor();
            case SetPiece::HazardFloor:
                return HazardFloor();
            case SetPiece::WallRun:
                return WallRun();
            case SetPiece::IceRun:
                return IceRun();
            case SetPiece::LowerLevel:
                return LowerLevel();
            default:
                return Hop();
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

    // The heading after a corner: off North to one side (back toward the middle when far out), back to
    // North otherwise, so the route never comes back over itself.
    Dir NextHeading() {
        if (mDir != North) return North;
        return mCursor.x > 10 ? West : mCursor.x < -10 ? East : (mRng.Chance(0.5) ? East : West);
    }
    void SetHeading(Dir next) {
        if (next != mDir) ++mHeadingChanges;
        mDir = next;
    }
    // A 3 x 3 corner pad; the cursor leaves it on its `next` side.
    void Turn(Dir next, int gap = -1) {
        Platform(gap < 0 ? PickGap(2) : gap, 0, 3, 3, 0, mStyle.floor, Thick());
        const Vector3Int centre = At(-1, 0, 0);
        mCursor = {centre.x + next.x, centre.y, centre.z + next.z};
        SetHeading(next);
        mWidth = 3;
        mSinceTurn = 0;
    }
    void ZigZag() {
        // Out to one side and back: four corners close together, hops between them.
        if (mDir != North) Turn(North);
        const Dir first = NextHeading(), second = first == East ? West : East;
        for (Dir d : {first, North, second, North}) {
            Turn(d, 1);
            if (mRng.Chance(0.5)) Platform(1, 0, 1, 1, 0, mStyle.accent, Thick());
        }
    }
    // `steps` steps up, each one block higher; a tower beside them a little taller than the top.
    void Stairs(int steps, bool toFinish) {
        const int side = mRng.Chance(0.5) ? 1 : -1;
        const int width = std::max(2, std::min(3, PickWidth()));
        const int length = mP.maxWidth >= 3 ? 2 : mRng.Range(1, 2);
        const int base = mCursor.y;
        Platform(mRng.Range(0, std::min(1, mP.maxGap)), 0, 1, width, 0, mStyle.floor, Thick());
        const Vector3Int foot = mCursor;
        for (int i = 0; i < steps; ++i) {
            Platform(0, 1, length, width, 0, mStyle.floor);
            for (int s = 0; s < length; ++s)
                for (int l : Lanes(width)) Support(At(-s, l, 0), mCursor.y - base);
        }
        if (toFinish) return;
        // The tower: beside the flight from its foot to a block over the top step.
        const Vector3Int top = mCursor;
        const int wallLane = side > 0 ? width / 2 + 1 : -(width - 1) / 2 - 1;
        const Dir d = mDir;
        for (int a = 0;; ++a) {
            const Vector3Int c{foot.x + d.x * a, foot.y, foot.z + d.z * a};
            const Dir sd = SideOf(d);
            const Vector3Int w{c.x + sd.x * wallLane, top.y + 2, c.z + sd.z * wallLane};
            Claim(w);
            Put(mCommon, w, mStyle.pillar);
            Support(w, top.y + 2 - base + 1);
            if (c.x == top.x && c.z == top.z) break;
            if (a > 64) break;
        }
        Platform(0, 0, 2, width, 0, mStyle.floor, Thick());
    }
    void Spiral() {
        // Single steps winding round a 3 x 3 tower, each one up; off the tower's top the route goes on.
        const int turn = mRng.Chance(0.5) ? 1 : -1;
        int steps = mRng.Range(6, std::min(14, 6 + 3 * mP.maxGap));
        // The last step beside the tower, not on a corner of the ring: the top is one jump up from it.
        if ((steps - 1) % 4 == 0) ++steps;
        const int base = mCursor.y;
        Vector3Int p = At(1, 0, 1);
        Dir d = mDir;
        const Dir s0 = SideOf(mDir);
        const Vector3Int centre{p.x + mDir.x * 2 + s0.x * 2 * turn, 0, p.z + mDir.z * 2 + s0.z * 2 * turn};
        for (int i = 0; i < steps; ++i) {
            if (i > 0) {
                // Four steps to a side of the 5 x 5 ring round the tower.
                if (i > 1 && (i - 1) % 4 == 0) {
                    const Dir sd = SideOf(d);
                    d = {sd.x * turn, sd.z * turn};
                    ++mHeadingChanges;
                }
                p = {p.x + d.x, p.y + 1, p.z + d.z};
            }
            Floor(p, mStyle.accent);
            Support(p, p.y - base + 1);
        }
        const int topY = p.y + 1;
        for (int dx = -1; dx <= 1; ++dx)
            for (int dz = -1; dz <= 1; ++dz) {
                const Vector3Int c{centre.x + dx, topY, centre.z + dz};
                Floor(c, mStyle.floor);
                Support(c, topY - base + 1);
            }
        mDir = d;
        const Dir next = NextHeading();
        mCursor = {centre.x + next.x, topY, centre.z + next.z};
        SetHeading(next);
        mWidth = 3;
        mSinceTurn = 0;
    }
    void Island() {
        // A wide island, two ways over to the next one: stepping stones on the left, a broken beam on the
        // right.
        Platform(PickGap(2), 0, 3, 7, 0, mStyle.floor, Thick());
        // Stone to stone is a standing jump: two open cells at most.
        const int gap = std::clamp(PickGap(2), 1, 2);
        for (int a = gap + 1; a < 8; a += gap + 1) {
            Floor(At(a, -3, 0), mStyle.accent);
            Support(At(a, -3, 0), 2);
        }
        // The beam stands apart from both islands, broken once.
        const int cut = mRng.Range(3, 5);
        for (int a = 2; a <= 6; ++a)
            if (a != cut) Floor(At(a, 3, 0), mStyle.accent);
        Platform(7, 0, 3, 7, 0, mStyle.floor, Thick());
    }
    void Corridor() {
        // Walls of hazards both sides of a two-wide path, a burning gap half way.
        const int width = 2;
        const int gap = std::clamp(PickGap(2), 1, 2);
        const int first = mRng.Range(3, 4), second = mRng.Range(3, 4);
        const Vector3Int from = At(1, 0, 0);
        Platform(0, 0, first, width, 0, mStyle.floor, Thick());
        for (int s = 1; s <= gap; ++s)
            for (int l : Lanes(width)) HazardOnRoute(At(s, l, 0));
        Platform(gap, 0, second, width, 0, mStyle.floor, Thick());
        const int length = first + gap + second;
        const Dir side = SideOf(mDir);
        for (int a = 0; a < length; ++a)
            for (int l : {-1, 2})
                for (int dy = 1; dy <= 2; ++dy)
                    Hazard({from.x + mDir.x * a + side.x * l, from.y + dy, from.z + mDir.z * a + side.z * l});
    }
    void HazardFloor() {
        // A floor of hazards five wide, crossed on single safe stones that wander from lane to lane.
        const int spacing = mP.maxGap >= 3 && mRng.Chance(0.4) ? 3 : 2;
        const int stones = mRng.Range(3, 3 + mP.maxGap);
        const int length = spacing * stones + 1;
        for (int a = 1; a < length + 1; ++a)
            for (int l = -2; l <= 2; ++l) HazardOnRoute(At(a, l, 0));
        int lane = 0;
        for (int i = 1; i <= stones; ++i) {
            lane = std::clamp(lane + mRng.Range(-1, 1), -1, 1);
            const Vector3Int c = At(i * spacing, lane, 0);
            Floor(c, mStyle.accent);
        }
        Platform(length, 0, PickLength(), std::max(2, PickWidth()), 0, mStyle.floor, Thick());
    }
    void WallRun() {
        // A broken ledge along a wall of hazards: short runs, hops between them, the wall always close.
        const int side = mRng.Chance(0.5) ? 1 : -1;
        const int runs = mRng.Range(2, 2 + mP.maxGap);
        Platform(1, 0, 1, 2, 0, mStyle.floor, Thick());
        const Vector3Int from = mCursor;
        const Dir d = mDir, sd = SideOf(mDir);
        int total = 0;
        for (int i = 0; i < runs; ++i) {
            const int gap = std::clamp(PickGap(2), 1, 2), length = mRng.Range(2, 3);
            Platform(gap, 0, length, 1, 0, mStyle.accent);
            total += gap + length;
        }
        for (int a = 1; a <= total; ++a)
            for (int dy = 1; dy <= 3; ++dy)
                Hazard({from.x + d.x * a + sd.x * side, from.y + dy, from.z + d.z * a + sd.z * side});
        Platform(1, 0, 2, 3, 0, mStyle.floor, Thick());
    }
    void IceRun() {
        const int hops = mRng.Range(2, 2 + mP.maxGap);
        for (int i = 0; i < hops; ++i) {
            Platform(std::clamp(PickGap(2), 1, 2), 0, mRng.Range(2, 4), mRng.Range(1, 2), 0, mStyle.ice);
            for (int s = 0; s < 2; ++s) Support(At(-s, 0, 0), 1);
        }
    }
    void LowerLevel() {
        // Off the edge to a wide platform four to seven blocks down.
        Platform(mRng.Range(0, 1), -mRng.Range(4, 4 + mP.maxGap), 4, 3, 0, mStyle.floor, Thick());
    }

    void Finish() {
        SetPiece finish = mP.finish;
        mPieces.push_back(finish);
        if (finish == SetPiece::Summit) {
            Stairs(mRng.Range(3, 5), true);
            const int base = mLowest;
            Platform(0, 1, 3, 3, 0, mStyle.floor);
            for (int s = 0; s < 3; ++s)
                for (int l : Lanes(3)) Support(At(-s, l, 0), mCursor.y - base + 1);
        } else if (finish == SetPiece::FallFinish) {
            Platform(1, -mRng.Range(5, 8), 3, 3, 0, mStyle.floor, true);
        } else {
            Platform(std::min(2, mP.maxGap), 0, 3, 3, 0, mStyle.floor, true);
        }
        for (int l : Lanes(3)) Put(mFinish, At(0, l, 1), mStyle.finish);
    }

    // True when no cell of the route (floor, hazards, supports) stands within `clear` columns.
    bool ClearOfRoute(int x, int z, int clear) const {
        for (int dx = -clear; dx <= clear; ++dx)
            for (int dz = -clear; dz <= clear; ++dz)
                if (mColumns.count({x + dx, 0, z + dz})) return false;
        return true;
    }
    // Floating islands, some with a tree or a ruin on top, well out of jumping reach of the route.
    void Decorate() {
        std::vector<Vector3Int> route;
        for (const auto& [c, id] : mCommon) route.push_back(c);
        if (route.empty()) return;
        const int count = 3 + int(route.size() / 60);
        Layer decor;
        for (int i = 0, tries = 0; i < count && tries < count * 8; ++tries) {
            const Vector3Int near = route[std::size_t(mDecorRng.Range(0, int(route.size()) - 1))];
            const int dist = mDecorRng.Range(8, 14);
            const int dirPick = mDecorRng.Range(0, 3);
            const int x = near.x + (dirPick == 0 ? dist : dirPick == 1 ? -dist : mDecorRng.Range(-4, 4));
            const int z = near.z + (dirPick == 2 ? dist : dirPick == 3 ? -dist : mDecorRng.Range(-4, 4));
            const int y = near.y + mDecorRng.Range(-6, 2);
            const int r = mDecorRng.Range(1, 2);
            if (!ClearOfRoute(x, z, r + 7)) continue;
            bool free = true;
            for (const auto& [c, id] : decor)
                if (std::abs(c.x - x) <= r + 3 && std::abs(c.z - z) <= r + 3) free = false;
            if (!free) continue;
            ++i;
            // The island: a top of floor blocks, narrowing underneath.
            for (int dx = -r; dx <= r; ++dx)
                for (int dz = -r; dz <= r; ++dz) {
                    if (r == 2 && std::abs(dx) == 2 && std::abs(dz) == 2) continue;
                    Put(decor, {x + dx, y, z + dz}, mStyle.floor);
                    if (std::abs(dx) < r && std::abs(dz) < r)
                        Put(decor, {x + dx, y - 1, z + dz}, mStyle.pillar);
                }
            Put(decor, {x, y - 1, z}, mStyle.pillar);
            Put(decor, {x, y - 2, z}, mStyle.pillar);
            const int kind = mDecorRng.Range(0, 2);
            if (kind == 0) {
                const int height = mDecorRng.Range(2, 4);
                for (int h = 1; h <= height; ++h) Put(decor, {x, y + h, z}, mStyle.trunk);
                for (int dx = -1; dx <= 1; ++dx)
                    for (int dz = -1; dz <= 1; ++dz)
                        for (int h = height; h <= height + 1; ++h)
                            if (dx || dz || h > height) Put(decor, {x + dx, y + h, z + dz}, mStyle.crown);
                Put(decor, {x, y + height + 2, z}, mStyle.crown);
            } else if (kind == 1) {
                // A ruin: a broken wall across the island.
                for (int dx = -r; dx <= r; ++dx) {
                    const int h = mDecorRng.Range(0, 3);
                    for (int k = 1; k <= h; ++k) Put(decor, {x + dx, y + k, z}, mStyle.obstacle);
                }
            }
        }
        for (const auto& [c, id] : decor)
            if (c.y > -90) mCommon.emplace(c, id);
    }

    const CourseParams& mP;
    const BlockStyle& mStyle;
    Random mRng;
    Random mDecorRng;  // its own stream: decoration never changes the route
    Layer mCommon, mHurt, mFinish;
    std::map<Vector3Int, int, CellLess> mColumns;  // column -> newest segment that used it
    std::vector<SetPiece> mPieces;
    Vector3Int mCursor;
    Vector3Int mLineStart;
    Dir mDir = North;
    int mWidth = 3;
    int mSegment = 0;
    int mSinceTurn = 0;
    int mHeadingChanges = 0;
    int mLowest = 0, mHighest = 0;
    bool mOk = true;
};

}  // namespace

engine::Result<CourseLayout> BuildLayout(const CourseParams& params, std::uint64_t seed) {
    CourseBuilder builder(params, seed);
    return builder.Build();
}

}  // namespace Skyhop::LevelTools
