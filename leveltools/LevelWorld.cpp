// A level as the movement and the detector see it: collision faces of the common layer, hurt and finish
// cells in small hash sets, and a step judged by the pivot's cell. Easy to get wrong: faces must be the
// ones the game's chunk meshes keep, culled only toward a filled cell of the same chunk, borders kept.
#include "leveltools/LevelWorld.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <tuple>

#include "engine/kit/MovementConstants.h"

namespace Skyhop::LevelTools {

using engine::Vector3;
using engine::Vector3Int;

std::size_t CellSet::Home(std::uint64_t key) const {
    std::uint64_t h = key ^ (key >> 29);
    h *= 0x9E3779B97F4A7C15ull;
    return std::size_t(h >> 20) & (mSlots.size() - 1);
}

void CellSet::Grow() {
    std::vector<std::uint64_t> old = std::move(mSlots);
    mSlots.assign(old.empty() ? 64 : old.size() * 2, Empty);
    mCount = 0;
    for (std::uint64_t k : old) {
        if (k == Empty) continue;
        std::size_t i = Home(k);
        while (mSlots[i] != Empty) i = (i + 1) & (mSlots.size() - 1);
        mSlots[i] = k;
        ++mCount;
    }
}

void CellSet::Insert(Vector3Int c) {
    if ((mCount + 1) * 2 > mSlots.size()) Grow();
    const std::uint64_t key = Key(c);
    std::size_t i = Home(key);
    while (mSlots[i] != Empty) {
        if (mSlots[i] == key) return;
        i = (i + 1) & (mSlots.size() - 1);
    }
    mSlots[i] = key;
    ++mCount;
}

void CellSet::Erase(Vector3Int c) {
    if (mSlots.empty()) return;
    const std::size_t mask = mSlots.size() - 1;
    const std::uint64_t key = Key(c);
    std::size_t i = Home(key);
    while (mSlots[i] != key) {
        if (mSlots[i] == Empty) return;
        i = (i + 1) & mask;
    }
    // Backward-shift deletion keeps every probe run unbroken without tombstones.
    std::size_t hole = i;
    for (std::size_t j = (i + 1) & mask; mSlots[j] != Empty; j = (j + 1) & mask) {
        const std::size_t home = Home(mSlots[j]);
        const bool between = hole <= j ? (hole < home && home <= j) : (hole < home || home <= j);
        if (!between) {
            mSlots[hole] = mSlots[j];
            hole = j;
        }
    }
    mSlots[hole] = Empty;
    --mCount;
}

bool CellSet::Contains(Vector3Int c) const {
    if (mSlots.empty()) return false;
    const std::uint64_t key = Key(c);
    for (std::size_t i = Home(key);; i = (i + 1) & (mSlots.size() - 1)) {
        if (mSlots[i] == key) return true;
        if (mSlots[i] == Empty) return false;
    }
}

std::vector<Vector3Int> CellSet::Cells() const {
    constexpr std::int64_t Bias = std::int64_t{1} << 19;
    std::vector<Vector3Int> out;
    out.reserve(mCount);
    for (std::uint64_t k : mSlots) {
        if (k == Empty) continue;
        out.push_back({int(std::int64_t((k >> 43) & 0xFFFFF) - Bias),
                       int(std::int64_t((k >> 23) & 0xFFFFF) - Bias),
                       int(std::int64_t((k >> 3) & 0xFFFFF) - Bias)});
    }
    std::sort(out.begin(), out.end(), [](const Vector3Int& a, const Vector3Int& b) {
        return std::tie(a.x, a.y, a.z) < std::tie(b.x, b.y, b.z);
    });
    return out;
}

namespace {

void Load(CellSet& set, const std::vector<Cubist::BlockEntity>& entries) {
    for (const Cubist::BlockEntity& e : entries) {
        // Out-of-range cells could not be packed; the physics drops such faces anyway.
        const int lim = engine::CollisionWorld::CoordinateLimit;
        if (std::abs(e.x) > lim || std::abs(e.y) > lim || std::abs(e.z) > lim) continue;
        if (e.id == -1)
            set.Erase({e.x, e.y, e.z});
        else
            set.Insert({e.x, e.y, e.z});
    }
}

int FloorDiv(int a, int b) {
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}

}  // namespace

LevelWorld::LevelWorld(const Cubist::MapFileObject& map) {
    // Cells past the bound would fold onto others in the cell keys.
    if (std::optional<std::string> problem = Cubist::PlayableProblem(map)) {
        mProblem = "not a playable map: " + *problem;
        return;
    }
    Load(mCommon, map.CommonBlocks);
    Load(mHurt, map.HurtBlocks);
    Load(mFinish, map.FinishBlocks);
    mCommonCells = mCommon.Cells();
    mHurtCells = mHurt.Cells();
    mFinishCells = mFinish.Cells();

    // The chunk mesher culls a face only toward a filled cell of the same chunk.
    static constexpr int Offsets[6][3] = {{1, 0, 0},  {-1, 0, 0}, {0, 1, 0},
                                          {0, -1, 0}, {0, 0, 1},  {0, 0, -1}};
    static constexpr engine::FaceDir Dirs[6] = {engine::FaceDir::PosX, engine::FaceDir::NegX,
                                                engine::FaceDir::PosY, engine::FaceDir::NegY,
                                                engine::FaceDir::PosZ, engine::FaceDir::NegZ};
    std::vector<engine::Face> faces;
    faces.reserve(mCommonCells.size() * 3);
    for (const Vector3Int& c : mCommonCells) {
        for (int f = 0; f < 6; ++f) {
            const Vector3Int n{c.x + Offsets[f][0], c.y + Offsets[f][1], c.z + Offsets[f][2]};
            const bool sameChunk = FloorDiv(n.x, ChunkSize) == FloorDiv(c.x, ChunkSize) &&
                                   FloorDiv(n.y, ChunkSize) == FloorDiv(c.y, ChunkSize) &&
                                   FloorDiv(n.z, ChunkSize) == FloorDiv(c.z, ChunkSize);
            if (!sameChunk || !mCommon.Contains(n)) faces.push_back({c, Dirs[f]});
        }
    }
    mCollision.SetBodyFaces(1, faces);

    int lowest = std::numeric_limits<int>::max();
    for (const auto* cells : {&mCommonCells, &mHurtCells, &mFinishCells})
        for (const Vector3Int& c : *cells) lowest = std::min(lowest, c.y);
    mMinY = lowest == std::numeric_limits<int>::max() ? 0 : lowest;

    const Cubist::StartPositionInfo& s = map.StartPositionInfo;
    mStart = {s.posX, s.posY, s.posZ};
    mStartYaw = s.rotY;
}

bool LevelWorld::Standable(Vector3Int floor) const {
    const Vector3Int feet{floor.x, floor.y + 1, floor.z}, head{floor.x, floor.y + 2, floor.z};
    return mCommon.Contains(floor) && !mCommon.Contains(feet) && !mCommon.Contains(head) &&
           !mHurt.Contains(feet);
}

Vector3Int LevelWorld::CellOf(Vector3 p) {
    return {int(std::floor(p.x)), int(std::floor(p.y)), int(std::floor(p.z))};
}

StepVerdict LevelWorld::Judge(Vector3 pivot) const {
    // Below every block nothing can catch the body again: it will pass MinimumY, so call it now.
    if (!(pivot.y >= MinimumY) || pivot.y < float(mMinY) - 2.0f) return StepVerdict::Fell;
    const Vector3Int cell = CellOf(pivot);
    if (mHurt.Contains(cell)) return StepVerdict::Hurt;
    if (mFinish.Contains(cell)) return StepVerdict::InFinish;
    return StepVerdict::Alive;
}

StepVerdict LevelWorld::Step(Body& body, const engine::MovementInput& input, float yawDegrees) const {
    engine::MovementModel::Step(body.pos, body.state, input, yawDegrees, engine::MovementConstants::FixedStep,
                                mCollision, 2);
    return Judge(body.pos);
}

}  // namespace Skyhop::LevelTools
