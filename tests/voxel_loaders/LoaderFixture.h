#pragma once

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Threads.h"
#include "engine/core/Time.h"
#include "engine/physics/CharacterController.h"
#include "engine/render/MeshComponents.h"
#include "testing/TestHarness.h"
#include "voxel/Chunk.h"
#include "voxel/IVoxelProxy.h"
#include "voxel/MapFile.h"
#include "voxel/VoxelLoader.h"
#include "voxel/VoxelTerrain.h"

namespace loadertest {

using Cubist::BlockEntity;
using Cubist::ChunkType;
using Cubist::MapFileObject;
using Cubist::StartPositionInfo;
using engine::Vector3;

constexpr std::int16_t Stone = 1, Glass = 2, Lava = 3, Goal = 4;
// 64 frames make exactly one second, so the one-second wait lands on a known frame.
constexpr double FrameTime = 1.0 / 64.0;

inline std::shared_ptr<Cubist::BlockDictionary> Dictionary() {
    auto dict = std::make_shared<Cubist::BlockDictionary>();
    auto add = [&](std::int16_t id, const char* name, bool transparent, ChunkType layer) {
        Cubist::BlockInfo info;
        info.id = id;
        info.blockName = name;
        info.transparent = transparent;
        info.chunkType = layer;
        info.blockTexture = {id, id, id, id, id, id};
        dict->blocksInfo.push_back(info);
    };
    add(Stone, "Stone", false, ChunkType::Common);
    add(Glass, "Glass", true, ChunkType::Common);
    add(Lava, "Lava", false, ChunkType::Hurt);
    add(Goal, "Goal", false, ChunkType::Finish);
    return dict;
}

// What the play and builder controllers are to the loader: the terrain and the player. `onAwake` runs in
// its Awake, so a test can load from there as the builder's controller does.
class TestProxy : public engine::Behaviour, public Cubist::IVoxelProxy {
public:
    engine::Ref<Cubist::VoxelTerrain> terrain;
    engine::Ref<engine::SceneObject> playerObject;
    std::function<void()> onAwake;

    Cubist::VoxelTerrain* Terrain() const override { return terrain.get(); }
    void SetTerrain(Cubist::VoxelTerrain* t) override { terrain = t; }
    engine::SceneObject* PlayerSceneObject() const override { return playerObject.get(); }
    void SetPlayerSceneObject(engine::SceneObject* p) override { playerObject = p; }
    void Awake() override {
        if (onAwake) onAwake();
    }
};

inline MapFileObject Map(std::vector<BlockEntity> common, std::vector<BlockEntity> finish,
                         std::vector<BlockEntity> hurt, StartPositionInfo start = {}) {
    MapFileObject m;
    m.CommonBlocks = std::move(common);
    m.FinishBlocks = std::move(finish);
    m.HurtBlocks = std::move(hurt);
    m.StartPositionInfo = start;
    return m;
}

// Cell -> id of every block of one layer, read back from the chunks.
using Cells = std::map<std::tuple<int, int, int>, int>;

inline Cells LayerCells(const Cubist::VoxelTerrain& terrain, ChunkType layer) {
    Cells out;
    for (const auto& [key, chunk] : terrain.chunks)
        if (key.type == layer)
            for (const BlockEntity& e : chunk->GetBlocks()) out[{e.x, e.y, e.z}] = e.id;
    return out;
}

// True when the two starts hold the same four floats bit for bit.
inline bool SameBits(const StartPositionInfo& a, const StartPositionInfo& b) {
    return std::bit_cast<std::uint32_t>(a.posX) == std::bit_cast<std::uint32_t>(b.posX) &&
           std::bit_cast<std::uint32_t>(a.posY) == std::bit_cast<std::uint32_t>(b.posY) &&
           std::bit_cast<std::uint32_t>(a.posZ) == std::bit_cast<std::uint32_t>(b.posZ) &&
           std::bit_cast<std::uint32_t>(a.rotY) == std::bit_cast<std::uint32_t>(b.rotY);
}

// The loader's events in order, with the game time and frame each came in.
struct LoadEvents {
    struct Entry {
        std::string name;
        StartPositionInfo start;
        double time;
        long frame;
    };
    std::vector<Entry> entries;

    void Attach(Cubist::VoxelLoader& loader) {
        loader.VoxelWillLoad.Subscribe([this](const StartPositionInfo& s) { Add("will", s); });
        loader.VoxelDidLoad.Subscribe([this](const StartPositionInfo& s) { Add("did", s); });
        loader.VoxelErrorLoad.Subscribe([this] { Add("error", {}); });
    }
    void Add(std::string name, StartPositionInfo s) {
        entries.push_back({std::move(name), s, engine::Time::timeAsDouble(), engine::Time::frameCount()});
    }
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const Entry& e : entries) out.push_back(e.name);
        return out;
    }
    const Entry* Find(const std::string& name, int nth = 0) const {
        for (const Entry& e : entries)
            if (e.name == name && nth-- == 0) return &e;
        return nullptr;
    }
};

struct SceneOptions {
    bool withProxy = true;
    bool proxyHasTerrain = true;
    Vector3 cameraPosition{1000, 1000, 1000};  // far from every block unless a test needs meshes
    std::function<void(engine::Scene&, engine::SceneObject* level)> extra;
};

// A level-like scene: "Level" holds the proxy and the loader; "Terrain" the blocks; a main camera; a
// "Player" (tag "Player") so hurt and finish chunks find it.
struct LoaderScene : ::testing::Test {
    engine::TestHarness h;
    Cubist::VoxelTerrain* terrain = nullptr;
    engine::SceneObject* level = nullptr;
    engine::SceneObject* cameraObject = nullptr;
    TestProxy* proxy = nullptr;
    Cubist::VoxelLoader* loader = nullptr;
    LoadEvents events;

    void Load(SceneOptions o = {}) {
        h.SetFrameTime(FrameTime);
        engine::SceneManager::RegisterScene("LoaderTestScene", [this, o](engine::Scene& s) {
            cameraObject = s.CreateObject("Main Camera");
            cameraObject->tag = "MainCamera";
            cameraObject->transform().SetPosition(o.cameraPosition);
            cameraObject->AddComponent<engine::Camera>();
            auto* player = s.CreateObject("Player");
            player->tag = "Player";
            player->AddComponent<engine::CharacterController>();
            auto* t = s.CreateObject("Terrain");
            terrain = t->AddComponent<Cubist::VoxelTerrain>();
            terrain->blockDictionary = Dictionary();
            terrain->material = std::make_shared<engine::Material>("Atlas");
            level = s.CreateObject("Level");
            if (o.withProxy) {
                proxy = level->AddComponent<TestProxy>();
                if (o.proxyHasTerrain) proxy->terrain = terrain;
                proxy->playerObject = player;
            }
            if (o.extra) o.extra(s, level);
            loader = level->AddComponent<Cubist::VoxelLoader>();
            events.Attach(*loader);
        });
        ASSERT_TRUE(h.LoadScene("LoaderTestScene"));
    }

    // Lets every mesh build started so far finish and applies the results.
    static void Settle() {
        engine::ThreadPool::Shared().WaitIdle();
        engine::MainThreadQueue::Instance().Drain();
    }
};

}  // namespace loadertest
