// Small scenes and pixel checks shared by the platform tests.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

#include "engine/core/Scene.h"
#include "engine/render/MeshComponents.h"
#include "engine/render/MeshShapes.h"
#include "engine/render/SceneRenderer.h"
#include "engine/render/Texture2D.h"

namespace engine::platform_test {

// A box centred on its origin whose faces wind clockwise seen from outside (the engine's front side).
inline std::shared_ptr<Mesh> Box(Vector3 size) {
    return CreateBoxMesh(size);
}

// An object with a mesh filter and renderer drawing `mesh` in `color`.
inline MeshRenderer* AddMeshObject(Scene& scene, const char* name, std::shared_ptr<Mesh> mesh, Color color,
                                   SceneObject* parent = nullptr) {
    SceneObject* o = scene.CreateObject(name, parent);
    o->AddComponent<MeshFilter>()->SetSharedMesh(std::move(mesh));
    auto material = std::make_shared<Material>("Flat");
    material->color = color;
    MeshRenderer* r = o->AddComponent<MeshRenderer>();
    r->SetSharedMaterial(std::move(material));
    return r;
}

// The sky of the red-cube scene, far from red at both ends.
inline constexpr Color SkyTop{0.10f, 0.30f, 0.90f, 1};
inline constexpr Color SkyBottom{0.30f, 0.70f, 1.00f, 1};

// A main camera at the origin looking along +z at a red unit cube 4 away, lit flat so it shows its
// colour, over a blue sky; the cube fills the middle of the frame and leaves the corners to the sky.
inline void BuildRedCubeScene(Scene& scene) {
    SceneObject* cam = scene.CreateObject("Main Camera");
    cam->tag = "MainCamera";
    cam->AddComponent<Camera>()->fieldOfView = 60;
    auto* settings = scene.CreateObject("Settings")->AddComponent<RenderSettings>();
    settings->environment.ambientColor = Color::white();
    settings->environment.lightColor = Color::black();
    settings->environment.skyTop = SkyTop;
    settings->environment.skyBottom = SkyBottom;
    settings->renderDistance = 100;
    AddMeshObject(scene, "Red Cube", Box({1, 1, 1}), Color::red())->transform().SetPosition({0, 0, 4});
}

inline void RegisterRedCubeScene() {
    SceneManager::RegisterScene("PlatformTestRedCube", BuildRedCubeScene);
}

// True when the pixel is clearly red: strong red, weak green and blue.
inline ::testing::AssertionResult Reddish(Color32 c) {
    if (c.r > 200 && c.g < 60 && c.b < 60) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "(" << int(c.r) << ", " << int(c.g) << ", " << int(c.b) << ") is not red";
}

// True when the pixel lies between the two sky colours (with a little slack for rounding).
inline ::testing::AssertionResult SkyColoured(Color32 c) {
    auto within = [](int v, float a, float b) {
        const int lo = int(std::min(a, b) * 255) - 4, hi = int(std::max(a, b) * 255 + 1) + 4;
        return v >= lo && v <= hi;
    };
    if (within(c.r, SkyTop.r, SkyBottom.r) && within(c.g, SkyTop.g, SkyBottom.g) &&
        within(c.b, SkyTop.b, SkyBottom.b))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "(" << int(c.r) << ", " << int(c.g) << ", " << int(c.b) << ") is not a sky colour";
}

}  // namespace engine::platform_test
