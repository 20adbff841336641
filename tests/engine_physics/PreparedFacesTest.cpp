#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <tuple>

#include "BlockWorld.h"
#include "engine/core/Log.h"
#include "engine/physics/FaceTable.h"
#include "engine/physics/Physics.h"

using namespace engine;
using physics_test::BlockWorld;

namespace {

// A chunk-sized jumble: random cells (so faces of every side, some hidden), meshed relative to the origin.
MeshPtr JumbleMesh(unsigned seed, bool withNormals, bool withForeignQuad) {
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> d(0, 15);
    std::vector<Vector3Int> cells;
    for (int i = 0; i < 300; ++i) cells.push_back({d(rng), d(rng), d(rng)});
    MeshPtr mesh = CellMesh::MakeMesh(std::span<const Vector3Int>(cells));
    if (withForeignQuad) {
        // Two cells wide: not a unit quad, so it must not collide either way.
        int base = int(mesh->vertices.size());
        for (Vector3 v : {Vector3{0, 20, 1}, Vector3{2, 20, 1}, Vector3{2, 20, 0}, Vector3{0, 20, 0}})
            mesh->vertices.push_back(v);
        for (int i : {0, 1, 2, 2, 3, 0}) mesh->triangles.push_back(base + i);
        mesh->RecalculateNormals();
    }
    if (!withNormals) mesh->normals.clear();
    return mesh;
}

// What the physics world holds for one collider, and what a spread of rays and box moves meet.
struct Seen {
    std::vector<Face> localFaces;
    std::size_t worldFaces = 0;
    bool hasBounds = false;
    Bounds bounds;
    std::set<std::tuple<int, int, int, int>> owned;  // world faces owned by the collider
    std::vector<std::tuple<bool, float, float, float, float>> rays;
    std::vector<std::tuple<float, float, float, int>> moves;
};

Seen Look(const MeshCollider& c, Vector3Int origin) {
    Seen s;
    const CollisionWorld& w = Physics::world();
    s.localFaces = c.localFaces();
    s.worldFaces = w.BodyFaceCount(c.colliderId());
    s.hasBounds = w.BodyBounds(c.colliderId(), s.bounds);
    // Every cell side in and around the chunk, so a face missing or extra on either side shows.
    for (int x = -1; x <= 17; ++x)
        for (int y = -1; y <= 21; ++y)
            for (int z = -1; z <= 17; ++z)
                for (int dir = 0; dir < 6; ++dir) {
                    Face f{origin + Vector3Int{x, y, z}, FaceDir(dir)};
                    for (std::uint32_t owner : w.Owners(f))
                        if (owner == c.colliderId()) s.owned.insert({f.cell.x, f.cell.y, f.cell.z, dir});
                }
    const Vector3 o = origin.ToVector3();
    RaycastHit hit;
    for (int i = 0; i < 16; ++i)
        for (const Vector3 dir : {Vector3{0, -1, 0}, Vector3{1, 0.1f, 0.2f}, Vector3{-0.3f, 0.2f, -1}}) {
            const Vector3 from = o + Vector3{i + 0.5f, 22.0f, 15.5f - i} - dir * 10.0f;
            const bool met = Physics::Raycast(Ray(from, dir), hit);
            s.rays.push_back({met, hit.point.x, hit.point.y, hit.point.z, hit.normal.y});
        }
    for (int i = 0; i < 16; ++i) {
        BoxMoveResult r = w.MoveBox(o + Vector3{i + 0.5f, 18.0f, 8.0f}, {0.3f, 0.9f, 0.3f}, {3, -20, -2});
        s.moves.push_back({r.center.x, r.center.y, r.center.z, int(r.flags)});
    }
    return s;
}

void ExpectSame(const Seen& a, const Seen& b, const std::string& what) {
    EXPECT_EQ(a.localFaces, b.localFaces) << what;
    EXPECT_EQ(a.worldFaces, b.worldFaces) << what;
    EXPECT_EQ(a.hasBounds, b.hasBounds) << what;
    EXPECT_EQ(a.bounds.min, b.bounds.min) << what;
    EXPECT_EQ(a.bounds.max, b.bounds.max) << what;
    EXPECT_EQ(a.owned, b.owned) << what;
    EXPECT_EQ(a.rays, b.rays) << what;
    EXPECT_EQ(a.moves, b.moves) << what;
}

}  // namespace

