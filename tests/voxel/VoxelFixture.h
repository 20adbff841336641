#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Threads.h"
#include "engine/physics/CharacterController.h"
#include "engine/render/MeshComponents.h"
#include "testing/TestHarness.h"
#include "voxel/Chunk.h"
#include "voxel/ChunkManager.h"
#include "voxel/VoxelTerrain.h"

namespace voxeltest {

using Cell3 = std::tuple<int, int, int>;

// Block kinds of the test catalogue.
constexpr std::int16_t Stone = 1, Glass = 2, Lava = 3, Goal = 4, Unknown = 99;

inline std::shared_ptr<Cubist::BlockDictionary> TestDictionary() {
    auto dict = std::make_shared<Cubist::BlockDictionary>();
    auto add = [&](std::int16_t id, const char* name, bool transparent, Cubist::ChunkType layer) {
        Cubist::BlockInfo info;
        info.id = id;
        info.blockName = name;
        info.transparent = transparent;
        info.chunkType = layer;
        info.blockTexture = {id, id, id, id, id, id};
        dict->blocksInfo.push_back(info);
    };
    add(Stone, "Stone", false, Cubist::ChunkType::Common);
    add(Glass, "Glass", true, Cubist::ChunkType::Common);
    add(Lava, "Lava", false, Cubist::ChunkType::Hurt);
    add(Goal, "Goal", false, Cubist::ChunkType::Finish);
    return dict;
}

// A headless scene with a main camera and a terrain holding the test catalogue and a material.
struct VoxelScene : ::testing::Test {
    engine::TestHarness h;
    Cubist::VoxelTerrain* terrain = nullptr;
    engine::Camera* camera = nullptr;
    engine::SceneObject* player = nullptr;

    // Builds the scene; `configure` sets the terrain's authored values before its Awake.
    void Load(std::function<void(Cubist::VoxelTerrain&)> configure = {}, bool withPlayer = true) {
        engine::SceneManager::RegisterScene("VoxelTestScene", [this, configure,
                                                               withPlayer](engine::Scene& s) {
            auto* cam = s.CreateObject("Main Camera");
            cam->tag = "MainCamera";
            cam->transform().SetPosition({1000, 1000, 1000});  // far from everything unless a test moves it
            camera = cam->AddComponent<engine::Camera>();
            if (withPlayer) {
                player = s.CreateObject("Player");
                player->tag = "Player";
                player->AddComponent<engine::CharacterController>();
            }
            auto* obj = s.CreateObject("Terrain");
            terrain = obj->AddComponent<Cubist::VoxelTerrain>();
            terrain->blockDictionary = TestDictionary();
            terrain->material = std::make_shared<engine::Material>("Atlas");
            if (configure) configure(*terrain);
        });
        ASSERT_TRUE(h.LoadScene("VoxelTestScene"));
    }

    void SetUp() override { Load(); }

    // Lets every build started so far finish and applies the results.
    void Settle() {
        engine::ThreadPool::Shared().WaitIdle();
        engine::MainThreadQueue::Instance().Drain();
    }

    // Every block of a layer, as cells, collected from the chunks.
    std::set<Cell3> Cells(Cubist::ChunkType layer) const {
        std::set<Cell3> out;
        for (const auto& [key, chunk] : terrain->chunks)
            if (key.type == layer)
                for (const auto& e : chunk->GetBlocks()) out.insert({e.x, e.y, e.z});
        return out;
    }

    // Faces of the applied mesh (a chunk mesh is a packed stream only, four vertices a face).
    static int Faces(const Cubist::Chunk& c) { return c.m ? int(c.m->vertexCount() / 4) : 0; }
};

}  // namespace voxeltest
