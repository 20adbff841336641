// Finds a route through a level: a search over resting states on platforms, each move (walk, run, jump,
// drop) played through the level world's own step with the game's movement constants. Easy to get wrong:
// a route only counts when the body stays in the finish with every key let go, as the game judges it.
#include "leveltools/Solver.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <queue>
#include <unordered_map>
#include <unordered_set>

#include "engine/kit/MovementConstants.h"

namespace Skyhop::LevelTools {

using engine::Vector3;
using engine::Vector3Int;

namespace {

namespace MC = engine::MovementConstants;
constexpr float Inf = std::numeric_limits<float>::infinity();
// How far apart platforms may be to count as neighbours: a running jump flies about three blocks, a
// long drop a little more.
constexpr float NearRadius = 5.5f;
constexpr float DropRadius = 7.5f;
constexpr int MaxDrop = 16;

std::uint64_t ColumnKey(int x, int z) {
    return (std::uint64_t(std::uint32_t(x)) << 32) | std::uint32_t(z);
}
std::uint64_t CellKey(Vector3Int c) {
    return engine::CollisionWorld::Key(c, engine::FaceDir::PosX);
}

float Horizontal(Vector3 a, Vector3 b) {
    return std::hypot(a.x - b.x, a.z - b.z);
}
Vector3 TopCentre(Vector3Int floor) {
    return {floor.x + 0.5f, floor.y + 1.9f, floor.z + 0.5f};
}
Vector3 CellCentre(Vector3Int c) {
    return {c.x + 0.5f, c.y + 0.5f, c.z + 0.5f};
}

// Headings are kept to half degrees: short in the script and still aim within a few hundredths of a
// block over a course's longest walk.
float HeadingTo(Vector3 from, Vector3 to) {
    float deg = std::atan2(to.x - from.x, to.z - from.z) * 57.29577951308232f;
    deg = std::round(deg * 2.0f) / 2.0f;
    if (deg < 0.0f) deg += 360.0f;
    return deg >= 360.0f ? 0.0f : deg + 0.0f;
}

// Platforms (standable cells joined at the same height) and the jumps that may link them.
struct Graph {
    struct Cell {
        Vector3Int at;
        int comp = -1;
        bool boundary = false;
    };
    struct Exit {
        int from = -1;
        int to = -1;  // a platform, or -1 for a finish block
        Vector3Int fromCell, toCell;
        float dist = 0;
    };
    std::vector<Cell> cells;
    std::unordered_map<std::uint64_t, int> index;
    std::unordered_map<std::uint64_t, std::vector<int>> columns;
    std::vector<Exit> exits;
    std::vector<std::vector<int>> compExits;
    std::vector<float> h;  // estimated blocks to a finish from each platform

    int Find(Vector3Int c) const {
        auto it = index.find(CellKey(c));
        return it == index.end() ? -1 : it->second;
    }

