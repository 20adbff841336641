/*
 * Holds one start pose as six floats and moves it between the player's transform and map data.
 * Awake finds the player and records the first start; a map can then replace position and heading
 * through UpdateStartPosition, and the teleport methods write a pose back to the player. An
 * UpdateStartPosition made before Awake is overwritten by the save there.
 */
#include "voxel/PlayerTeleportationController.h"

#include <string>

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "voxel/IVoxelProxy.h"

namespace Skyhop {

void PlayerTeleportationController::Awake() {
    if (auto* proxy = GetComponent<Cubist::IVoxelProxy>())
        _player = proxy->PlayerSceneObject();
    else
        engine::Log::Error("PlayerTeleportationController: no IVoxelProxy on this object", sceneObject());
    // Until a map says otherwise, the start is where the scene put the player.
    SaveStatertedPosition();
}

// Asks the reference anew on each call, since the player may be destroyed after Awake; callers
// must test the result.
engine::SceneObject* PlayerTeleportationController::RequirePlayer(const char* operation) const {
    engine::SceneObject* p = _player.get();
    if (!p)
        engine::Log::Error(std::string("PlayerTeleportationController.") + operation + ": there is no player",
                           sceneObject());
    return p;
}

// Without a player the previous start stays as it was.
void PlayerTeleportationController::SaveStatertedPosition() {
    engine::SceneObject* p = RequirePlayer("SaveStatertedPosition");
    if (!p) return;
    const engine::Vector3 pos = p->transform().position();
    const engine::Vector3 rot = p->transform().eulerAngles();
    _posX = pos.x, _posY = pos.y, _posZ = pos.z;
    _rotX = rot.x, _rotY = rot.y, _rotZ = rot.z;
}

// Needs no player and moves nothing; the new start takes effect at the next TeleportToStart.
void PlayerTeleportationController::UpdateStartPosition(const Cubist::StartPositionInfo& info) {
    _posX = info.posX, _posY = info.posY, _posZ = info.posZ;
    _rotY = info.rotY;
}

Cubist::StartPositionInfo PlayerTeleportationController::StartPositionInfo() const {
    return Cubist::StartPositionInfo{_posX, _posY, _posZ, _rotY};
}

Cubist::StartPositionInfo PlayerTeleportationController::CurrentPositionInfo() const {
    engine::SceneObject* p = RequirePlayer("CurrentPositionInfo");
    if (!p) return {};
    const engine::Vector3 pos = p->transform().position();
    return Cubist::StartPositionInfo{pos.x, pos.y, pos.z, p->transform().eulerAngles().y};
}

void PlayerTeleportationController::TeleportToStart() {
    engine::SceneObject* p = RequirePlayer("TeleportToStart");
    if (!p) return;
    p->transform().SetPosition({_posX, _posY, _posZ});
    p->transform().SetEulerAngles({_rotX, _rotY, _rotZ});
}

void PlayerTeleportationController::TeleportTo(const Cubist::StartPositionInfo& info) {
    engine::SceneObject* p = RequirePlayer("TeleportTo");
    if (!p) return;
    p->transform().SetPosition({info.posX, info.posY, info.posZ});
    // The info has no x or z angle, so with a saved (10, 90, 0) and a heading of 45 the player
    // turns to (10, 45, 0).
    p->transform().SetEulerAngles({_rotX, info.rotY, _rotZ});
}

}  // namespace Skyhop
