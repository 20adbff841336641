// Builds small random courses from a seed, laid out along +z and then turned to a heading and moved
// across chunk borders. Easy to get wrong: a cell is turned by its centre and floored back, since turning
// its corner would shift it by a cell under some headings.
#include "leveltools/SmallCourses.h"

#include <array>
#include <cmath>
#include <cstdio>

#include "leveltools/Random.h"

namespace Skyhop::LevelTools {

namespace {

// Every common kind of the shipped catalogue, the see-through ones (ice, glass, leaves) among them.
constexpr std::array<std::int16_t, 20> CommonKinds = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,
                                                      10, 11, 12, 13, 14, 15, 16, 17, 22, 23};
constexpr std::array<std::int16_t, 3> HurtKinds = {18, 19, 20};
constexpr std::int16_t FinishKind = 21;

// Lays the course out along +z in its own frame; Place turns and moves each cell into the world.
class Layout {
public:
    Layout(Random& rng, SmallCourse& out) : mRng(rng), mOut(out) {
        mWidth = rng.Range(1, 3);
        mHeading = 90 * rng.Range(0, 3);
        // Anywhere across the chunk grid, so the route crosses chunk borders at every offset.
        mOrigin = {rng.Range(-40, 40), rng.Range(-20, 20), rng.Range(-40, 40)};
        mKind = CommonKinds[std::size_t(rng.Range(0, int(CommonKinds.size()) - 1))];
    }

    void Floor(int length) {
        for (int i = 0; i < length; ++i, ++mZ)
            for (int x = 0; x < mWidth; ++x) Put(mOut.map.CommonBlocks, mKind, x, mY, mZ);
    }
    void Gap(int cells) { mZ += cells; }
    void Rise(int blocks) { mY += blocks; }
    // A row across the path: in the floor (a burning hole) or standing on it (a wall to jump).
    void HurtRow(bool onFloor) {
        const std::int16_t kind = HurtKinds[std::size_t(mRng.Range(0, int(HurtKinds.size()) - 1))];
        for (int x = 0; x < mWidth; ++x) {
            if (onFloor) {
                Put(mOut.map.CommonBlocks, mKind, x, mY, mZ);
                Put(mOut.map.HurtBlocks, kind, x, mY + 1, mZ);
            } else {
                Put(mOut.map.HurtBlocks, kind, x, mY, mZ);
            }
        }
        ++mZ;
    }
    // Finish blocks standing on the floor, `depth` cells deep, with floor under them and `beyond` after.
    void Finish(int depth, int beyond, bool wholeWidth) {
        for (int i = 0; i < depth; ++i, ++mZ)
            for (int x = 0; x < mWidth; ++x) {
                Put(mOut.map.CommonBlocks, mKind, x, mY, mZ);
                if (wholeWidth || x == mWidth / 2) Put(mOut.map.FinishBlocks, FinishKind, x, mY + 1, mZ);
            }
        Floor(beyond);
    }
    void Start(float lift) {
        Cubist::StartPositionInfo& s = mOut.map.StartPositionInfo;
        const float x = float(mWidth) * 0.5f, z = 1.5f, y = float(mY) + 1.9f + lift;
        const auto [wx, wz] = Turn(x, z);
        s.posX = wx + float(mOrigin[0]);
        s.posY = y + float(mOrigin[1]);
        s.posZ = wz + float(mOrigin[2]);
        s.rotY = float(mHeading);
    }
    int heading() const { return mHeading; }

private:
    // A point of the course frame turned by the heading (about the course origin).
    std::pair<float, float> Turn(float x, float z) const {
        switch (mHeading) {
            case 90:
                return {z, -x};
            case 180:
                return {-x, -z};
            case 270:
                return {-z, x};
            default:
                return {x, z};
        }
    }
    void Put(std::vector<Cubist::BlockEntity>& layer, std::int16_t id, int x, int y, int z) {
        // The cell's centre turned, then floored back to its cell.
        const auto [cx, cz] = Turn(float(x) + 0.5f, float(z) + 0.5f);
        Cubist::BlockEntity b;
        b.id = id;
        b.x = int(std::floor(cx)) + mOrigin[0];
        b.y = y + mOrigin[1];
        b.z = int(std::floor(cz)) + mOrigin[2];
        layer.push_back(b);
    }

    Random& mRng;
    SmallCourse& mOut;
    int mWidth = 1, mHeading = 0, mY = 0, mZ = 0;
    std::array<int, 3> mOrigin{};
    std::int16_t mKind = 0;
};

}  // namespace

SmallCourse MakeSmallCourse(std::uint32_t seed) {
    Random rng(Random::Mix(0x5C0u, seed));
    SmallCourse out;
    Layout lay(rng, out);
    std::string parts;
    auto note = [&](const char* what, int n) {
        char buf[48];
        std::snprintf(buf, sizeof buf, n >= 0 ? ", %s %d" : ", %s", what, n);
        parts += buf;
    };

    lay.Floor(3);
    // Standing height exactly, a hair above it, or dropped from higher up.
    static constexpr float Lifts[] = {0.0f, 0.001f, 0.25f, 0.9f, 1.7f, 3.2f};
    const float lift = Lifts[rng.Range(0, 5)];
    lay.Start(lift);

    const int features = rng.Range(0, 3);
    for (int i = 0; i < features; ++i) {
        switch (rng.Range(0, 5)) {
            case 0: {
                const int n = rng.Range(1, 5);
                lay.Floor(n);
                note("flat", n);
                break;
            }
            case 1:
                lay.Rise(1);
                lay.Floor(rng.Range(2, 4));
                note("step up", -1);
                break;
            case 2: {
                const int n = rng.Range(1, 2);
                lay.Rise(-n);
                lay.Floor(rng.Range(2, 4));
                note("step down", n);
                break;
            }
            case 3: {
                const int n = rng.Range(1, 3);
                lay.Gap(n);
                lay.Floor(rng.Range(3, 5));
                note("gap", n);
                break;
            }
            case 4:
                lay.HurtRow(false);
                lay.Floor(rng.Range(3, 4));
                note("lava in the floor", -1);
                break;
            default:
                lay.HurtRow(true);
                lay.Floor(rng.Range(3, 4));
                note("hazard on the floor", -1);
                break;
        }
    }

    switch (rng.Range(0, 2)) {
        case 0: {
            const int n = rng.Range(1, 4);
            lay.Floor(n);
            lay.Finish(1, rng.Range(0, 2), rng.Chance(0.5));
            note("walk-in finish after", n);
            break;
        }
        case 1: {
            const int n = rng.Range(1, 3);
            lay.Gap(n);
            lay.Finish(rng.Range(1, 3), rng.Range(0, 2), true);
            note("finish landed on after a gap of", n);
            break;
        }
        default:
            lay.Rise(1);
            lay.Finish(rng.Range(1, 2), 0, true);
            note("finish a step up", -1);
            break;
    }

    char head[80];
    std::snprintf(head, sizeof head, "seed %u: heading %d, start +%.3f", seed, lay.heading(), double(lift));
    out.description = head + parts;
    return out;
}

}  // namespace Skyhop::LevelTools
