// "RenderTest": a camera over a checkered floor with a few cubes, under sky and fog, so the 3D path can
// be looked at: `skyhop screenshot --scene RenderTest --out r.png`.
#include <memory>

#include "app/AppScenes.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/render/MeshComponents.h"
#include "engine/render/MeshShapes.h"
#include "engine/render/SceneRenderer.h"

namespace Skyhop::Cli {

namespace {

// An 8 x 8 checker of two greys, sharp-edged like the block atlas.
std::shared_ptr<engine::Texture2D> MakeChecker() {
    auto tex = std::make_shared<engine::Texture2D>(8, 8);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            tex->SetPixel(
                x, y,
                (x + y) % 2 ? engine::Color32{235, 235, 235, 255} : engine::Color32{150, 150, 150, 255});
    tex->filterMode = engine::FilterMode::Point;
    tex->Apply();
    return tex;
}

// Turns its object about the vertical axis.
class Turntable : public engine::Behaviour {
public:
    float degreesPerSecond = 30;
    void Update() override { transform().Rotate({0, degreesPerSecond * engine::Time::deltaTime(), 0}); }
};

}  // namespace

void BuildRenderTest(engine::Scene& scene) {
    engine::SceneObject* camera = scene.CreateObject("Main Camera");
    camera->tag = "MainCamera";
    camera->transform().SetPosition({0, 3.2f, -7});
    camera->transform().SetEulerAngles({14, 0, 0});
    camera->AddComponent<engine::Camera>()->fieldOfView = 60;

    auto* settings = scene.CreateObject("Render Settings")->AddComponent<engine::RenderSettings>();
    settings->renderDistance = 45;
    settings->environment.fogColor = settings->environment.skyBottom;

    auto checker = MakeChecker();
    auto material = [&](engine::Color tint) {
        auto m = std::make_shared<engine::Material>("Checker", checker);
        m->color = tint;
        return m;
    };
    auto place = [&](const char* name, std::shared_ptr<engine::Mesh> mesh, engine::Vector3 at,
                     engine::Color tint) {
        engine::SceneObject* o = scene.CreateObject(name);
        o->transform().SetPosition(at);
        o->AddComponent<engine::MeshFilter>()->SetSharedMesh(std::move(mesh));
        o->AddComponent<engine::MeshRenderer>()->SetSharedMaterial(material(tint));
        return o;
    };

    place("Floor", engine::CreateBoxMesh({240, 0.2f, 240}, 120), {0, -0.1f, 20}, {0.55f, 0.75f, 0.5f, 1});
    auto cube = engine::CreateBoxMesh({1, 1, 1});
    place("Red Cube", cube, {0, 0.5f, 0}, {1, 0.35f, 0.3f, 1})->AddComponent<Turntable>();
    place("Green Cube", cube, {-2.5f, 0.5f, 3}, {0.4f, 0.9f, 0.4f, 1});
    place("Blue Cube", cube, {2.5f, 0.5f, 3}, {0.4f, 0.55f, 1, 1});
    // Ever farther, ever foggier: the last ones fade into the sky.
    for (int i = 0; i < 5; ++i) {
        const float z = 8.0f + 8.0f * float(i);
        place("Far Cube", engine::CreateBoxMesh({2, 2 + float(i), 2}),
              {(i % 2 ? 1.0f : -1.0f) * 4, 1 + 0.5f * float(i), z}, {1, 0.85f, 0.4f, 1});
    }
}

}  // namespace Skyhop::Cli