    explicit Graph(const LevelWorld& w) {
        for (const Vector3Int& c : w.commonCells())
            if (w.Standable(c)) {
                index.emplace(CellKey(c), int(cells.size()));
                columns[ColumnKey(c.x, c.z)].push_back(int(cells.size()));
                cells.push_back({c});
            }
        // Platforms: union-find over the eight neighbours at the same height (a body crosses a shared
        // corner without falling, it is wider than the gap between two diagonal cells).
        std::vector<int> parent(cells.size());
        for (std::size_t i = 0; i < cells.size(); ++i) parent[i] = int(i);
        auto root = [&](int i) {
            while (parent[std::size_t(i)] != i)
                i = parent[std::size_t(i)] = parent[std::size_t(parent[std::size_t(i)])];
            return i;
        };
        for (std::size_t i = 0; i < cells.size(); ++i) {
            const Vector3Int c = cells[i].at;
            for (int dx = -1; dx <= 1; ++dx)
                for (int dz = -1; dz <= 1; ++dz) {
                    if (!dx && !dz) continue;
                    int j = Find({c.x + dx, c.y, c.z + dz});
                    if (j < 0) {
                        cells[i].boundary = true;
                        continue;
                    }
                    int a = root(int(i)), b = root(j);
                    if (a != b) parent[std::size_t(std::max(a, b))] = std::min(a, b);
                }
        }
        std::unordered_map<int, int> compOf;
        for (std::size_t i = 0; i < cells.size(); ++i) {
            int r = root(int(i));
            auto [it, added] = compOf.emplace(r, int(compOf.size()));
            cells[i].comp = it->second;
        }
        const int comps = int(compOf.size());
        compExits.resize(std::size_t(comps));

        // Jumps between platforms: from each edge cell to edge cells of other platforms nearby, a few of
        // the shortest per pair of platforms (spread over different cells).
        std::unordered_map<std::uint64_t, std::vector<Exit>> byPair;
        const int reach = int(std::ceil(DropRadius));
        for (const Cell& c : cells) {
            if (!c.boundary) continue;
            for (int dx = -reach; dx <= reach; ++dx)
                for (int dz = -reach; dz <= reach; ++dz) {
                    const float d = std::hypot(float(dx), float(dz));
                    if (d > DropRadius) continue;
                    auto col = columns.find(ColumnKey(c.at.x + dx, c.at.z + dz));
                    if (col == columns.end()) continue;
                    for (int j : col->second) {
                        const Cell& t = cells[std::size_t(j)];
                        const int dy = t.at.y - c.at.y;
                        if (t.comp == c.comp || !t.boundary || dy > 1 || dy < -MaxDrop) continue;
                        if (dy > -3 && d > NearRadius) continue;
                        byPair[(std::uint64_t(c.comp) << 32) | std::uint32_t(t.comp)].push_back(
                            {c.comp, t.comp, c.at, t.at, d});
                    }
                }
        }
        // Finish blocks: reached by walking in, jumping up into them or dropping onto them.
        std::unordered_map<std::uint64_t, Exit> finishPairs;
        for (const Vector3Int& f : w.finishCells()) {
            for (int dx = -reach; dx <= reach; ++dx)
                for (int dz = -reach; dz <= reach; ++dz) {
                    const float d = std::hypot(float(dx), float(dz));
                    if (d > NearRadius) continue;
                    auto col = columns.find(ColumnKey(f.x + dx, f.z + dz));
                    if (col == columns.end()) continue;
                    for (int j : col->second) {
                        const Cell& c = cells[std::size_t(j)];
                        const int dy = f.y - (c.at.y + 1);
                        if (dy > 2 || dy < -MaxDrop) continue;
                        const std::uint64_t key = (std::uint64_t(c.comp) << 40) ^ CellKey(f);
                        auto it = finishPairs.find(key);
                        if (it == finishPairs.end() || d < it->second.dist)
                            finishPairs[key] = {c.comp, -1, c.at, f, d};
                    }
                }
        }
        auto order = [](const Exit& a, const Exit& b) {
            return std::tie(a.dist, a.fromCell.x, a.fromCell.y, a.fromCell.z, a.toCell.x, a.toCell.z) <
                   std::tie(b.dist, b.fromCell.x, b.fromCell.y, b.fromCell.z, b.toCell.x, b.toCell.z);
        };
        std::vector<std::uint64_t> pairKeys;
        for (auto& [key, list] : byPair) pairKeys.push_back(key);
        std::sort(pairKeys.begin(), pairKeys.end());
        for (std::uint64_t key : pairKeys) {
            std::vector<Exit>& list = byPair[key];
            std::sort(list.begin(), list.end(), order);
            std::vector<Exit> chosen;
            for (const Exit& e : list) {
                bool fresh = true;
                for (const Exit& k : chosen) fresh &= !(k.fromCell == e.fromCell) && !(k.toCell == e.toCell);
                if (fresh) chosen.push_back(e);
                if (chosen.size() == 3) break;
            }
            for (const Exit& e : chosen) exits.push_back(e);
        }
        std::vector<Exit> finishList;
        for (auto& [key, e] : finishPairs) finishList.push_back(e);
        std::sort(finishList.begin(), finishList.end(), [&](const Exit& a, const Exit& b) {
            return a.from != b.from ? a.from < b.from : order(a, b);
        });
        for (const Exit& e : finishList) exits.push_back(e);
        for (std::size_t i = 0; i < exits.size(); ++i)
            compExits[std::size_t(exits[i].from)].push_back(int(i));

        // Blocks to go, backwards from the finish over the jumps (each jump costs a block more).
        h.assign(std::size_t(comps), Inf);
        std::vector<std::vector<int>> into;
        into.resize(std::size_t(comps));
        using Item = std::pair<float, int>;
        std::priority_queue<Item, std::vector<Item>, std::greater<Item>> open;
        for (std::size_t i = 0; i < exits.size(); ++i) {
            const Exit& e = exits[i];
            if (e.to >= 0) {
                into[std::size_t(e.to)].push_back(int(i));
            } else if (e.dist < h[std::size_t(e.from)]) {
                h[std::size_t(e.from)] = e.dist;
                open.push({e.dist, e.from});
            }
        }
        while (!open.empty()) {
            auto [d, c] = open.top();
            open.pop();
            if (d > h[std::size_t(c)]) continue;
            for (int i : into[std::size_t(c)]) {
                const Exit& e = exits[std::size_t(i)];
                const float nd = d + e.dist + 1.0f;
                if (nd < h[std::size_t(e.from)]) {
                    h[std::size_t(e.from)] = nd;
                    open.push({nd, e.from});
                }
            }
        }
    }
};

enum class JobKind : std::uint8_t { Direct, Reposition };

struct Job {
    float priority = 0;
    long seq = 0;
    int node = 0;
    int exit = 0;
    JobKind kind = JobKind::Direct;
    int variant = 0;
    bool operator>(const Job& o) const {
        return priority != o.priority ? priority > o.priority : seq > o.seq;
    }
};

struct Node {
    Body body;
    int parent = -1;
    std::vector<StepInput> inputs;  // from the parent's rest to this one
    int comp = -1;
    float h = Inf;
};

// Takeoffs tried along a walk, counted back from the last step on the ground; 0 is a standing jump.
constexpr int TakeoffBack[] = {0, 2, 5, -1, 10, 16};
constexpr int TakeoffCount = 6;
constexpr int SlotsPerSpeed = (TakeoffCount + 1) * 2;  // each takeoff and the walk-off, holding or easing
// Resting spots kept per platform: more only repeat the same moves from a little to the side.
constexpr int MaxNodesPerPlatform = 32;

class Search {
public:
    Search(const LevelWorld& w, const SolveOptions& o)
        : mWorld(w), mOptions(o), mGraph(w), mStarted(std::chrono::steady_clock::now()) {}