// Faces read on a worker thread and handed over with the mesh give the collider exactly what reading the
// mesh itself gives: same local faces, same world faces (at the object's offset), same hits and moves.
TEST(PreparedFaces, CollideExactlyLikeTheMeshAlone) {
    struct Case {
        const char* what;
        Vector3Int origin;
        bool withNormals;
        bool withForeignQuad;
    };
    const Case cases[] = {
        {"at the origin", {0, 0, 0}, true, false},
        {"at a chunk offset", {32, -16, 48}, true, false},
        {"sides from the winding", {-64, 0, 16}, false, false},
        {"with a foreign quad", {16, 16, 16}, true, true},
        // Part of the chunk lies past the world's limit, so some faces are dropped.
        {"across the coordinate limit", {CollisionWorld::CoordinateLimit - 8, 0, 0}, true, false},
    };
    for (const Case& c : cases) {
        BlockWorld world;
        MeshPtr mesh = JumbleMesh(11, c.withNormals, c.withForeignQuad);
        SceneObject* object = world.scene().CreateObject("Chunk");
        object->transform().SetPosition(c.origin.ToVector3());
        auto* collider = object->AddComponent<MeshCollider>();

        collider->SetSharedMesh(mesh);
        const Seen plain = Look(*collider, c.origin);
        ASSERT_FALSE(plain.owned.empty()) << c.what;

        collider->SetSharedMesh(nullptr);
        ASSERT_FALSE(Physics::world().HasBody(collider->colliderId())) << c.what;

        PreparedColliderFaces prepared;
        std::thread worker(
            [&] { prepared = PrepareColliderFaces(mesh->vertices, mesh->triangles, mesh->normals); });
        worker.join();
        EXPECT_TRUE(prepared.Fits(*mesh)) << c.what;
        collider->SetSharedMesh(mesh, std::move(prepared));
        EXPECT_EQ(collider->sharedMesh(), mesh) << c.what;
        ExpectSame(plain, Look(*collider, c.origin), c.what);

        // Leaving and entering the world again registers the same faces.
        collider->SetEnabled(false);
        EXPECT_FALSE(Physics::world().HasBody(collider->colliderId())) << c.what;
        collider->SetEnabled(true);
        ExpectSame(plain, Look(*collider, c.origin), std::string(c.what) + ", re-enabled");
    }
}

// Faces that were not read from the mesh handed over (a stale build, an empty object) are not trusted:
// the collider reads the mesh again, says so once, and collides with the mesh it was given.
TEST(PreparedFaces, ThatDoNotFitTheMeshAreReadAgain) {
    std::vector<std::string> warnings;
    int token = Log::AddListener([&](LogLevel level, const std::string& line) {
        if (level == LogLevel::Warning) warnings.push_back(line);
    });
    BlockWorld world;
    MeshPtr shown = CellMesh::MakeMesh(CellMesh::Box({0, 0, 0}, {3, 0, 3}));
    MeshPtr other = CellMesh::MakeMesh(std::vector<Vector3Int>{{0, 5, 0}});
    auto* c = world.scene().CreateObject("Chunk")->AddComponent<MeshCollider>();

    EXPECT_FALSE(PreparedColliderFaces{}.Fits(*shown)) << "an empty object was read from nothing";
    EXPECT_FALSE(PrepareColliderFaces(*other).Fits(*shown));
    c->SetSharedMesh(shown, PrepareColliderFaces(*other));
    c->SetSharedMesh(shown, PreparedColliderFaces{});
    Log::RemoveListener(token);
    EXPECT_EQ(warnings.size(), 1u);

    RaycastHit hit;
    EXPECT_TRUE(Physics::Raycast(Ray({2.5f, 3, 2.5f}, {0, -1, 0}), hit));
    EXPECT_FLOAT_EQ(hit.point.y, 1.0f);
    EXPECT_FALSE(Physics::Raycast(Ray({0.5f, 10, 0.5f}, {0, -1, 0}), hit, 4.5f)) << "the other mesh's cube";

    // The same lists with normals dropped read their sides another way, so they do not fit either.
    PreparedColliderFaces withNormals = PrepareColliderFaces(*shown);
    shown->normals.clear();
    EXPECT_FALSE(withNormals.Fits(*shown));
}

