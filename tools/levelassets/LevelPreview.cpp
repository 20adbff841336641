#include "tools/levelassets/LevelPreview.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/data/Resources.h"
#include "engine/platform/GameLoop.h"
#include "engine/render/MeshComponents.h"
#include "engine/render/SceneRenderer.h"
#include "engine/render/ScreenCapture.h"
#include "engine/render/Texture2D.h"
#include "game/BlockCatalogue.h"
#include "voxel/Chunk.h"
#include "voxel/VoxelLoader.h"
#include "voxel/VoxelTerrain.h"

namespace Skyhop::LevelAssets {

namespace {

using engine::Quaternion;
using engine::Vector3;

constexpr const char* PreviewScene = "LevelPreview";
constexpr float Pitch = 38;  // degrees down: the course's layout and its heights both read
constexpr float FieldOfView = 50;

// What the next load of the preview scene shows; set just before each load.
struct PreviewInput {
    const Cubist::MapFileObject* map = nullptr;
    PreviewCamera camera;
    std::shared_ptr<Cubist::BlockDictionary> blocks;
    engine::MaterialPtr material;
};
PreviewInput gInput;

// Places the map before the first frame, as the level scene's loader does, minus its wait.
class PreviewLoader : public engine::Behaviour {
public:
    engine::Ref<Cubist::VoxelTerrain> Terrain;
    const Cubist::MapFileObject* Map = nullptr;
    void Start() override {
        if (Terrain && Map) Cubist::VoxelLoader::PlaceBlocks(*Terrain, *Map);
    }
};

void BuildPreviewScene(engine::Scene& scene) {
    const PreviewCamera& view = gInput.camera;
    engine::SceneObject* cameraObject = scene.CreateObject("Main Camera");
    cameraObject->tag = "MainCamera";
    cameraObject->transform().SetPosition(view.position);
    cameraObject->transform().SetEulerAngles(view.eulerAngles);
    auto* camera = cameraObject->AddComponent<engine::Camera>();
    camera->fieldOfView = view.fieldOfView;
    camera->farClipPlane = view.farClip;

    // Hurt and finish chunks look for a player; this one stands far off so it lets nothing through.
    engine::SceneObject* player = scene.CreateObject("Player");
    player->tag = "Player";
    player->transform().SetPosition({0, -10000, 0});

    auto* terrain = scene.CreateObject("Terrain")->AddComponent<Cubist::VoxelTerrain>();
    terrain->blockDictionary = gInput.blocks;
    terrain->material = gInput.material;
    terrain->tiling = BlockCatalogue::AtlasTiling;
    terrain->renderDistance = view.farClip;
    terrain->disposeDistance = 2 * view.farClip;
    terrain->RenderFinishTriggers = true;  // the goal belongs in the picture
    terrain->enableColliders = false;
    terrain->staticBatchingInterval = -1;

    auto* loader = scene.CreateObject("Loader")->AddComponent<PreviewLoader>();
    loader->Terrain = terrain;
    loader->Map = gInput.map;

    auto* settings = scene.CreateObject("RenderSettings")->AddComponent<engine::RenderSettings>();
    settings->renderDistance = view.farClip;
    settings->environment.fogStartFraction = 0.75f;
    settings->environment.fogColor = settings->environment.skyBottom;
}

const bool registered = (engine::SceneManager::RegisterScene(PreviewScene, BuildPreviewScene), true);

engine::MaterialPtr LoadAtlasMaterial(std::string& problem) {
    std::optional<std::vector<std::uint8_t>> bytes =
        engine::Resources::LoadBytes(BlockCatalogue::AtlasPath, "png");
    if (!bytes) {
        problem = std::string("no block atlas at ") + BlockCatalogue::AtlasPath + ".png under " +
                  engine::Resources::Root().string();
        return nullptr;
    }
    auto atlas = std::make_shared<engine::Texture2D>();
    if (!atlas->LoadImage(*bytes)) {
        problem = std::string("the block atlas ") + BlockCatalogue::AtlasPath + ".png does not decode";
        return nullptr;
    }
    atlas->filterMode = engine::FilterMode::Point;
    atlas->wrapMode = engine::TextureWrapMode::Clamp;
    auto material = std::make_shared<engine::Material>("PreviewTerrain", std::move(atlas));
    material->alphaClip = true;
    return material;
}

// True once every chunk of the terrain is shown with the mesh of its current blocks (everything is within
// the render distance, and finish chunks are drawn).
bool TerrainSettled(const engine::Scene* scene) {
    if (!scene) return true;
    for (engine::SceneObject* root : scene->rootObjects()) {
        auto* terrain = root->GetComponent<Cubist::VoxelTerrain>();
        if (!terrain) continue;
        if (terrain->chunks.empty()) return false;
        for (const auto& [key, chunk] : terrain->chunks)
            if (chunk->pendingBuilds() > 0 || !chunk->visible() || chunk->dirty) return false;
        return true;
    }
    return true;
}

}  // namespace

PreviewCamera FrameCourse(const Cubist::MapFileObject& map, float aspect, float radius) {
    const Vector3 start{map.StartPositionInfo.posX, map.StartPositionInfo.posY, map.StartPositionInfo.posZ};
    std::vector<Vector3> all{start};
    for (const auto* layer : {&map.CommonBlocks, &map.HurtBlocks, &map.FinishBlocks})
        for (const Cubist::BlockEntity& b : *layer) all.push_back({b.x + 0.5f, b.y + 0.5f, b.z + 0.5f});
    // The picture frames the opening stretch, the blocks near the start; a long course runs on beyond it
    // into the fog, as the player first sees it. A short course fits whole.
    std::vector<Vector3> near;
    for (const Vector3& p : all) {
        const float dx = p.x - start.x, dz = p.z - start.z;
        if (dx * dx + dz * dz <= radius * radius) near.push_back(p);
    }
    Vector3 lo = near.front(), hi = near.front();
    for (const Vector3& p : near) {
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
    }
    const Vector3 centre = (lo + hi) * 0.5f;

    // The way the course leaves the start: toward the middle of the opening stretch, else the heading.
    float courseYaw = map.StartPositionInfo.rotY;
    const float cx = centre.x - start.x, cz = centre.z - start.z;
    if (cx * cx + cz * cz > 1) courseYaw = std::atan2(cx, cz) * 180.0f / float(M_PI);

    const float tanV = std::tan(FieldOfView * 0.5f * float(M_PI) / 180.0f);
    const float tanH = tanV * aspect;
    // How far back along the view the camera must stand to have every near block in frame: a point is in
    // when its side and height offsets fit the field of view at its depth.
    auto distanceFor = [&](float yaw) {
        const Quaternion q = Quaternion::Euler(Pitch, yaw, 0);
        const Vector3 f = q * Vector3::forward(), r = q * Vector3::right(), u = q * Vector3::up();
        float d = 2;
        for (const Vector3& p : near) {
            const Vector3 o = p - centre;
            const float need =
                std::max(std::fabs(Vector3::Dot(o, r)) / tanH, std::fabs(Vector3::Dot(o, u)) / tanV);
            d = std::max(d, need - Vector3::Dot(o, f));
        }
        return d;
    };
    // Headings up to 45 degrees either side of the course, looking along it from behind the start.
    float bestYaw = courseYaw, bestScore = std::numeric_limits<float>::max();
    for (float offset = -45; offset <= 45; offset += 5) {
        const float score = distanceFor(courseYaw + offset) * (1 + std::fabs(offset) / 900);
        if (score < bestScore) {
            bestScore = score;
            bestYaw = courseYaw + offset;
        }
    }
    const float d = distanceFor(bestYaw) * 1.06f + 1.5f;  // a little air round the edges
    const Vector3 f = Quaternion::Euler(Pitch, bestYaw, 0) * Vector3::forward();
    PreviewCamera view;
    view.fieldOfView = FieldOfView;
    view.position = centre - f * d;
    view.eulerAngles = {Pitch, bestYaw, 0};
    float reach = 0;
    for (const Vector3& p : all) reach = std::max(reach, Vector3::Distance(p, view.position));
    view.farClip = reach + 8;
    return view;
}

LevelPreviewer::LevelPreviewer(int width, int height, float radius)
    : mWidth(width), mHeight(height), mRadius(radius) {
    (void)registered;
    engine::Result<Cubist::BlockDictionary> blocks = BlockCatalogue::LoadDefault();
    if (!blocks.ok()) {
        mProblem = blocks.error();
        return;
    }
    gInput.blocks = std::make_shared<Cubist::BlockDictionary>(std::move(blocks).value());
    gInput.material = LoadAtlasMaterial(mProblem);
    if (!gInput.material) return;

    engine::GameLoopConfig config;
    config.display = engine::GameLoopConfig::Display::Headless;
    config.clock = engine::GameLoopConfig::ClockMode::Fixed;
    config.width = width;
    config.height = height;
    config.audio = false;
    config.gameControllers = false;
    mLoop = std::make_unique<engine::GameLoop>(config);
    if (mLoop->mode() == engine::GameLoopMode::NullDevice) {
        mProblem = "no OpenGL ES 3 context could be made offscreen, so there is nothing to draw with";
        return;
    }
    if (mLoop->frameWidth() != width || mLoop->frameHeight() != height) {
        mProblem = "the offscreen frame is " + std::to_string(mLoop->frameWidth()) + "x" +
                   std::to_string(mLoop->frameHeight()) + ", not the size asked for";
        return;
    }
    // Meshes are built in the frame that asks for them: a picture never waits on the pool.
    Cubist::Chunk::SetBuildRunner([](std::function<void()> job) { job(); });
}

LevelPreviewer::~LevelPreviewer() {
    engine::SceneManager::UnloadActiveScene();
    Cubist::Chunk::SetBuildRunner(nullptr);
    mLoop.reset();
    gInput = {};
}

std::shared_ptr<engine::Texture2D> LevelPreviewer::Render(const Cubist::MapFileObject& map) {
    if (!mProblem.empty()) return nullptr;
    gInput.map = &map;
    gInput.camera = FrameCourse(map, float(mWidth) / float(mHeight), mRadius);
    if (!engine::SceneManager::LoadSceneNow(PreviewScene)) {
        mProblem = "the preview scene did not load";
        return nullptr;
    }
    // Frame 1 places the blocks, the chunks' first distance checks show them and build their meshes,
    // the builds come back through the main-thread queue; a few more frames at most.
    mLoop->Step();
    for (int frame = 0; frame < 30; ++frame) {
        mLoop->Step();
        if (frame >= 1 && TerrainSettled(engine::SceneManager::activeScene())) break;
    }
    mLoop->Step();
    std::shared_ptr<engine::Texture2D> shot =
        engine::ScreenCapture::CaptureScreenshotAsTexture(mLoop->device());
    engine::SceneManager::UnloadActiveScene();
    gInput.map = nullptr;
    if (!shot || shot->width() == 0) {
        mProblem = "no frame was drawn";
        return nullptr;
    }
    return shot;
}

}  // namespace Skyhop::LevelAssets
