#include "engine/render/SceneRenderer.h"

#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/render/MeshComponents.h"

namespace engine {

namespace {

// One walk gathers everything: meshes in hierarchy order, the first camera of each kind, the settings.
struct Walk {
    DrawList* list = nullptr;  // null: cameras only
    SceneRenderCounts counts;
    Camera* taggedCamera = nullptr;
    Camera* anyCamera = nullptr;
    RenderSettings* settings = nullptr;

    void Visit(const SceneObject* obj) {
        if (obj->IsDestroyed() || !obj->activeSelf()) return;
        const MeshFilter* filter = nullptr;
        bool hasRenderer = false;
        for (int i = 0; i < obj->componentCount(); ++i) {
            Component* c = obj->GetComponentAt(i);
            if (!c || c->IsDestroyed()) continue;
            if (auto* f = dynamic_cast<MeshFilter*>(c)) {
                if (!filter) filter = f;
            } else if (dynamic_cast<MeshRenderer*>(c)) {
                hasRenderer = true;
            } else if (auto* cam = dynamic_cast<Camera*>(c)) {
                if (!cam->isActiveAndEnabled()) continue;
                if (!anyCamera) anyCamera = cam;
                if (!taggedCamera && obj->CompareTag("MainCamera")) taggedCamera = cam;
            } else if (auto* s = dynamic_cast<RenderSettings*>(c)) {
                if (!settings && s->isActiveAndEnabled()) settings = s;
            }
        }
        if (hasRenderer && list) AddRenderers(obj, filter);
        for (int i = 0; i < obj->childCount(); ++i) Visit(obj->GetChild(i));
    }

    void AddRenderers(const SceneObject* obj, const MeshFilter* filter) {
        const MeshPtr* mesh = filter ? &filter->sharedMesh() : nullptr;
        for (int i = 0; i < obj->componentCount(); ++i) {
            auto* r = dynamic_cast<MeshRenderer*>(obj->GetComponentAt(i));
            if (!r || r->IsDestroyed()) continue;
            const MaterialPtr& material = r->sharedMaterial();
            MeshDraw draw;
            if (mesh) draw.mesh = *mesh;
            if (!r->isActiveAndEnabled() || !material || !IsDrawable(draw)) {
                ++counts.skippedRenderers;
                continue;
            }
            draw.model = obj->transform().localToWorldMatrix();
            draw.texture = material->mainTexture;
            draw.tint = material->color;
            draw.alphaClip = material->alphaClip;
            draw.translucent = material->translucent;
            list->meshes.push_back(std::move(draw));
            ++counts.meshes;
        }
    }

    void VisitScene(const Scene* scene) {
        for (SceneObject* root : scene->rootObjects()) Visit(root);
    }

    Camera* camera() const { return taggedCamera ? taggedCamera : anyCamera; }
};

}  // namespace

Camera* SceneRenderer::FindCamera(const Scene* scene) {
    if (!scene) return nullptr;
    Walk walk;
    walk.VisitScene(scene);
    return walk.camera();
}

SceneRenderCounts SceneRenderer::Fill(const Scene* scene, DrawList& list) {
    list.meshes.clear();
    list.draw3D = false;
    list.camera = DrawCamera{};
    list.environment = DrawEnvironment{};
    if (!scene) return {};

    Walk walk;
    walk.list = &list;
    walk.VisitScene(scene);
    Camera* cam = walk.camera();
    if (!cam) {
        // Nothing looks at the meshes: a UI-only screen, drawn over the cleared frame.
        list.meshes.clear();
        walk.counts.meshes = 0;
        return walk.counts;
    }

    const Transform& t = cam->transform();
    list.draw3D = true;
    list.camera.position = t.position();
    list.camera.rotation = t.rotation();
    list.camera.fieldOfView = cam->fieldOfView;
    list.camera.nearClipPlane = cam->nearClipPlane;
    list.camera.farClipPlane = cam->farClipPlane;
    list.camera.backgroundColor = cam->backgroundColor;

    float renderDistance = 0;
    if (walk.settings) {
        list.environment = walk.settings->environment;
        renderDistance = walk.settings->renderDistance;
    }
    list.environment.fogEnd = renderDistance > 0 ? renderDistance : cam->farClipPlane;
    return walk.counts;
}

}  // namespace engine