// Packed faces moved by an offset land exactly where the face list moved by hand lands, including the
// count of faces that fall past the limit.
TEST(PreparedFaces, PackedFacesMatchTheFaceListAtAnyOffset) {
    std::mt19937 rng(5);
    std::uniform_int_distribution<int> d(-4, 20), dir(0, 5);
    std::vector<Face> local;
    for (int i = 0; i < 500; ++i) local.push_back({{d(rng), d(rng), d(rng)}, FaceDir(dir(rng))});
    local.push_back(local.front());  // a repeat
    const int L = CollisionWorld::CoordinateLimit;
    for (Vector3Int offset : {Vector3Int{0, 0, 0}, Vector3Int{-1000, 16, 77}, Vector3Int{L - 10, 0, 0},
                              Vector3Int{0, -L - 2, 0}, Vector3Int{0, 0, 3 * L}}) {
        CollisionWorld byList, byPack;
        std::vector<Face> moved;
        for (const Face& f : local) moved.push_back({f.cell + offset, f.dir});
        const std::size_t listDropped = byList.SetBodyFaces(7, moved);
        const CollisionWorld::PackedFaces packed = CollisionWorld::Pack(local);
        EXPECT_EQ(packed.unpacked, 0u);
        EXPECT_EQ(byPack.SetBodyFaces(7, packed, offset) > 0, listDropped > 0);
        EXPECT_EQ(byPack.BodyFaceCount(7), byList.BodyFaceCount(7));
        EXPECT_EQ(byPack.faceCount(), byList.faceCount());
        Bounds a, b;
        EXPECT_EQ(byPack.BodyBounds(7, a), byList.BodyBounds(7, b));
        EXPECT_EQ(a.min, b.min);
        EXPECT_EQ(a.max, b.max);
        for (const Face& f : moved) EXPECT_EQ(byPack.Owners(f).size(), byList.Owners(f).size());
    }
    // Faces beyond the limit in the body's own cells have no key: they are counted, never kept.
    std::vector<Face> far = {{{L + 1, 0, 0}, FaceDir::PosY}, {{0, 0, 0}, FaceDir::PosY}};
    const CollisionWorld::PackedFaces packed = CollisionWorld::Pack(far);
    EXPECT_EQ(packed.unpacked, 1u);
    CollisionWorld w;
    EXPECT_EQ(w.SetBodyFaces(3, packed, {}), 1u);
    EXPECT_EQ(w.BodyFaceCount(3), 1u);
}

// Adding a body's keys in one go gives the same table as adding them one at a time, across many rehashes
// and with keys already owned by other bodies.
TEST(FaceTable, AddAllMatchesAddingOneByOne) {
    FaceTable bulk, single;
    std::mt19937 rng(9);
    std::uniform_int_distribution<std::uint64_t> keyDist(0, 20000);
    std::vector<std::uint64_t> all;
    for (std::uint32_t body = 1; body <= 12; ++body) {
        std::vector<std::uint64_t> keys;
        for (int i = 0; i < 2500; ++i) keys.push_back(keyDist(rng) * 8 + 1);
        for (std::uint64_t k : keys) single.Add(k, body);
        bulk.AddAll(keys, body);
        all.insert(all.end(), keys.begin(), keys.end());
        ASSERT_EQ(bulk.size(), single.size());
    }
    bulk.Reserve(100);  // never shrinks
    for (std::uint64_t k : all) {
        auto a = bulk.Find(k), b = single.Find(k);
        ASSERT_EQ(std::set<std::uint32_t>(a.begin(), a.end()), std::set<std::uint32_t>(b.begin(), b.end()));
    }
    EXPECT_TRUE(bulk.Find(3).empty());
}