    SolveResult Run() {
        if (mWorld.finishCells().empty()) return Fail("the map has no finish block");
        Body start{mWorld.startPosition(), {}};
        const float yaw = mWorld.startYaw();
        mFarthest = start.pos;
        mFarthestDistance = FinishDistance(start.pos);
        std::vector<StepInput> settle;
        StepVerdict v = mWorld.Judge(start.pos);
        if (v == StepVerdict::Hurt) return Fail("the start is inside a hurt block");
        if (v == StepVerdict::Fell) return Fail("the start is below every block");
        // Settle: the body drops onto whatever is under the start.
        for (int i = 0; i < 1200 && !start.state.grounded; ++i) {
            StepInput in;
            in.yaw = yaw;
            settle.push_back(in);
            v = Step(start, in);
            if (v == StepVerdict::InFinish && TryFinish(-1, start, settle, yaw)) return mResult;
            if (v == StepVerdict::Hurt || v == StepVerdict::Fell)
                return Fail("nothing holds the player at the start");
        }
        if (!start.state.grounded) return Fail("nothing holds the player at the start");
        AddNode(-1, start, std::move(settle));

        while (!mOpen.empty()) {
            if (mResult.passable) break;
            if (mJobs >= mOptions.maxJobs || mSteps >= mOptions.maxSteps)
                return Fail("the search ran out of tries");
            if (mOptions.maxSeconds > 0 && (mJobs & 31) == 0 &&
                std::chrono::steady_clock::now() - mStarted >
                    std::chrono::duration<double>(mOptions.maxSeconds))
                return Fail("the search ran out of time");
            Job job = mOpen.top();
            mOpen.pop();
            ++mJobs;
            if (job.kind == JobKind::Direct)
                RunDirect(job);
            else
                RunReposition(job);
        }
        if (mResult.passable) {
            mResult.stepsSimulated = mSteps;
            mResult.jobs = mJobs;
            return mResult;
        }
        return Fail(mGraph.exits.empty() ? "no platform leads anywhere" : "no route to a finish block");
    }

private:
    SolveResult Fail(std::string reason) {
        SolveResult r;
        r.passable = false;
        r.reason = std::move(reason);
        r.farthest = mFarthest;
        r.farthestDistance = mFarthestDistance;
        r.stepsSimulated = mSteps;
        r.jobs = mJobs;
        return r;
    }

