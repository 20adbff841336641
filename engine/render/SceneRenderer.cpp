// Fills the 3D part of a frame's draw list from the scene's registries of cameras, settings and mesh
// renderers, leaving out meshes wholly past the far plane. Easy to get wrong: "the first" camera or
// settings is first in hierarchy order, compared by sibling-index keys, not in the order they registered.
#include "engine/render/SceneRenderer.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/render/MeshComponents.h"

namespace engine {

namespace {

// True when the component is live, enabled and on an active object of the scene.
template <class T>
bool LiveIn(const T* c, const Scene* scene) {
    if (!c || c->IsDestroyed()) return false;
    const SceneObject* obj = c->sceneObject();
    return obj && !obj->IsDestroyed() && obj->scene() == scene && obj->activeInHierarchy();
}

// The first (in hierarchy order) of the registered components of the scene that pass.
template <class T, class Pass>
T* FirstInHierarchy(const Scene* scene, Pass pass) {
    T* best = nullptr;
    std::vector<int> bestKey;
    for (T* c : InstanceRegistry<T>::All()) {
        if (!LiveIn(c, scene) || !c->isActiveAndEnabled() || !pass(c)) continue;
        std::vector<int> key = c->sceneObject()->HierarchyOrderKey();
        if (!best || key < bestKey) best = c, bestKey = std::move(key);
    }
    return best;
}

Camera* MainCameraOf(const Scene* scene) {
    if (Camera* tagged = FirstInHierarchy<Camera>(
            scene, [](Camera* c) { return c->sceneObject()->CompareTag("MainCamera"); }))
        return tagged;
    return FirstInHierarchy<Camera>(scene, [](Camera*) { return true; });
}

// The largest factor by which the matrix stretches a length.
float MaxScale(const Matrix4x4& m) {
    float most = 0;
    for (int col = 0; col < 3; ++col) {
        const float x = m.at(0, col), y = m.at(1, col), z = m.at(2, col);
        most = std::max(most, std::sqrt(x * x + y * y + z * z));
    }
    return most;
}

// The renderers of the scene become draws. They come from the registry of live renderers, not from a walk
// of the scene, and a mesh wholly past the far clip plane is left out (it could not show anyway): the cost
// follows the renderers, never every object, and the device only gets what may be seen.
void AddRenderers(const Scene* scene, const Camera* cam, DrawList& list, SceneRenderCounts& counts) {
    const Vector3 eye = cam->transform().position();
    const float far = cam->farClipPlane;
    for (MeshRenderer* r : InstanceRegistry<MeshRenderer>::All()) {
        if (!LiveIn(r, scene)) continue;
        const SceneObject* obj = r->sceneObject();
        const MeshFilter* filter = nullptr;
        for (int i = 0; i < obj->componentCount() && !filter; ++i) {
            Component* c = obj->GetComponentAt(i);
            if (c && !c->IsDestroyed()) filter = dynamic_cast<MeshFilter*>(c);
        }
        const MaterialPtr& material = r->sharedMaterial();
        MeshDraw draw;
        if (filter) draw.mesh = filter->sharedMesh();
        if (!r->isActiveAndEnabled() || !material || !IsDrawable(draw)) {
            ++counts.skippedRenderers;
            continue;
        }
        draw.model = obj->transform().localToWorldMatrix();
        Vector3 centre;
        float radius = 0;
        draw.mesh->BoundingSphere(centre, radius);
        if (Vector3::Distance(draw.model.MultiplyPoint(centre), eye) - radius * MaxScale(draw.model) > far) {
            ++counts.culled;
            continue;
        }
        draw.texture = material->mainTexture;
        draw.tint = material->color;
        draw.alphaClip = material->alphaClip;
        draw.translucent = material->translucent;
        list.meshes.push_back(std::move(draw));
        ++counts.meshes;
    }
}

}  // namespace

Camera* SceneRenderer::FindCamera(const Scene* scene) {
    if (!scene) return nullptr;
    return MainCameraOf(scene);
}

SceneRenderCounts SceneRenderer::Fill(const Scene* scene, DrawList& list) {
    list.meshes.clear();
    list.draw3D = false;
    list.camera = DrawCamera{};
    list.environment = DrawEnvironment{};
    if (!scene) return {};

    SceneRenderCounts counts;
    Camera* cam = MainCameraOf(scene);
    // Nothing looks at the meshes without a camera: a UI-only screen, drawn over the cleared frame.
    if (!cam) return counts;
    AddRenderers(scene, cam, list, counts);

    const Transform& t = cam->transform();
    list.draw3D = true;
    list.camera.position = t.position();
    list.camera.rotation = t.rotation();
    list.camera.fieldOfView = cam->fieldOfView;
    list.camera.nearClipPlane = cam->nearClipPlane;
    list.camera.farClipPlane = cam->farClipPlane;
    list.camera.backgroundColor = cam->backgroundColor;

    float renderDistance = 0;
    if (RenderSettings* settings =
            FirstInHierarchy<RenderSettings>(scene, [](RenderSettings*) { return true; })) {
        list.environment = settings->environment;
        renderDistance = settings->renderDistance;
    }
    list.environment.fogEnd = renderDistance > 0 ? renderDistance : cam->farClipPlane;
    return counts;
}

}  // namespace engine