// Quads laid out as meshes usually are (corners b..b+3, triangles b b+1 b+2 and b+2 b+3 b) are read on a
// shorter path; the faces must be exactly those of the same triangles listed in another corner order,
// whatever is wrong with the quads: corners off the grid, too wide, repeated, odd or missing normals.
TEST(GridFaces, QuadLayoutReadsLikeAnyOtherCornerOrder) {
    std::mt19937 rng(17);
    std::uniform_int_distribution<int> cell(-20, 20), plane(0, 2), flaw(0, 9), normalKind(0, 5), sign(0, 1);
    for (bool withNormals : {true, false}) {
        Mesh quads;
        for (int q = 0; q < 3000; ++q) {
            const Vector3 base{float(cell(rng)), float(cell(rng)), float(cell(rng))};
            const int p = plane(rng), u = (p + 1) % 3, v = (p + 2) % 3;
            // The square's corners in mesher order, in one winding or the other.
            int order[4][2] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
            if (sign(rng)) std::swap(order[1], order[3]);
            Vector3 corners[4];
            for (int k = 0; k < 4; ++k) {
                float c[3] = {base.x, base.y, base.z};
                c[u] += float(order[k][0]);
                c[v] += float(order[k][1]);
                corners[k] = {c[0], c[1], c[2]};
            }
            const int k = q % 4;
            switch (flaw(rng)) {
                case 0:
                    corners[k].x += 0.5f;
                    break;  // off the grid
                case 1:
                    corners[k].y += 2.0f;
                    break;  // not a unit square
                case 2:
                    corners[k] = corners[(k + 1) % 4];
                    break;  // a corner twice
                case 3:
                    corners[k].z += 1e-6f;
                    break;  // near enough to the grid
                default:
                    break;
            }
            const int b = int(quads.vertices.size());
            for (const Vector3& c : corners) quads.vertices.push_back(c);
            for (int i : {0, 1, 2, 2, 3, 0}) quads.triangles.push_back(b + i);
            Vector3 n{};
            (p == 0 ? n.x : (p == 1 ? n.y : n.z)) = sign(rng) ? 1.0f : -1.0f;
            for (int c = 0; c < 4; ++c) {
                switch (normalKind(rng)) {
                    case 0:
                        quads.normals.push_back(-n);
                        break;  // against the winding
                    case 1:
                        quads.normals.push_back({});
                        break;  // none to go by
                    case 2:
                        quads.normals.push_back({1, 1, 1});
                        break;
                    default:
                        quads.normals.push_back(n);
                        break;
                }
            }
        }
        if (!withNormals) quads.normals.clear();
        Mesh rotated = quads;
        for (std::size_t t = 0; t + 2 < rotated.triangles.size(); t += 3)
            std::rotate(rotated.triangles.begin() + long(t), rotated.triangles.begin() + long(t) + 1,
                        rotated.triangles.begin() + long(t) + 3);
        std::vector<Face> fromQuads, fromTriangles;
        const std::size_t rejectedQuads = ExtractGridFaces(quads, {3, -4, 5}, fromQuads);
        const std::size_t rejectedTriangles = ExtractGridFaces(rotated, {3, -4, 5}, fromTriangles);
        EXPECT_EQ(rejectedQuads, rejectedTriangles);
        EXPECT_GT(rejectedQuads, 0u);
        EXPECT_GT(fromQuads.size(), 3000u);
        EXPECT_EQ(fromQuads, fromTriangles) << (withNormals ? "with normals" : "by winding");
    }
}
