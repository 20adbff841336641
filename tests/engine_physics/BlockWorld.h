#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/physics/CharacterController.h"
#include "engine/physics/Collider.h"
#include "testing/CellMesh.h"

namespace physics_test {

using engine::Vector3;
using engine::Vector3Int;

// A scene holding chunk objects with mesh colliders made from plain cell lists, and the player.
class BlockWorld {
public:
    BlockWorld() : mScene(std::make_unique<engine::Scene>("PhysicsTest")) {}

    engine::Scene& scene() { return *mScene; }

    // A chunk object at `origin` whose collider holds the exposed faces of `cells` (world cells).
    engine::MeshCollider* AddChunk(const std::vector<Vector3Int>& cells, Vector3Int origin = {},
                                   const std::string& name = "Chunk") {
        engine::SceneObject* o = mScene->CreateObject(name);
        o->transform().SetPosition(origin.ToVector3());
        auto* c = o->AddComponent<engine::MeshCollider>();
        c->SetSharedMesh(engine::CellMesh::MakeMesh(std::span<const Vector3Int>(cells), origin));
        return c;
    }
    // The player object (tag "Player") with its controller, pivot at `pivot`.
    engine::CharacterController* AddPlayer(Vector3 pivot) {
        engine::SceneObject* o = mScene->CreateObject("Player");
        o->tag = "Player";
        o->transform().SetPosition(pivot);
        return o->AddComponent<engine::CharacterController>();
    }

private:
    std::unique_ptr<engine::Scene> mScene;
};

// The pivot of a player standing with its feet on the top of the cell row at height `topY`.
inline Vector3 StandingAt(float x, float topY, float z) {
    return {x, topY + 0.9f, z};
}

}  // namespace physics_test