    StepVerdict Step(Body& b, const StepInput& in) {
        ++mSteps;
        if (in.yaw != mYaw) mYaw = in.yaw, mSceneYaw = SceneYaw(in.yaw);
        return mWorld.Step(b, in.ToMovementInput(), mSceneYaw);
    }

    float FinishDistance(Vector3 p) const {
        float best = Inf;
        for (const Vector3Int& f : mWorld.finishCells())
            best = std::min(best, Vector3::Distance(p, CellCentre(f)));
        return best;
    }

    // The platform under a resting body: the pivot's column first, then the others under the box.
    int ComponentAt(const Body& b) const {
        const int floorY = int(std::lround(b.pos.y - MC::BodyHeight * 0.5f)) - 1;
        const float r = MC::BodyWidth * 0.5f - 1e-3f;
        int best = mGraph.Find({int(std::floor(b.pos.x)), floorY, int(std::floor(b.pos.z))});
        if (best >= 0) return mGraph.cells[std::size_t(best)].comp;
        for (float ox : {-r, r})
            for (float oz : {-r, r}) {
                int i = mGraph.Find({int(std::floor(b.pos.x + ox)), floorY, int(std::floor(b.pos.z + oz))});
                if (i >= 0) return mGraph.cells[std::size_t(i)].comp;
            }
        return -1;
    }

    float ExitEstimate(Vector3 p, const Graph::Exit& e) const {
        const float rest = e.to >= 0 ? 1.0f + mGraph.h[std::size_t(e.to)] : 0.0f;
        return Horizontal(p, TopCentre(e.fromCell)) + e.dist + rest;
    }

    void Push(int node, int exit, JobKind kind, float priority, int variant = 0) {
        mOpen.push({priority, mSeq++, node, exit, kind, variant});
    }

    // A new resting state with its moves queued, unless one rests there already, its platform has
    // enough of them, or a jump just landed back on the platform it left (walking does that better).
    int AddNode(int parent, const Body& body, std::vector<StepInput> inputs, bool walked = false) {
        const int comp = ComponentAt(body);
        if (parent >= 0 && comp >= 0) {
            if (!walked && comp == mNodes[std::size_t(parent)].comp) return -1;
            if (mPerComponent[comp] >= MaxNodesPerPlatform) return -1;
        }
        // Resting spots an eighth of a block apart count as the same.
        auto q = [](float v) { return std::uint64_t(std::lround(v * 8) + (1 << 20)) & 0x1FFFFF; };
        const std::uint64_t key = (q(body.pos.x) << 42) | (q(body.pos.y) << 21) | q(body.pos.z);
        if (!mVisited.insert(key).second) return -1;
        Node n;
        n.body = body;
        n.parent = parent;
        n.inputs = std::move(inputs);
        n.comp = comp;
        if (comp >= 0) ++mPerComponent[comp];
        if (n.comp >= 0)
            for (int e : mGraph.compExits[std::size_t(n.comp)])
                n.h = std::min(n.h, ExitEstimate(body.pos, mGraph.exits[std::size_t(e)]));
        const float fd = FinishDistance(body.pos);
        if (fd < mFarthestDistance) {
            mFarthestDistance = fd;
            mFarthest = body.pos;
        }
        const int id = int(mNodes.size());
        mNodes.push_back(std::move(n));
        if (mNodes[std::size_t(id)].comp >= 0)
            for (int e : mGraph.compExits[std::size_t(mNodes[std::size_t(id)].comp)]) {
                const Graph::Exit& x = mGraph.exits[std::size_t(e)];
                const float est = ExitEstimate(body.pos, x);
                if (!std::isfinite(est)) continue;
                Push(id, e, JobKind::Direct, est);
                if (Horizontal(body.pos, TopCentre(x.fromCell)) > 0.35f)
                    Push(id, e, JobKind::Reposition, est + 0.5f);
            }
        return id;
    }

