#pragma once

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "voxel/MapFile.h"

namespace engine {
class SceneObject;
}

namespace Skyhop {

// Keeps the player's start pose and puts the player there, or at another pose, by writing the player
// object's position and then its euler angles directly: no character controller, no change of velocity
// or camera look. Maps carry only the heading, so the start's x and z angles are the ones last saved
// from the player. It finds the player through the IVoxelProxy on its own scene object.
class PlayerTeleportationController : public engine::Behaviour {
public:
    PlayerTeleportationController() = default;

    // Stores the player's current position and euler angles as the start.
    void SaveStatertedPosition();
    // Stores the info's position and heading as the start; the start's x and z angles stay.
    void UpdateStartPosition(const Cubist::StartPositionInfo& info);
    // The stored start: (_posX, _posY, _posZ, _rotY).
    Cubist::StartPositionInfo StartPositionInfo() const;
    // The player's current position and the y of its current euler angles (zeros without a player).
    Cubist::StartPositionInfo CurrentPositionInfo() const;
    // Puts the player at the stored start position, then turns it to the stored euler angles.
    void TeleportToStart();
    // Puts the player at the info's position, then turns it to (_rotX, info.rotY, _rotZ); the start stays.
    void TeleportTo(const Cubist::StartPositionInfo& info);

    // The stored start's euler angles, degrees.
    engine::Vector3 startEulerAngles() const { return {_rotX, _rotY, _rotZ}; }
    // The player read at creation (null when missing or gone).
    engine::SceneObject* player() const { return _player.get(); }

    void Awake() override;

private:
    // The player; logs an error naming the operation when there is none.
    engine::SceneObject* RequirePlayer(const char* operation) const;

    float _posX = 0, _posY = 0, _posZ = 0;
    float _rotX = 0, _rotY = 0, _rotZ = 0;
    engine::Ref<engine::SceneObject> _player;
};

}  // namespace Skyhop
