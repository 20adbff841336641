// What SceneRenderer takes from a scene: which renderers draw, with what, seen from which camera.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/render/SceneRenderer.h"
#include "testing/TestHarness.h"
#include "tests/engine_platform/PlatformScenes.h"

namespace engine {
namespace {

using namespace platform_test;

class SceneRendererTest : public ::testing::Test {
protected:
    void SetUp() override {
        SceneManager::RegisterScene("SceneRendererEmpty", [](Scene&) {});
        ASSERT_TRUE(h.LoadScene("SceneRendererEmpty"));
        scene = h.scene();
        mesh = Box({1, 1, 1});
    }

    Camera* AddCamera(const char* name, bool tagged, Vector3 at = {}) {
        SceneObject* o = scene->CreateObject(name);
        if (tagged) o->tag = "MainCamera";
        o->transform().SetPosition(at);
        return o->AddComponent<Camera>();
    }
    SceneRenderCounts Fill() { return SceneRenderer::Fill(scene, list); }

    TestHarness h;
    Scene* scene = nullptr;
    std::shared_ptr<Mesh> mesh;
    DrawList list;
};

TEST_F(SceneRendererTest, OnlyEnabledRenderersOnActiveObjectsWithAMeshAndMaterialDraw) {
    AddCamera("Main Camera", true);
    AddMeshObject(*scene, "Drawn", mesh, Color::red());
    AddMeshObject(*scene, "Disabled", mesh, Color::green())->SetEnabled(false);
    AddMeshObject(*scene, "Inactive", mesh, Color::green())->sceneObject()->SetActive(false);
    SceneObject* parent = scene->CreateObject("Inactive Parent");
    AddMeshObject(*scene, "Under Inactive", mesh, Color::green(), parent);
    parent->SetActive(false);
    AddMeshObject(*scene, "No Material", mesh, Color::green())->SetSharedMaterial(nullptr);
    AddMeshObject(*scene, "No Mesh", nullptr, Color::green());
    AddMeshObject(*scene, "Empty Mesh", std::make_shared<Mesh>(), Color::green());
    Object::Destroy(AddMeshObject(*scene, "Destroyed", mesh, Color::green())->sceneObject());
    scene->CreateObject("Filter Only")->AddComponent<MeshFilter>()->SetSharedMesh(mesh);

    SceneRenderCounts counts = Fill();
    ASSERT_EQ(list.meshes.size(), 1u);
    EXPECT_EQ(counts.meshes, 1u);
    EXPECT_EQ(list.meshes[0].tint, Color::red());
    // No material, no mesh and the empty mesh are passed over; disabled renderers, inactive and destroyed
    // objects are not even looked at.
    EXPECT_EQ(counts.skippedRenderers, 3u);

    // Turning things back on brings them into the next frame's list.
    parent->SetActive(true);
    scene->Find("Disabled")->GetComponent<MeshRenderer>()->SetEnabled(true);
    Fill();
    EXPECT_EQ(list.meshes.size(), 3u);
}

// A mesh wholly past the camera's far plane could not show: it is left out of the list (and counted),
// one that reaches into the view stays, scale included.
TEST_F(SceneRendererTest, MeshesPastTheFarPlaneAreLeftOut) {
    Camera* cam = AddCamera("Main Camera", true);
    cam->farClipPlane = 100;
    struct Case {
        const char* name;
        Vector3 position;
        float scale;
        bool drawn;
    };
    const Case cases[] = {
        {"near", {0, 0, 10}, 1, true},
        {"just inside", {0, 0, 99.5f}, 1, true},
        {"far", {0, 0, 150}, 1, false},
        {"far behind", {0, 0, -150}, 1, false},
        {"far but large", {0, 0, 150}, 120, true},
    };
    for (const Case& c : cases) {
        MeshRenderer* r = AddMeshObject(*scene, c.name, mesh, Color::red());
        r->transform().SetPosition(c.position);
        r->transform().SetLocalScale({c.scale, c.scale, c.scale});
    }
    SceneRenderCounts counts = Fill();
    EXPECT_EQ(counts.meshes, 3u);
    EXPECT_EQ(counts.culled, 2u);
    EXPECT_EQ(list.meshes.size(), 3u);
    // Moving the camera brings the far one in and leaves the near one and the one behind out.
    cam->transform().SetPosition({0, 0, 140});
    counts = Fill();
    EXPECT_EQ(counts.meshes, 3u);
    EXPECT_EQ(counts.culled, 2u);
}

TEST_F(SceneRendererTest, MeshDrawCarriesTheWorldMatrixAndTheMaterial) {
    AddCamera("Main Camera", true);
    SceneObject* parent = scene->CreateObject("Parent");
    parent->transform().SetPosition({10, 0, 0});
    parent->transform().SetEulerAngles({0, 90, 0});
    MeshRenderer* r = AddMeshObject(*scene, "Child", mesh, Color{0.5f, 0.25f, 1, 1}, parent);
    r->transform().SetLocalPosition({0, 2, 3});
    r->transform().SetLocalScale({2, 2, 2});
    auto texture = std::make_shared<Texture2D>(2, 2);
    r->sharedMaterial()->mainTexture = texture;
    r->sharedMaterial()->alphaClip = true;

    Fill();
    ASSERT_EQ(list.meshes.size(), 1u);
    const MeshDraw& d = list.meshes[0];
    EXPECT_EQ(d.mesh, mesh);
    EXPECT_EQ(d.texture, texture);
    EXPECT_EQ(d.tint, (Color{0.5f, 0.25f, 1, 1}));
    EXPECT_TRUE(d.alphaClip);
    const Matrix4x4 expected = r->transform().localToWorldMatrix();
    for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(d.model.m[i], expected.m[i]) << i;
    // Sanity of the matrix itself: local (0, 2, 3) turned 90 degrees about y and moved by the parent.
    const Vector3 p = r->transform().position();
    EXPECT_NEAR(p.x, 13, 1e-4);
    EXPECT_NEAR(p.y, 2, 1e-4);
    EXPECT_NEAR(p.z, 0, 1e-4);
}

TEST_F(SceneRendererTest, TheTaggedCameraWinsAndGivesTheViewpoint) {
    Camera* untagged = AddCamera("Side Camera", false, {5, 0, 0});
    Camera* disabledMain = AddCamera("Disabled Main", true, {7, 0, 0});
    disabledMain->SetEnabled(false);
    Camera* main = AddCamera("Main Camera", true, {1, 2, 3});
    main->fieldOfView = 75;
    main->nearClipPlane = 0.1f;
    main->farClipPlane = 250;
    main->backgroundColor = Color::green();
    main->transform().SetEulerAngles({10, 20, 0});

    EXPECT_EQ(SceneRenderer::FindCamera(scene), main);
    Fill();
    EXPECT_TRUE(list.draw3D);
    EXPECT_EQ(list.camera.position, (Vector3{1, 2, 3}));
    const Quaternion q = list.camera.rotation, expected = main->transform().rotation();
    EXPECT_NEAR(std::abs(q.x * expected.x + q.y * expected.y + q.z * expected.z + q.w * expected.w), 1, 1e-5);
    EXPECT_FLOAT_EQ(list.camera.fieldOfView, 75);
    EXPECT_FLOAT_EQ(list.camera.nearClipPlane, 0.1f);
    EXPECT_FLOAT_EQ(list.camera.farClipPlane, 250);
    EXPECT_EQ(list.camera.backgroundColor, Color::green());

    // With no main camera left, any enabled camera still shows the world.
    main->sceneObject()->SetActive(false);
    EXPECT_EQ(SceneRenderer::FindCamera(scene), untagged);
    Fill();
    EXPECT_EQ(list.camera.position, (Vector3{5, 0, 0}));
}

TEST_F(SceneRendererTest, NoCameraMeansNo3DPassAndTheUiIsKept) {
    AddMeshObject(*scene, "Cube", mesh, Color::red());
    list.ui.AddRect(Rect{0, 0, 4, 4}, Color::white());
    MeshDraw stale;
    stale.mesh = mesh;
    list.meshes.push_back(stale);  // left from a frame before
    Fill();
    EXPECT_FALSE(list.draw3D);
    EXPECT_TRUE(list.meshes.empty());
    EXPECT_FALSE(list.ui.empty());

    SceneRenderer::Fill(nullptr, list);
    EXPECT_FALSE(list.draw3D);
}

TEST_F(SceneRendererTest, FogEndsAtTheRenderDistanceOrTheFarPlane) {
    Camera* cam = AddCamera("Main Camera", true);
    cam->farClipPlane = 300;
    Fill();
    EXPECT_FLOAT_EQ(list.environment.fogEnd, 300);  // no settings: defaults, fog at the far plane
    EXPECT_EQ(list.environment.skyTop, DrawEnvironment{}.skyTop);

    auto* settings = scene->CreateObject("Settings")->AddComponent<RenderSettings>();
    settings->renderDistance = 42;
    settings->environment.skyTop = Color::green();
    settings->environment.fogEnd = 7;  // not read: the render distance decides
    Fill();
    EXPECT_FLOAT_EQ(list.environment.fogEnd, 42);
    EXPECT_EQ(list.environment.skyTop, Color::green());

    settings->renderDistance = 0;
    Fill();
    EXPECT_FLOAT_EQ(list.environment.fogEnd, 300);

    settings->SetEnabled(false);  // a switched-off settings component counts for nothing
    Fill();
    EXPECT_EQ(list.environment.skyTop, DrawEnvironment{}.skyTop);
}

}  // namespace
}  // namespace engine
