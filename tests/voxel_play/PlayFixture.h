#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Threads.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/input/InputFrameHook.h"
#include "engine/input/ScriptedInput.h"
#include "engine/kit/CameraLook.h"
#include "engine/kit/FirstPersonMovement.h"
#include "engine/kit/KitInput.h"
#include "engine/physics/CharacterController.h"
#include "engine/render/MeshComponents.h"
#include "testing/TestHarness.h"
#include "voxel/CollisionDetector.h"
#include "voxel/IVoxelProxy.h"
#include "voxel/PlayerTeleportationController.h"
#include "voxel/VoxelTerrain.h"

namespace playtest {

using Cubist::ChunkType;
using engine::Vector3;

constexpr std::int16_t Stone = 1, Lava = 3, Goal = 4;

inline std::shared_ptr<Cubist::BlockDictionary> Dictionary() {
    auto dict = std::make_shared<Cubist::BlockDictionary>();
    auto add = [&](std::int16_t id, const char* name, ChunkType layer) {
        Cubist::BlockInfo info;
        info.id = id;
        info.blockName = name;
        info.chunkType = layer;
        info.blockTexture = {id, id, id, id, id, id};
        dict->blocksInfo.push_back(info);
    };
    add(Stone, "Stone", ChunkType::Common);
    add(Lava, "Lava", ChunkType::Hurt);
    add(Goal, "Goal", ChunkType::Finish);
    return dict;
}

// What the play and builder controllers are to the detector and the teleporter: the terrain and player.
class TestProxy : public engine::Behaviour, public Cubist::IVoxelProxy {
public:
    engine::Ref<Cubist::VoxelTerrain> terrain;
    engine::Ref<engine::SceneObject> playerObject;

    Cubist::VoxelTerrain* Terrain() const override { return terrain.get(); }
    void SetTerrain(Cubist::VoxelTerrain* t) override { terrain = t; }
    engine::SceneObject* PlayerSceneObject() const override { return playerObject.get(); }
    void SetPlayerSceneObject(engine::SceneObject* p) override { playerObject = p; }
};

struct SceneOptions {
    bool renderFinishTriggers = false;
    // The player gets KitInput, FirstPersonMovement and CameraLook (else it is only a body that stays put).
    // The movement starts switched off, so nothing falls before the chunks have their meshes.
    bool withMovement = false;
    Vector3 playerPosition{1000, 1000, 1000};
    Vector3 playerEuler{};
};

// A level-like scene: "Level" holds the proxy, the detector and the teleporter; "Player" (tag "Player")
// holds a CharacterController and a "Camera" child that is the main camera; "Terrain" holds the blocks.
// Scripted input feeds the frame loop.
struct PlayScene : ::testing::Test {
    engine::TestHarness h;
    engine::ScriptedInput keys;
    Cubist::VoxelTerrain* terrain = nullptr;
    engine::SceneObject* player = nullptr;
    engine::SceneObject* level = nullptr;
    TestProxy* proxy = nullptr;
    Cubist::CollisionDetector* detector = nullptr;
    Skyhop::PlayerTeleportationController* teleport = nullptr;
    engine::KitInput* input = nullptr;
    engine::FirstPersonMovement* movement = nullptr;
    engine::CameraLook* look = nullptr;
    engine::CharacterController* body = nullptr;

    void Load(SceneOptions o = {}) {
        engine::InstallInputFrameHook(h.app());
        engine::Input::SetBackend(&keys);
        engine::SceneManager::RegisterScene("PlayTestScene", [this, o](engine::Scene& s) {
            player = s.CreateObject("Player");
            player->tag = "Player";
            player->transform().SetPosition(o.playerPosition);
            player->transform().SetEulerAngles(o.playerEuler);
            body = player->AddComponent<engine::CharacterController>();
            auto* cam = player->CreateChild("Camera");
            cam->tag = "MainCamera";
            cam->AddComponent<engine::Camera>();
            if (o.withMovement) {
                input = player->AddComponent<engine::KitInput>();
                movement = player->AddComponent<engine::FirstPersonMovement>();
                movement->SetEnabled(false);
                look = player->AddComponent<engine::CameraLook>();
            }
            auto* t = s.CreateObject("Terrain");
            terrain = t->AddComponent<Cubist::VoxelTerrain>();
            terrain->blockDictionary = Dictionary();
            terrain->material = std::make_shared<engine::Material>("Atlas");
            terrain->RenderFinishTriggers = o.renderFinishTriggers;
            level = s.CreateObject("Level");
            proxy = level->AddComponent<TestProxy>();
            proxy->terrain = terrain;
            proxy->playerObject = player;
            detector = level->AddComponent<Cubist::CollisionDetector>();
            teleport = level->AddComponent<Skyhop::PlayerTeleportationController>();
        });
        ASSERT_TRUE(h.LoadScene("PlayTestScene"));
    }

    // Lets the chunk managers find the chunks in range, then applies every mesh build.
    void BuildMeshes() {
        h.Step();
        engine::ThreadPool::Shared().WaitIdle();
        engine::MainThreadQueue::Instance().Drain();
    }

    void Put(int x, int y, int z, ChunkType layer) {
        std::int16_t id = layer == ChunkType::Common ? Stone : layer == ChunkType::Hurt ? Lava : Goal;
        terrain->SetBlockID(x, y, z, id, layer);
    }
    void Floor(int x0, int x1, int y, int z0, int z1, ChunkType layer) {
        for (int x = x0; x <= x1; ++x)
            for (int z = z0; z <= z1; ++z) Put(x, y, z, layer);
    }
};

// Records the detector's events in order, with the frame each came in.
struct EventLog {
    std::vector<std::string> events;
    std::vector<long> frames;
    void Attach(Cubist::CollisionDetector& d) {
        d.FinishWasTriggered.Subscribe([this] { Add("finish"); });
        d.HurtWasTriggered.Subscribe([this] { Add("hurt"); });
    }
    void Add(std::string e) {
        events.push_back(std::move(e));
        frames.push_back(engine::Time::frameCount());
    }
};

}  // namespace playtest
