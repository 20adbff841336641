#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/InstanceRegistry.h"
#include "engine/core/Ref.h"
#include "engine/render/Material.h"
#include "engine/core/Mesh.h"

namespace engine {

class SceneObject;

// Holds the mesh its object shows.
class MeshFilter : public Component {
public:
    // The mesh (shared: the same data may sit in a collider too); null when none.
    const MeshPtr& sharedMesh() const { return mMesh; }
    // Sets the mesh.
    void SetSharedMesh(MeshPtr mesh) { mMesh = std::move(mesh); }

private:
    MeshPtr mMesh;
};

// Draws its object's mesh filter with a material while enabled.
class MeshRenderer : public Behaviour {
public:
    MeshRenderer() = default;
    ~MeshRenderer() override { InstanceRegistry<MeshRenderer>::Remove(mSlot, &MeshRenderer::mSlot); }
    // Listed for the renderer only while enabled on an active object: hidden chunks cost a frame nothing.
    void OnEnable() override { InstanceRegistry<MeshRenderer>::Add(this, mSlot); }
    void OnDisable() override { InstanceRegistry<MeshRenderer>::Remove(mSlot, &MeshRenderer::mSlot); }
    MeshRenderer(const MeshRenderer&) = delete;
    MeshRenderer& operator=(const MeshRenderer&) = delete;
    // The material (shared); null draws nothing.
    const MaterialPtr& sharedMaterial() const { return mMaterial; }
    // Sets the material.
    void SetSharedMaterial(MaterialPtr material) { mMaterial = std::move(material); }
    // True when its object has been handed to static batching.
    bool isPartOfStaticBatch() const;

private:
    friend class InstanceRegistry<MeshRenderer>;
    MaterialPtr mMaterial;
    std::size_t mSlot = InstanceRegistry<MeshRenderer>::NotListed;
};

// A viewpoint for the 3D pass; the scene's main camera is the first enabled one tagged "MainCamera".
class Camera : public Behaviour {
public:
    float fieldOfView = 60.0f;  // vertical, degrees
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000.0f;
    Color backgroundColor{0.19f, 0.30f, 0.47f, 1.0f};

    Camera() { InstanceRegistry<Camera>::Add(this, mSlot); }
    ~Camera() override { InstanceRegistry<Camera>::Remove(mSlot, &Camera::mSlot); }
    Camera(const Camera&) = delete;
    Camera& operator=(const Camera&) = delete;

    // The first active and enabled camera on an object tagged "MainCamera" in the active scene, or null.
    static Camera* main();

private:
    friend class InstanceRegistry<Camera>;
    std::size_t mSlot = InstanceRegistry<Camera>::NotListed;
};

// Static batching as bookkeeping: which objects were handed to the engine's combiner, under which root.
// Objects are also marked static here (the chunk flag the combiner looks at). Drawing is unchanged.
class StaticBatching {
public:
    StaticBatching() = delete;

    // Batches every object under `root` (root included) that is marked static and has a mesh renderer.
    static void Combine(SceneObject* root);
    // Batches the given objects under `root`; objects that are gone are skipped.
    static void Combine(const std::vector<SceneObject*>& objects, SceneObject* root);
    // Marks an object static (or not).
    static void SetStatic(SceneObject* obj, bool isStatic = true);
    // True when the object is marked static.
    static bool IsStatic(const SceneObject* obj);
    // True when the object has been batched.
    static bool IsBatched(const SceneObject* obj);
    // The root the object was last batched under (null when never batched or the root is gone).
    static SceneObject* BatchRoot(const SceneObject* obj);
    // Number of Combine calls that batched at least one object.
    static std::size_t combineCount();
    // Forgets everything (the test reset point; also registered with StaticReset).
    static void Reset();
};

}  // namespace engine
