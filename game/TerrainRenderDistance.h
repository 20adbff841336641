#pragma once

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/render/MeshComponents.h"
#include "engine/render/SceneRenderer.h"
#include "voxel/VoxelTerrain.h"

namespace Skyhop::Level {

// Keeps the scene's fog and far end of the world at the terrain's render distance.
class TerrainRenderDistance : public engine::Behaviour {
public:
    engine::Ref<Cubist::VoxelTerrain> terrain;
    engine::Ref<engine::RenderSettings> settings;
    engine::Ref<engine::Camera> camera;

    // Copies the distance now.
    void Apply();
    void Awake() override { Apply(); }
    void LateUpdate() override { Apply(); }
};

}  // namespace Skyhop::Level