    // At the step the pivot entered a finish block: does it stay there with every key let go?
    bool TryFinish(int node, const Body& at, const std::vector<StepInput>& segment, float yaw) {
        Body b = at;
        std::vector<StepInput> tail = segment;
        for (int i = 1; i < mOptions.finishHoldSteps; ++i) {
            StepInput in;
            in.yaw = yaw;
            tail.push_back(in);
            if (Step(b, in) != StepVerdict::InFinish) return false;
        }
        std::vector<StepInput> all;
        std::vector<int> chain;
        for (int n = node; n >= 0; n = mNodes[std::size_t(n)].parent) chain.push_back(n);
        for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
            const auto& in = mNodes[std::size_t(*it)].inputs;
            all.insert(all.end(), in.begin(), in.end());
        }
        all.insert(all.end(), tail.begin(), tail.end());
        // The route is only given out once its own text has carried the player there.
        const std::string text = FormatRouteScript(CompressRoute(all));
        engine::Result<RouteScript> parsed = ParseRouteScript(text);
        if (!parsed.ok()) return false;
        ReplayResult replay = Replay(mWorld, parsed.value(), mOptions.finishHoldSteps);
        if (!replay.finished) return false;
        mResult.passable = true;
        mResult.route = std::move(parsed).value();
        mResult.metrics = replay.metrics;
        mResult.farthest = replay.endPosition;
        mResult.farthestDistance = 0;
        return true;
    }

    // A straight walk or run from a resting state, every state kept so jumps can start anywhere on it.
    struct Walk {
        std::vector<Body> states;  // states[0] is the start
        std::vector<StepInput> inputs;
        int lastGrounded = 0;
        bool leftGround = false;
        bool done = false;  // the finish was reached on the way
    };

    Walk WalkPrefix(int node, const Body& from, float yaw, bool run, int cap) {
        Walk w;
        w.states.push_back(from);
        const float expect = (run ? MC::RunSpeed : MC::WalkSpeed) * MC::FixedStep;
        Body b = from;
        for (int i = 0; i < cap; ++i) {
            StepInput in;
            in.yaw = yaw;
            in.moveZ = 1;
            in.run = run;
            const Vector3 before = b.pos;
            StepVerdict v = Step(b, in);
            w.inputs.push_back(in);
            if (v == StepVerdict::InFinish && TryFinish(node, b, w.inputs, yaw)) {
                w.done = true;
                return w;
            }
            if (v == StepVerdict::Hurt || v == StepVerdict::Fell) break;
            w.states.push_back(b);
            if (!b.state.grounded) {
                w.leftGround = true;
                break;
            }
            w.lastGrounded = int(w.states.size()) - 1;
            if (Horizontal(before, b.pos) < expect * 0.5f) break;  // against a wall: jump from here
        }
        w.inputs.resize(w.states.size() - 1);
        return w;
    }

    // Flies from `b` (jumping first when asked) with forward held, easing off when `brake` says the
    // body would otherwise pass the target. True when it landed (b is then the landed body).
    bool Fly(int node, Body& b, std::vector<StepInput>& inputs, float yaw, bool run, bool jump, bool brake,
             Vector3 target) {
        const float rad = yaw * 0.017453292519943295f;
        const float fx = std::sin(rad), fz = std::cos(rad);
        bool easing = false;
        for (int i = 0; i < 600; ++i) {
            if (brake && !easing) {
                const float remain = (target.x - b.pos.x) * fx + (target.z - b.pos.z) * fz;
                const float v = b.state.velocity.x * fx + b.state.velocity.z * fz;
                if (v > 0 && remain <= v * v / (2.0f * MC::AirControl)) easing = true;
            }
            StepInput in;
            in.yaw = yaw;
            in.moveZ = easing ? 0 : 1;
            in.run = run;
            in.jump = jump && i == 0;
            StepVerdict v = Step(b, in);
            inputs.push_back(in);
            if (v == StepVerdict::InFinish && TryFinish(node, b, inputs, yaw)) return false;
            if (v == StepVerdict::Hurt || v == StepVerdict::Fell) return false;
            if (b.state.grounded && !(jump && i == 0)) return true;
        }
        return false;
    }

    Vector3 TargetPoint(const Graph::Exit& e) const {
        return e.to >= 0 ? TopCentre(e.toCell) : CellCentre(e.toCell);
    }

