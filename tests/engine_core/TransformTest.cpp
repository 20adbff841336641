// Transforms: euler angles, world and local poses through parents, moving and turning, sibling order.
#include <gtest/gtest.h>

#include <cmath>

#include "testing/TestHarness.h"

using engine::Quaternion;
using engine::Scene;
using engine::SceneObject;
using engine::Space;
using engine::Transform;
using engine::Vector3;

namespace {

// Difference of two angles in degrees, across the 0/360 seam.
float AngleGap(float a, float b) {
    // fmod first drops whole turns, so 450 against 90 gives 0 and not 360.
    float d = std::fmod(std::fabs(a - b), 360.0f);
    // Takes the shorter way round: 359.9995 against 0 is a gap of 0.0005, not 359.9995.
    return std::min(d, 360.0f - d);
}

// Compares each component on its own against an absolute tolerance, so one wrong axis is reported
// by itself.
void ExpectNear(Vector3 got, Vector3 want, float tol = 1e-4f) {
    EXPECT_NEAR(got.x, want.x, tol);
    EXPECT_NEAR(got.y, want.y, tol);
    EXPECT_NEAR(got.z, want.z, tol);
}

// Gives each test an empty scene with no root objects of its own, which the root order checks rely
// on. The scene must be registered before it is loaded by name; if the load fails, the fatal
// assertion in SetUp keeps the test body from running.
class Transforms : public ::testing::Test {
protected:
    void SetUp() override {
        engine::SceneManager::RegisterScene("Blank", [](Scene&) {});
        ASSERT_TRUE(h.LoadScene("Blank"));
    }
    // Without a parent the new object becomes a root of the loaded scene.
    SceneObject* Make(const char* name, SceneObject* parent = nullptr) { return h.scene()->CreateObject(name, parent); }
    engine::TestHarness h;
};

// The two triples differ only where the set angles lie outside [0, 360): -10 reads back as 350 and
// 450 as 90.
struct EulerCase {
    Vector3 set;
    Vector3 read;  // what comes back, each angle in [0, 360)
};

class EulerRoundTrip : public Transforms, public ::testing::WithParamInterface<EulerCase> {};

// The angles go in as degrees, are held as a rotation and are worked out again on reading, so they
// are compared with a tolerance and across the 0/360 seam.
TEST_P(EulerRoundTrip, SetEulerAnglesReadsBackTheSameAngles) {
    const EulerCase& c = GetParam();
    SceneObject* o = Make("O");
    o->transform().SetEulerAngles(c.set);
    Vector3 e = o->transform().eulerAngles();
    EXPECT_LT(AngleGap(e.x, c.read.x), 1e-3f) << e.x;
    EXPECT_LT(AngleGap(e.y, c.read.y), 1e-3f) << e.y;
    EXPECT_LT(AngleGap(e.z, c.read.z), 1e-3f) << e.z;
    // AngleGap treats 0 and 360 as equal, so the range needs its own check. The sign bit is tested
    // because -0.0f passes the >= 0 comparison.
    for (float a : {e.x, e.y, e.z}) {
        EXPECT_GE(a, 0.0f);
        EXPECT_LT(a, 360.0f);
        EXPECT_FALSE(std::signbit(a)) << "no -0";
    }
    // Local and world agree on a root; a rotation built from the read angles is the same rotation.
    Vector3 local = o->transform().localEulerAngles();
    EXPECT_LT(AngleGap(local.y, e.y), 1e-3f);
    // Rotates a sample vector by both instead of comparing quaternion components, since a
    // quaternion and its negation are the same rotation.
    ExpectNear(Quaternion::Euler(e) * Vector3{0.3f, -0.5f, 0.8f}, o->transform().rotation() * Vector3{0.3f, -0.5f, 0.8f});
}

// Each pitch stays less than 90 degrees from level, 300 counting as -60. One rotation can be
// written as several angle triples, so a new case must use the triple that eulerAngles() is
// expected to choose.
INSTANTIATE_TEST_SUITE_P(
    Angles, EulerRoundTrip,
    ::testing::Values(EulerCase{{10, 90, 5}, {10, 90, 5}}, EulerCase{{0, 0, 0}, {0, 0, 0}},
                      EulerCase{{0, 90, 0}, {0, 90, 0}}, EulerCase{{30, 45, 60}, {30, 45, 60}},
                      EulerCase{{0, 180, 0}, {0, 180, 0}}, EulerCase{{0, 270, 0}, {0, 270, 0}},
                      EulerCase{{-10, -90, 0}, {350, 270, 0}}, EulerCase{{45, 359, 1}, {45, 359, 1}},
                      EulerCase{{80, 200, 300}, {80, 200, 300}}, EulerCase{{0, 450, 0}, {0, 90, 0}},
                      EulerCase{{300, 10, 20}, {300, 10, 20}}));

// Unrotated, forward is +z. A yaw of 90 turns it to +x and takes right to -z; a pitch of 30 gives
// forward y = -sin 30 = -0.5 and z = cos 30 = 0.866.
TEST_F(Transforms, YIsTheHeadingAndPositiveXPitchesDown) {
    Transform& t = Make("Eye")->transform();
    t.SetEulerAngles({0, 90, 0});
    ExpectNear(t.forward(), {1, 0, 0});
    ExpectNear(t.right(), {0, 0, -1});
    ExpectNear(t.up(), {0, 1, 0});
    t.SetEulerAngles({30, 0, 0});
    ExpectNear(t.forward(), {0, -0.5f, std::sqrt(3.0f) / 2});
}

TEST_F(Transforms, ChildPosesFollowTheParentsPositionRotationAndScale) {
    SceneObject* parent = Make("Parent");
    parent->transform().SetPosition({1, 2, 3});
    parent->transform().SetEulerAngles({0, 90, 0});
    parent->transform().SetLocalScale({2, 2, 2});
    SceneObject* child = Make("Child", parent);
    child->transform().SetLocalPosition({1, 0, 0});
    // Scale, then rotation, then position: (1,0,0) doubles to (2,0,0), the yaw of 90 turns it to
    // (0,0,-2), and adding (1,2,3) gives (1,2,1).
    ExpectNear(child->transform().position(), {1, 2, 1});
    ExpectNear(parent->transform().InverseTransformPoint({1, 2, 1}), {1, 0, 0});
    ExpectNear(child->transform().localToWorldMatrix().MultiplyPoint({0, 0, 0}), {1, 2, 1});
    ExpectNear(child->transform().lossyScale(), {2, 2, 2});
    ExpectNear(child->transform().eulerAngles(), {0, 90, 0});

    child->transform().SetPosition({5, 2, 3});
    // The way back from world to local: (5,2,3) minus the parent's position is (4,0,0), undoing
    // the yaw gives (0,0,4), and dividing by the scale gives (0,0,2).
    ExpectNear(child->transform().localPosition(), {0, 0, 2});
    child->transform().SetEulerAngles({0, 180, 0});
    // World yaw 180 less the parent's 90 leaves 90.
    ExpectNear(child->transform().localEulerAngles(), {0, 90, 0});
    // A direction is only rotated and keeps its length, while a vector also takes the scale of 2.
    // Neither adds the parent's position.
    ExpectNear(parent->transform().TransformDirection({0, 0, 1}), {1, 0, 0});
    ExpectNear(parent->transform().TransformVector({0, 0, 1}), {2, 0, 0});
    ExpectNear(parent->transform().InverseTransformDirection({1, 0, 0}), {0, 0, 1});
}

TEST_F(Transforms, SetParentKeepsTheWorldPoseOrTheLocalOneAsAsked) {
    SceneObject* parent = Make("Parent");
    parent->transform().SetPosition({10, 0, 0});
    parent->transform().SetEulerAngles({0, 90, 0});
    SceneObject* a = Make("A");
    a->transform().SetPosition({1, 1, 1});
    a->transform().SetEulerAngles({0, 30, 0});
    // By default the world pose is kept, so the local one has to change: the local yaw becomes 30
    // - 90 = -60.
    a->transform().SetParent(&parent->transform());
    ExpectNear(a->transform().position(), {1, 1, 1});
    EXPECT_LT(AngleGap(a->transform().eulerAngles().y, 30), 1e-3f);
    EXPECT_EQ(a->parent(), parent);
    EXPECT_EQ(a->path(), "Parent/A");

    SceneObject* b = Make("B");
    b->transform().SetLocalPosition({1, 0, 0});
    // With false the local pose is kept and the object jumps in the world: (1,0,0) turned by 90 is
    // (0,0,-1), plus the parent's (10,0,0).
    b->transform().SetParent(&parent->transform(), false);
    ExpectNear(b->transform().localPosition(), {1, 0, 0});
    ExpectNear(b->transform().position(), {10, 0, -1});

    // A null parent makes the object a root again, placed after the existing roots, with its world
    // position kept.
    b->transform().SetParent(nullptr);
    EXPECT_EQ(b->parent(), nullptr);
    ExpectNear(b->transform().position(), {10, 0, -1});
    EXPECT_EQ(h.scene()->rootObjects().back(), b);

    // Under its own child: refused with an error, nothing changes.
    parent->transform().SetParent(&a->transform());
    EXPECT_EQ(parent->parent(), nullptr);
    EXPECT_EQ(a->parent(), parent);
    EXPECT_TRUE(h.HasError("own descendant"));
}

TEST_F(Transforms, TranslateAndRotateWorkInOwnOrWorldAxes) {
    Transform& t = Make("Walker")->transform();
    t.SetEulerAngles({0, 90, 0});  // facing +x
    t.Translate({0, 0, 1});
    ExpectNear(t.position(), {1, 0, 0});
    t.Translate({0, 0, 1}, Space::World);
    // The Self step went along +x because the object faces that way; the World step ignores its
    // rotation.
    ExpectNear(t.position(), {1, 0, 1});

    t.Rotate({0, 90, 0});
    ExpectNear(t.forward(), {0, 0, -1});
    t.SetEulerAngles({0, 90, 0});
    t.Rotate({10, 0, 0}, Space::World);  // about world x, along which it faces: forward stays
    ExpectNear(t.forward(), {1, 0, 0});
    t.SetEulerAngles({0, 90, 0});
    t.Rotate({10, 0, 0}, Space::Self);  // its own pitch: looks down
    EXPECT_NEAR(t.forward().y, -std::sin(10 * engine::Deg2Rad), 1e-5f);
    Vector3 e = t.eulerAngles();
    EXPECT_LT(AngleGap(e.x, 10), 1e-3f);
    EXPECT_LT(AngleGap(e.y, 90), 1e-3f);

    // Under a turned parent, Self moves along its own axes, World along the world's.
    SceneObject* parent = Make("Turned");
    // The child has no rotation of its own, so its forward is the parent's, world -z. The World
    // step must then undo exactly what the Self step did.
    parent->transform().SetEulerAngles({0, 180, 0});
    Transform& c = Make("Kid", parent)->transform();
    c.Translate({0, 0, 1});
    ExpectNear(c.position(), {0, 0, -1});
    c.Translate({0, 0, 1}, Space::World);
    ExpectNear(c.position(), {0, 0, 0});
}

struct SiblingCase {
    const char* move;
    // The index wanted after the move. Values outside the list are clamped: with four children 99
    // means 3 and -5 means 0.
    int to;
    const char* order;
};

class SiblingIndex : public Transforms, public ::testing::WithParamInterface<SiblingCase> {};

// Joins the child names in index order. The names are single letters, so a letter's position in
// the string is also its sibling index.
std::string Order(SceneObject* parent) {
    std::string s;
    for (int i = 0; i < parent->transform().childCount(); ++i) s += parent->transform().GetChild(i)->sceneObject()->name;
    return s;
}

TEST_P(SiblingIndex, SetSiblingIndexMovesAndGetSiblingIndexReadsIt) {
    const SiblingCase& c = GetParam();
    SceneObject* parent = Make("List");
    for (const char* n : {"A", "B", "C", "D"}) Make(n, parent);
    SceneObject* moved = parent->Find(c.move);
    moved->transform().SetSiblingIndex(c.to);
    EXPECT_EQ(Order(parent), c.order);
    EXPECT_EQ(moved->transform().GetSiblingIndex(), int(std::string(c.order).find(c.move)));
    // A move shifts the other children too, so the index of each one is checked against its place.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(parent->transform().GetChild(i)->GetSiblingIndex(), i);
}

// The index counts in the list without the moved child: A to 3 leaves BCD and goes in after D,
// giving BCDA. B to 1 is a move to its own place and changes nothing.
INSTANTIATE_TEST_SUITE_P(Moves, SiblingIndex,
                         ::testing::Values(SiblingCase{"B", 0, "BACD"}, SiblingCase{"A", 3, "BCDA"},
                                           SiblingCase{"A", 1, "BACD"}, SiblingCase{"D", 1, "ADBC"},
                                           SiblingCase{"C", 99, "ABDC"}, SiblingCase{"C", -5, "CABD"},
                                           SiblingCase{"B", 1, "ABCD"}));

TEST_F(Transforms, FirstAndLastSiblingAndRootOrder) {
    SceneObject* parent = Make("List");
    for (const char* n : {"A", "B", "C"}) Make(n, parent);
    parent->Find("A")->transform().SetAsLastSibling();
    EXPECT_EQ(Order(parent), "BCA");
    parent->Find("C")->transform().SetAsFirstSibling();
    EXPECT_EQ(Order(parent), "CBA");
    // One past the last of three children gives null.
    EXPECT_EQ(parent->transform().GetChild(3), nullptr);

    SceneObject* r2 = Make("R2");
    // Roots have sibling indices as well: List was created first and holds 0. Moving R2 to the
    // front then pushes List to 1.
    EXPECT_EQ(r2->transform().GetSiblingIndex(), 1);
    r2->transform().SetAsFirstSibling();
    EXPECT_EQ(h.scene()->rootObjects().front(), r2);
    EXPECT_EQ(parent->transform().GetSiblingIndex(), 1);
    // A root object is its own root.
    EXPECT_EQ(parent->transform().root(), &parent->transform());
    EXPECT_EQ(parent->Find("A")->transform().root(), &parent->transform());
    EXPECT_TRUE(parent->Find("A")->transform().IsChildOf(&parent->transform()));
    EXPECT_FALSE(parent->transform().IsChildOf(&r2->transform()));
}

}  // namespace
