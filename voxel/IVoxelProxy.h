#pragma once

namespace engine {
class SceneObject;
}

namespace Cubist {

class VoxelTerrain;

// How the map loader, the hazard detector and the teleportation controller find the terrain and the
// player: the scene's controller (level play, builder) implements it on their shared scene object, and
// they look it up there with GetComponent<IVoxelProxy>() at creation. Mix it into a component.
class IVoxelProxy {
public:
    virtual ~IVoxelProxy() = default;

    // The scene's terrain (null when it has none or it is gone).
    virtual VoxelTerrain* Terrain() const = 0;
    // Sets the scene's terrain (implementers may ignore it).
    virtual void SetTerrain(VoxelTerrain* terrain) = 0;
    // The player's scene object (null when it has none or it is gone).
    virtual engine::SceneObject* PlayerSceneObject() const = 0;
    // Sets the player's scene object (implementers may ignore it).
    virtual void SetPlayerSceneObject(engine::SceneObject* player) = 0;

protected:
    IVoxelProxy() = default;
    IVoxelProxy(const IVoxelProxy&) = default;
    IVoxelProxy& operator=(const IVoxelProxy&) = default;
};

}  // namespace Cubist