    // Toward the exit's far cell: walk or run, then jump at one of a few points or walk off the edge.
    void RunDirect(Job job) {
        const Body from = mNodes[std::size_t(job.node)].body;
        const float parentH = mNodes[std::size_t(job.node)].h;
        const Graph::Exit e = mGraph.exits[std::size_t(job.exit)];
        const Vector3 target = TargetPoint(e);
        const float dist = Horizontal(from.pos, target);
        if (dist < 0.05f) return;
        const float yaw = HeadingTo(from.pos, target);
        for (int speed = 0; speed < 2; ++speed) {
            if (job.variant >= (speed + 1) * SlotsPerSpeed) continue;
            const bool run = speed == 0;
            const float stepLen = (run ? MC::RunSpeed : MC::WalkSpeed) * MC::FixedStep;
            const int cap = int(std::ceil((dist + 1.0f) / stepLen));
            Walk w = WalkPrefix(job.node, from, yaw, run, cap);
            if (w.done) return;
            const int last = w.lastGrounded;
            for (int slot = 0; slot < SlotsPerSpeed; ++slot) {
                const int index = speed * SlotsPerSpeed + slot;
                if (index < job.variant) continue;
                const int takeoff = slot / 2;
                const bool brake = slot % 2 == 1;
                Body b;
                std::vector<StepInput> inputs;
                bool jump = true;
                if (takeoff == TakeoffCount) {
                    if (!w.leftGround) continue;
                    b = w.states.back();
                    inputs = w.inputs;
                    jump = false;
                } else {
                    // Negative: a standing jump. Others count back from the last step on the ground; one
                    // that lands on step 0 is the standing jump again.
                    const int back = TakeoffBack[takeoff];
                    int k = 0;
                    if (back < 0) {
                        if (last == 0) continue;
                    } else {
                        k = last - back;
                        if (k < 0 || (back > 0 && k == 0)) continue;
                    }
                    b = w.states[std::size_t(k)];
                    inputs.assign(w.inputs.begin(), w.inputs.begin() + k);
                }
                if (!Fly(job.node, b, inputs, yaw, run, jump, brake, target)) {
                    if (mResult.passable) return;
                    continue;
                }
                const int child = AddNode(job.node, b, std::move(inputs));
                if (child >= 0 && mNodes[std::size_t(child)].h < parentH - 0.25f) {
                    // Progress: let the new platform's moves go first, keep the rest of this one for later.
                    if (index + 1 < 2 * SlotsPerSpeed)
                        Push(job.node, job.exit, JobKind::Direct, job.priority + 1.0f, index + 1);
                    return;
                }
            }
        }
    }

    // Walks to the centre of the exit's own cell, to jump from there next.
    void RunReposition(const Job& job) {
        Body b = mNodes[std::size_t(job.node)].body;
        const Graph::Exit e = mGraph.exits[std::size_t(job.exit)];
        const Vector3 spot = TopCentre(e.fromCell);
        const float dist = Horizontal(b.pos, spot);
        if (dist < 0.05f) return;
        const bool run = dist > 2.0f;
        const float yaw = HeadingTo(b.pos, spot);
        const int n =
            std::max(1, int(std::lround(dist / ((run ? MC::RunSpeed : MC::WalkSpeed) * MC::FixedStep))));
        std::vector<StepInput> inputs;
        for (int i = 0; i < n; ++i) {
            StepInput in;
            in.yaw = yaw;
            in.moveZ = 1;
            in.run = run;
            StepVerdict v = Step(b, in);
            inputs.push_back(in);
            if (v == StepVerdict::InFinish && TryFinish(job.node, b, inputs, yaw)) return;
            if (v == StepVerdict::Hurt || v == StepVerdict::Fell || !b.state.grounded) return;
        }
        AddNode(job.node, b, std::move(inputs), true);
    }

    const LevelWorld& mWorld;
    SolveOptions mOptions;
    Graph mGraph;
    std::chrono::steady_clock::time_point mStarted;
    std::vector<Node> mNodes;
    std::priority_queue<Job, std::vector<Job>, std::greater<Job>> mOpen;
    std::unordered_set<std::uint64_t> mVisited;
    std::unordered_map<int, int> mPerComponent;
    float mYaw = std::numeric_limits<float>::quiet_NaN(), mSceneYaw = 0;  // the last heading converted
    long mSeq = 0;
    long mSteps = 0;
    int mJobs = 0;
    Vector3 mFarthest;
    float mFarthestDistance = Inf;
    SolveResult mResult;
};

}  // namespace

SolveResult Solve(const LevelWorld& world, const SolveOptions& options) {
    if (!world.playableProblem().empty()) {
        SolveResult r;
        r.reason = world.playableProblem();
        return r;
    }
    Search search(world, options);
    return search.Run();
}

