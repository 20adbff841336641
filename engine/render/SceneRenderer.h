#pragma once

#include <cstddef>

#include "engine/core/Component.h"
#include "engine/render/DrawList.h"
#include "engine/render/MeshComponents.h"

namespace engine {

class Scene;
class Camera;

// The scene-wide look of the 3D pass: light, sky and fog, and how far the world shows. The first one on
// an active object of the scene counts (disabled ones do not); without one the DrawEnvironment defaults
// hold, with fog ending at the camera's far clip plane.
class RenderSettings : public Behaviour {
public:
    RenderSettings() { InstanceRegistry<RenderSettings>::Add(this, mSlot); }
    ~RenderSettings() override { InstanceRegistry<RenderSettings>::Remove(mSlot, &RenderSettings::mSlot); }
    RenderSettings(const RenderSettings&) = delete;
    RenderSettings& operator=(const RenderSettings&) = delete;

    // Light, fog and sky; its fogEnd is not read, fog ends at renderDistance.
    DrawEnvironment environment;
    // Distance at which the world is all fog; 0 or less: the camera's far clip plane.
    float renderDistance = 0;

private:
    friend class InstanceRegistry<RenderSettings>;
    std::size_t mSlot = InstanceRegistry<RenderSettings>::NotListed;
};

// What one Fill found, for logs and tests.
struct SceneRenderCounts {
    std::size_t meshes = 0;            // mesh draws added
    std::size_t skippedRenderers = 0;  // enabled renderers passed over: no material or no drawable mesh
    std::size_t culled = 0;            // drawable meshes wholly beyond the camera's far clip plane
};

// Turns the active objects of a scene into the 3D part of a DrawList, once a frame in the render phase:
// the main camera (the first active and enabled one tagged "MainCamera", else the first active and enabled
// camera) becomes the DrawCamera, the first enabled RenderSettings gives the environment, and every
// enabled MeshRenderer on an active object whose MeshFilter holds a drawable mesh becomes a MeshDraw with
// the object's local-to-world matrix and its material's texture, colour and alpha clip. Objects under an
// inactive parent are skipped whole.
class SceneRenderer {
public:
    SceneRenderer() = delete;

    // Replaces list.camera, list.environment, list.meshes and list.draw3D from `scene` (null: nothing to
    // draw); list.ui is left alone. Without a camera, draw3D is false and no meshes are added.
    static SceneRenderCounts Fill(const Scene* scene, DrawList& list);
    // The camera Fill would use, or null.
    static Camera* FindCamera(const Scene* scene);
};

}  // namespace engine