ReplayResult Replay(const LevelWorld& world, const RouteScript& script, int finishHoldSteps) {
    ReplayResult r;
    std::vector<StepInput> steps = ExpandRoute(script, world.startYaw());
    const long extra = long(std::lround(2.0 / double(MC::FixedStep)));
    StepInput idle;
    idle.yaw = steps.empty() ? world.startYaw() : steps.back().yaw;

    Body b{world.startPosition(), {}};
    r.endPosition = b.pos;
    StepVerdict first = world.Judge(b.pos);
    if (first == StepVerdict::Hurt || first == StepVerdict::Fell) {
        r.end = first;
        return r;
    }

    RouteMetrics m;
    std::unordered_set<std::uint64_t> hazards;
    Vector3Int lastCell{std::numeric_limits<int>::min(), 0, 0};
    // Flight bookkeeping for the gap and climb figures.
    bool airborne = !b.state.grounded;
    bool flightCounts = false;  // only flights that start from the ground are jumps or drops
    float takeoffFeet = 0;
    std::vector<Vector3> flight;
    int held = 0;
    long entry = -1;
    float yaw = std::numeric_limits<float>::quiet_NaN(), sceneYaw = 0;
    const long total = long(steps.size()) + extra;
    for (long n = 0; n < total; ++n) {
        const StepInput& in = n < long(steps.size()) ? steps[std::size_t(n)] : idle;
        const bool wasGrounded = b.state.grounded;
        const float feetBefore = b.pos.y - MC::BodyHeight * 0.5f;
        if (in.jump && wasGrounded) ++m.jumps;
        if (in.yaw != yaw) yaw = in.yaw, sceneYaw = SceneYaw(in.yaw);
        StepVerdict v = world.Step(b, in.ToMovementInput(), sceneYaw);
        r.endStep = n;
        r.endPosition = b.pos;
        // Hazards are looked for around each cell the pivot enters, not at every step.
        if (const Vector3Int c = LevelWorld::CellOf(b.pos); !world.hurtCells().empty() && !(c == lastCell)) {
            lastCell = c;
            for (int dx = -2; dx <= 2; ++dx)
                for (int dy = -2; dy <= 2; ++dy)
                    for (int dz = -2; dz <= 2; ++dz) {
                        const Vector3Int h{c.x + dx, c.y + dy, c.z + dz};
                        if (world.IsHurt(h)) hazards.insert(CellKey(h));
                    }
        }
        if (wasGrounded && !b.state.grounded) {
            airborne = true;
            flightCounts = true;
            takeoffFeet = feetBefore;
            flight.clear();
        }
        if (airborne) flight.push_back(b.pos);
        if (airborne && b.state.grounded) {
            airborne = false;
            if (flightCounts) {
                const float landFeet = b.pos.y - MC::BodyHeight * 0.5f;
                m.heightGained += std::max(0.0f, std::round(landFeet - takeoffFeet));
                const int lo = int(std::lround(std::min(takeoffFeet, landFeet))) - 2;
                const int hi = int(std::lround(std::max(takeoffFeet, landFeet))) - 1;
                // Open columns passed over in a row, counted along the flight's main axis: a jump over a
                // 3-block gap counts 3, straight or slanted.
                const bool alongX = !flight.empty() && std::fabs(flight.back().x - flight.front().x) >
                                                           std::fabs(flight.back().z - flight.front().z);
                int run = 0, longest = 0;
                int last = std::numeric_limits<int>::min();
                for (const Vector3& p : flight) {
                    const int cx = int(std::floor(p.x)), cz = int(std::floor(p.z));
                    bool open = true;
                    for (int y = lo; y <= hi && open; ++y) open = !world.IsCommon({cx, y, cz});
                    const int along = alongX ? cx : cz;
                    if (!open)
                        run = 0;
                    else if (along != last)
                        ++run;
                    last = along;
                    longest = std::max(longest, run);
                }
                m.longestGap = std::max(m.longestGap, float(longest));
                if (longest >= 3) ++m.longJumps;
            }
        }
        if (v == StepVerdict::Hurt || v == StepVerdict::Fell) {
            r.end = v;
            return r;
        }
        if (v == StepVerdict::InFinish) {
            if (held++ == 0) entry = n;
            if (held >= finishHoldSteps) {
                r.finished = true;
                r.end = v;
                m.steps = entry + 1;
                m.time = double(entry + 1) * double(MC::FixedStep);
                m.hazardsNear = int(hazards.size());
                r.metrics = m;
                return r;
            }
        } else {
            held = 0;
        }
    }
    r.end = StepVerdict::Alive;
    return r;
}

}  // namespace Skyhop::LevelTools
