// Real frames on the offscreen GL context. Pixels are checked at points and with tolerances, never
// against golden images: llvmpipe and phone GPUs round differently.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include "engine/core/Log.h"
#include "engine/platform/sdl/SdlWindow.h"
#include "engine/render/MeshPacking.h"
#include "engine/render/MeshShapes.h"
#include "engine/render/ScreenCapture.h"
#include "engine/render/Sprite.h"
#include "engine/render/gles/GlesDevice.h"
#include "testing/CellMesh.h"

namespace engine {
namespace {

constexpr int W = 64, H = 48;

::testing::AssertionResult Near(Color32 actual, Color32 expected, int tolerance = 3) {
    int worst = std::max(
        {std::abs(actual.r - expected.r), std::abs(actual.g - expected.g), std::abs(actual.b - expected.b)});
    if (worst <= tolerance) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "got (" << int(actual.r) << ", " << int(actual.g) << ", " << int(actual.b) << "), expected ("
           << int(expected.r) << ", " << int(expected.g) << ", " << int(expected.b) << ") within "
           << tolerance;
}

// A unit quad in the z = 0 plane facing -z (towards a camera at the origin when moved to +z).
std::shared_ptr<Mesh> Quad(bool clockwise = true, bool withNormals = false) {
    auto m = std::make_shared<Mesh>();
    m->SetVertices({{-0.5f, -0.5f, 0}, {-0.5f, 0.5f, 0}, {0.5f, 0.5f, 0}, {0.5f, -0.5f, 0}});
    m->SetUVs({{0, 0}, {0, 1}, {1, 1}, {1, 0}});
    if (clockwise)
        m->SetTriangles({0, 1, 2, 0, 2, 3});
    else
        m->SetTriangles({0, 2, 1, 0, 3, 2});
    if (withNormals) m->RecalculateNormals();
    return m;
}

// Flat light: textures show exactly their colour.
DrawList FlatList() {
    DrawList list;
    list.environment.ambientColor = Color::white();
    list.environment.lightColor = Color::black();
    list.environment.fog = false;
    list.environment.sky = false;
    list.camera.backgroundColor = Color::black();
    return list;
}

class GlesDeviceTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        WindowConfig config;
        config.headless = true;
        config.width = W;
        config.height = H;
        sWindow = SdlWindow::Create(config, &sError).release();
        if (sWindow) {
            sDevice = GlesDevice::Create().release();
            if (!sDevice) sError = "GlesDevice::Create failed on " + sWindow->Context().Version();
        }
    }
    static void TearDownTestSuite() {
        delete sDevice;
        sDevice = nullptr;
        delete sWindow;
        sWindow = nullptr;
    }
    void SetUp() override {
        if (!sWindow || !sDevice) GTEST_SKIP() << "no offscreen GLES 3.0 context: " << sError;
    }

    Texture2D Render(const DrawList& list, int w = W, int h = H) {
        sDevice->BeginFrame(w, h);
        sDevice->Draw(list);
        sDevice->EndFrame();
        return sDevice->ReadPixels();
    }

    static SdlWindow* sWindow;
    static GlesDevice* sDevice;
    static std::string sError;
};

SdlWindow* GlesDeviceTest::sWindow = nullptr;
GlesDevice* GlesDeviceTest::sDevice = nullptr;
std::string GlesDeviceTest::sError;

TEST_F(GlesDeviceTest, SkyGradientRunsFromBottomToTop) {
    DrawList list;
    list.environment.skyTop = Color(1, 0, 0);
    list.environment.skyBottom = Color(0, 0, 1);
    Texture2D frame = Render(list);
    ASSERT_EQ(frame.width(), W);
    ASSERT_EQ(frame.height(), H);
    EXPECT_TRUE(Near(frame.GetPixel32(W / 2, H - 1), {255, 0, 0, 255}, 8));
    EXPECT_TRUE(Near(frame.GetPixel32(3, 0), {0, 0, 255, 255}, 8));
    EXPECT_TRUE(Near(frame.GetPixel32(W / 2, H / 2), {128, 0, 128, 255}, 8));
    EXPECT_EQ(frame.GetPixel32(10, 10).a, 255);
    EXPECT_EQ(sDevice->Stats().skyDraws, 1);
}

TEST_F(GlesDeviceTest, TexturedCubeShowsItsColourAtTheCentre) {
    DrawList list = FlatList();
    auto texture = std::make_shared<Texture2D>(4, 4, Color32{40, 200, 90, 255});
    list.meshes.push_back({CreateBoxMesh({1, 1, 1}),
                           Matrix4x4::TRS({0, 0, 4}, Quaternion::Euler(0, 30, 0), {1, 1, 1}), texture,
                           Color::white()});
    Texture2D frame = Render(list);
    EXPECT_TRUE(Near(frame.GetPixel32(W / 2, H / 2), {40, 200, 90, 255}));
    EXPECT_TRUE(Near(frame.GetPixel32(1, 1), {0, 0, 0, 255}));  // background round it
    EXPECT_EQ(sDevice->Stats().meshDraws, 1);

    // The tint multiplies the texture; no texture means white.
    list.meshes[0].tint = Color(0.5f, 1, 1);
    EXPECT_TRUE(Near(Render(list).GetPixel32(W / 2, H / 2), {20, 200, 90, 255}));
    list.meshes[0].texture = nullptr;
    list.meshes[0].tint = Color(1, 0.5f, 0);
    EXPECT_TRUE(Near(Render(list).GetPixel32(W / 2, H / 2), {255, 128, 0, 255}));
}

// Where things land: up is the top of the frame (high rows), right is the right, read back bottom row first.
TEST_F(GlesDeviceTest, FrameOrientationMatchesTheCamera) {
    DrawList list = FlatList();
    list.camera.rotation = Quaternion::Euler(0, 90, 0);  // looking along +x; its right is -z
    list.meshes.push_back(
        {Quad(), Matrix4x4::TRS({5, 1.5f, 0}, list.camera.rotation, {1, 1, 1}), nullptr, Color::red()});
    list.meshes.push_back(
        {Quad(), Matrix4x4::TRS({5, 0, -2}, list.camera.rotation, {1, 1, 1}), nullptr, Color::green()});
    Texture2D frame = Render(list);
    Vector2 upPx{W / 2.0f, H / 2.0f + 1.5f / (5 * std::tan(30 * Deg2Rad)) * H / 2};
    Vector2 rightPx{W / 2.0f + 2.0f / (5 * std::tan(30 * Deg2Rad) * W / H) * W / 2, H / 2.0f};
    EXPECT_TRUE(Near(frame.GetPixel32(int(upPx.x), int(upPx.y)), {255, 0, 0, 255}));
    EXPECT_TRUE(Near(frame.GetPixel32(int(rightPx.x), int(rightPx.y)), {0, 255, 0, 255}));
    EXPECT_TRUE(Near(frame.GetPixel32(W / 2, int(H - upPx.y)), {0, 0, 0, 255}));     // not mirrored below
    EXPECT_TRUE(Near(frame.GetPixel32(int(W - rightPx.x), H / 2), {0, 0, 0, 255}));  // not mirrored left

    // The same frame as a file shows the red quad in the upper half of the picture.
    Texture2D back;
    ASSERT_TRUE(back.LoadImage(frame.EncodeToPNG()));
    EXPECT_EQ(back.GetPixels32(), frame.GetPixels32());
}

TEST_F(GlesDeviceTest, BackFacesAreCulledUnlessAsked) {
    DrawList list = FlatList();
    const Matrix4x4 at = Matrix4x4::TRS({0, 0, 3}, {}, {2, 2, 2});
    list.meshes.push_back({Quad(true), at, nullptr, Color::white()});
    EXPECT_TRUE(Near(Render(list).GetPixel32(W / 2, H / 2), {255, 255, 255, 255}));
    list.meshes[0].mesh = Quad(false);
    EXPECT_TRUE(Near(Render(list).GetPixel32(W / 2, H / 2), {0, 0, 0, 255}));
    list.meshes[0].cullBackFaces = false;
    EXPECT_TRUE(Near(Render(list).GetPixel32(W / 2, H / 2), {255, 255, 255, 255}));
}

TEST_F(GlesDeviceTest, FacesTowardTheLightAreBrighter) {
    DrawList list;
    list.environment.sky = false;
    list.environment.fog = false;
    list.environment.ambientColor = Color(0.4f, 0.4f, 0.4f);
    list.environment.lightColor = Color(0.6f, 0.6f, 0.6f);
    list.environment.lightDirection = {0, 0, 1};  // travelling away from the camera: lights faces seen by it
    list.meshes.push_back(
        {Quad(true, true), Matrix4x4::TRS({0, 0, 3}, {}, {2, 2, 2}), nullptr, Color::white()});
    EXPECT_TRUE(Near(Render(list).GetPixel32(W / 2, H / 2), {255, 255, 255, 255}));
    list.environment.lightDirection = {0, 0, -1};
    EXPECT_TRUE(Near(Render(list).GetPixel32(W / 2, H / 2), {102, 102, 102, 255}));
}

namespace {

// One block as a packed grid mesh, each vertex with the given shade byte (see PackGridMesh).
MeshPtr PackedBlock(std::uint8_t shade = 0) {
    std::vector<Vector3Int> cells = {{0, 0, 0}};
    MeshPtr m = CellMesh::MakeMesh(cells);
    m->SetUVs(std::vector<Vector2>(m->vertices.size(), Vector2{0.5f, 0.5f}));
    m->RecalculateNormals();
    PackedMesh stream;
    const std::vector<std::uint8_t> shades(m->vertices.size(), shade);
    if (PackGridMesh(m->vertices, m->uv, m->normals, m->triangles, shades, stream))
        m->SetPacked(std::move(stream));
    return m;
}

// A block seen from above and in front under flat light: its top fills the upper middle of the frame, its
// front the lower middle.
DrawList BlockFromAboveFront(MeshPtr block) {
    DrawList list = FlatList();
    list.camera.position = {0.5f, 2.2f, -1.6f};
    list.camera.rotation = Quaternion::Euler(40, 0, 0);
    list.meshes.push_back({std::move(block), Matrix4x4::TRS({0, 0, 0}, {}, {1, 1, 1}), nullptr, Color::white()});
    return list;
}

int Brightness(Color32 c) {
    return c.r + c.g + c.b;
}

}  // namespace

TEST_F(GlesDeviceTest, PackedBlockShowsTopAndSideApart) {
    MeshPtr block = PackedBlock();
    ASSERT_TRUE(block->HasPacked());
    const Texture2D frame = Render(BlockFromAboveFront(block));
    // Find the top and the front down the middle column: the top is the upper covered run.
    int topY = -1, frontY = -1;
    for (int y = H - 1; y >= 0; --y)
        if (Brightness(frame.GetPixel32(W / 2, y)) > 0) {
            if (topY < 0) topY = y - 2;
            frontY = y + 2;
        }
    ASSERT_GT(topY - frontY, 6) << "the block is in view";
    const Color32 top = frame.GetPixel32(W / 2, topY), front = frame.GetPixel32(W / 2, frontY);
    // With no directional light, only the per-side shading tells them apart.
    EXPECT_GT(Brightness(top), Brightness(front) + 60)
        << "top " << Brightness(top) << ", front " << Brightness(front);
    EXPECT_GT(Brightness(front), 150) << "the front is lit, not black";
    // The float lists of the same block draw both alike: the shading belongs to the packed grid stream.
    auto plain = std::make_shared<Mesh>(*block);
    plain->SetUVs(plain->uv);
    ASSERT_FALSE(plain->HasPacked());
    const Texture2D flat = Render(BlockFromAboveFront(plain));
    EXPECT_TRUE(Near(flat.GetPixel32(W / 2, topY), flat.GetPixel32(W / 2, frontY), 3));
}

TEST_F(GlesDeviceTest, PackedOnlyMeshWithImpliedQuadIndicesDrawsTheSameFrame) {
    // Chunk meshes are a packed stream only, their indices the implied quad pattern (drawn from the device's
    // shared index buffer): the frame is the one the indexed stream with its float lists gives.
    MeshPtr indexed = PackedBlock(0x06);
    ASSERT_TRUE(indexed->HasPacked());
    constexpr int kPattern[6] = {0, 1, 2, 2, 3, 0};
    for (std::size_t i = 0; i < indexed->triangles.size(); ++i)
        ASSERT_EQ(indexed->triangles[i], int(i / 6) * 4 + kPattern[i % 6]);
    auto packedOnly = std::make_shared<Mesh>();
    PackedMesh stream;
    stream.vertices = indexed->packed.vertices;
    packedOnly->SetPacked(std::move(stream));
    ASSERT_TRUE(packedOnly->PackedOnly());
    ASSERT_TRUE(packedOnly->HasPacked());
    ASSERT_EQ(packedOnly->indexCount(), indexed->triangles.size());
    const Texture2D a = Render(BlockFromAboveFront(indexed));
    const Texture2D b = Render(BlockFromAboveFront(packedOnly));
    int covered = 0, differ = 0;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const Color32 pa = a.GetPixel32(x, y), pb = b.GetPixel32(x, y);
            covered += Brightness(pa) > 0;
            differ += pa.r != pb.r || pa.g != pb.g || pa.b != pb.b;
        }
    EXPECT_GT(covered, 100);
    EXPECT_EQ(differ, 0);
    // A second packed-only mesh shares the index buffer.
    auto again = std::make_shared<Mesh>(*packedOnly);
    again->SetPacked(packedOnly->packed);
    const Texture2D c = Render(BlockFromAboveFront(again));
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) EXPECT_EQ(c.GetPixel32(x, y).g, a.GetPixel32(x, y).g);
}

TEST_F(GlesDeviceTest, CornerShadeAndEdgeFlagsDarkenThePackedBlock) {
    const Texture2D plain = Render(BlockFromAboveFront(PackedBlock(0)));
    const Texture2D dark = Render(BlockFromAboveFront(PackedBlock(3)));      // darkest corners
    const Texture2D edged = Render(BlockFromAboveFront(PackedBlock(0x0C)));  // every edge into air
    int darker = 0, covered = 0, edgeDarker = 0;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const int p = Brightness(plain.GetPixel32(x, y));
            if (p == 0) continue;
            ++covered;
            darker += Brightness(dark.GetPixel32(x, y)) < p - 60;
            edgeDarker += Brightness(edged.GetPixel32(x, y)) < p - 30;
            EXPECT_LE(Brightness(edged.GetPixel32(x, y)), p + 3);
        }
    ASSERT_GT(covered, 100);
    EXPECT_EQ(darker, covered) << "fully shaded corners darken the whole block";
    // The lines are thin: some pixels, far from all.
    EXPECT_GT(edgeDarker, 10);
    EXPECT_LT(edgeDarker, covered / 2);
}

TEST_F(GlesDeviceTest, FogTurnsFarMeshesIntoTheFogColour) {
    DrawList list = FlatList();
    list.environment.fog = true;
    list.environment.fogEnd = 20;  // starts at 12
    list.environment.fogColor = Color(0.2f, 0.4f, 1.0f);
    auto quad = Quad();
    auto at = [&](float z) {
        list.meshes = {{quad, Matrix4x4::TRS({0, 0, z}, {}, {z, z, 1}), nullptr, Color(1, 0, 0)}};
        return Render(list).GetPixel32(W / 2, H / 2);
    };
    EXPECT_TRUE(Near(at(5), {255, 0, 0, 255}));
    Color32 mostly = at(18);  // three quarters fog
    EXPECT_TRUE(Near(mostly, {102, 77, 191, 255}, 6));
    EXPECT_TRUE(Near(at(40), {51, 102, 255, 255}));
    list.environment.fog = false;
    EXPECT_TRUE(Near(at(40), {255, 0, 0, 255}));
}

TEST_F(GlesDeviceTest, UiQuadCoversItsPixelsAndRespectsTheScissor) {
    DrawList list = FlatList();
    list.draw3D = false;
    list.ui.AddRect({10, 20, 30, 15}, Color(1, 1, 0));
    Texture2D frame = Render(list);
    EXPECT_TRUE(Near(frame.GetPixel32(10, 20), {255, 255, 0, 255}));
    EXPECT_TRUE(Near(frame.GetPixel32(39, 34), {255, 255, 0, 255}));
    EXPECT_TRUE(Near(frame.GetPixel32(9, 20), {0, 0, 0, 255}));
    EXPECT_TRUE(Near(frame.GetPixel32(40, 34), {0, 0, 0, 255}));
    EXPECT_TRUE(Near(frame.GetPixel32(10, 35), {0, 0, 0, 255}));
    EXPECT_TRUE(Near(frame.GetPixel32(10, 19), {0, 0, 0, 255}));

    // A scroll view's clip: the same quad shows only inside the scissor rectangle.
    list.ui.Clear();
    list.ui.AddRect({0, 0, W, H}, Color(0, 1, 1), PixelRect{5, 6, 7, 8});
    frame = Render(list);
    EXPECT_TRUE(Near(frame.GetPixel32(5, 6), {0, 255, 255, 255}));
    EXPECT_TRUE(Near(frame.GetPixel32(11, 13), {0, 255, 255, 255}));
    EXPECT_TRUE(Near(frame.GetPixel32(12, 13), {0, 0, 0, 255}));
    EXPECT_TRUE(Near(frame.GetPixel32(11, 14), {0, 0, 0, 255}));
    EXPECT_TRUE(Near(frame.GetPixel32(4, 6), {0, 0, 0, 255}));
    EXPECT_EQ(sDevice->Stats().uiDrawCalls, 1);

    // The top-left corner of the screen is the last row of the read-back.
    list.ui.Clear();
    list.ui.AddRect({0, H - 4, 4, 4}, Color(1, 0, 1));
    frame = Render(list);
    EXPECT_TRUE(Near(frame.GetPixel32(0, H - 1), {255, 0, 255, 255}));
    EXPECT_TRUE(Near(frame.GetPixel32(0, 0), {0, 0, 0, 255}));
}

TEST_F(GlesDeviceTest, UiBlendsOverTheSceneAndSamplesByFilterMode) {
    DrawList list;
    list.environment.skyTop = list.environment.skyBottom = Color(0, 0, 1);
    list.ui.AddRect({0, 0, 32, 48}, Color(1, 0, 0, 0.5f));
    Texture2D frame = Render(list);
    EXPECT_TRUE(Near(frame.GetPixel32(16, 24), {128, 0, 128, 255}, 4));
    EXPECT_EQ(frame.GetPixel32(16, 24).a, 255);  // an opaque frame stays opaque

    // Two texels, red and blue, stretched over 64 pixels: point keeps them hard, bilinear blends.
    auto tex = std::make_shared<Texture2D>(2, 1);
    tex->SetPixel(0, 0, Color32{255, 0, 0, 255});
    tex->SetPixel(1, 0, Color32{0, 0, 255, 255});
    tex->wrapMode = TextureWrapMode::Clamp;
    tex->filterMode = FilterMode::Point;
    tex->Apply();
    DrawList ui = FlatList();
    ui.draw3D = false;
    ui.ui.AddRect({0, 0, W, H}, {0, 0, 1, 1}, Color::white(), tex);
    frame = Render(ui);
    EXPECT_TRUE(Near(frame.GetPixel32(W / 2 - 2, 10), {255, 0, 0, 255}));
    EXPECT_TRUE(Near(frame.GetPixel32(W / 2 + 1, 10), {0, 0, 255, 255}));
    tex->filterMode = FilterMode::Bilinear;  // no Apply needed: sampling is read every draw
    frame = Render(ui);
    EXPECT_TRUE(Near(frame.GetPixel32(W / 2, 10), {124, 0, 131, 255}, 8));
    EXPECT_TRUE(Near(frame.GetPixel32(2, 10), {255, 0, 0, 255}));
}

TEST_F(GlesDeviceTest, UploadsFollowVersionsAndDeadObjectsAreFreed) {
    DrawList list = FlatList();
    auto mesh = Quad();
    auto tex = std::make_shared<Texture2D>(1, 1, Color32{255, 0, 0, 255});
    list.meshes.push_back({mesh, Matrix4x4::TRS({0, 0, 2}, {}, {3, 3, 1}), tex, Color::white()});
    Render(FlatList());  // sweeps what earlier tests left behind
    const std::size_t meshes0 = sDevice->CachedMeshCount(), textures0 = sDevice->CachedTextureCount();

    EXPECT_TRUE(Near(Render(list).GetPixel32(W / 2, H / 2), {255, 0, 0, 255}));
    EXPECT_EQ(sDevice->Stats().meshUploads, 1);
    EXPECT_EQ(sDevice->Stats().textureUploads, 1);
    Render(list);
    EXPECT_EQ(sDevice->Stats().meshUploads, 0);
    EXPECT_EQ(sDevice->Stats().textureUploads, 0);

    // Pixel edits show only after Apply.
    tex->SetPixel(0, 0, Color32{0, 255, 0, 255});
    EXPECT_TRUE(Near(Render(list).GetPixel32(W / 2, H / 2), {255, 0, 0, 255}));
    tex->Apply();
    EXPECT_TRUE(Near(Render(list).GetPixel32(W / 2, H / 2), {0, 255, 0, 255}));
    EXPECT_EQ(sDevice->Stats().textureUploads, 1);
    // Assigning a whole new picture of the same size counts as a change too.
    *tex = Texture2D(1, 1, Color32{0, 0, 255, 255});
    EXPECT_TRUE(Near(Render(list).GetPixel32(W / 2, H / 2), {0, 0, 255, 255}));

    // A rebuilt mesh (new version) is uploaded again: moved out of the centre, the background shows.
    mesh->SetVertices({{2, 2, 0}, {2, 3, 0}, {3, 3, 0}, {3, 2, 0}});
    EXPECT_TRUE(Near(Render(list).GetPixel32(W / 2, H / 2), {0, 0, 0, 255}));
    EXPECT_EQ(sDevice->Stats().meshUploads, 1);

    EXPECT_EQ(sDevice->CachedMeshCount(), meshes0 + 1);
    EXPECT_EQ(sDevice->CachedTextureCount(), textures0 + 1);
    list.meshes.clear();
    mesh.reset();
    tex.reset();
    Render(list);
    EXPECT_EQ(sDevice->CachedMeshCount(), meshes0);
    EXPECT_EQ(sDevice->CachedTextureCount(), textures0);
}

TEST_F(GlesDeviceTest, BrokenMeshIsSkippedWithOneLogLine) {
    int errors = 0;
    int token = Log::AddListener([&](LogLevel l, const std::string&) { errors += l == LogLevel::Error; });
    DrawList list = FlatList();
    auto bad = Quad();
    bad->SetTriangles({0, 1, 7});
    list.meshes.push_back({bad, Matrix4x4::TRS({0, 0, 2}, {}, {3, 3, 1}), nullptr, Color::white()});
    list.meshes.push_back({Quad(), Matrix4x4::TRS({0, 0, 3}, {}, {0.5f, 0.5f, 1}), nullptr, Color::red()});
    Texture2D frame = Render(list);
    Render(list);
    Log::RemoveListener(token);
    EXPECT_EQ(errors, 1);
    EXPECT_EQ(sDevice->Stats().meshDraws, 1);
    EXPECT_TRUE(Near(frame.GetPixel32(W / 2, H / 2), {255, 0, 0, 255}));
    EXPECT_TRUE(Near(frame.GetPixel32(2, 2), {0, 0, 0, 255}));
}

TEST_F(GlesDeviceTest, HeadlessWindowResizesItsFrame) {
    sWindow->SetSize(100, 30);
    int w = 0, h = 0;
    sWindow->GetDrawableSize(w, h);
    EXPECT_EQ(w, 100);
    EXPECT_EQ(h, 30);
    DrawList list = FlatList();
    list.draw3D = false;
    list.ui.AddRect({90, 20, 10, 10}, Color::green());
    Texture2D frame = Render(list, w, h);
    EXPECT_TRUE(Near(frame.GetPixel32(99, 29), {0, 255, 0, 255}));

    ScreenCapture::SetDevice(sDevice);
    auto shot = ScreenCapture::CaptureScreenshotAsTexture();
    ScreenCapture::SetDevice(nullptr);
    ASSERT_TRUE(shot);
    EXPECT_EQ(shot->width(), 100);
    EXPECT_EQ(shot->GetPixels32(), frame.GetPixels32());

    sWindow->SetSize(W, H);
    sWindow->PollEvents();
    sWindow->GetDrawableSize(w, h);
    EXPECT_EQ(w, W);
}

TEST_F(GlesDeviceTest, PollEventsGivesPlainEventsAndFeedsRawHooks) {
    sWindow->PollEvents();  // whatever the driver queued so far
    int seen = 0, quitsSeen = 0;
    int token = sWindow->AddRawEventHook([&](const SDL_Event& e) {
        ++seen;
        quitsSeen += e.type == SDL_QUIT;
    });
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.windowID = SDL_GetWindowID(sWindow->Handle());
    e.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    SDL_PushEvent(&e);
    e.window.event = SDL_WINDOWEVENT_MINIMIZED;
    SDL_PushEvent(&e);
    e.window.event = SDL_WINDOWEVENT_RESTORED;
    SDL_PushEvent(&e);
    e.window.event = SDL_WINDOWEVENT_FOCUS_GAINED;
    e.window.windowID = 9999;  // another window's: not ours to report
    SDL_PushEvent(&e);
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);

    std::vector<WindowEvent> events = sWindow->PollEvents();
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events[0].type, WindowEventType::FocusLost);
    EXPECT_EQ(events[1].type, WindowEventType::Minimized);
    EXPECT_EQ(events[2].type, WindowEventType::Restored);
    EXPECT_EQ(events[3].type, WindowEventType::Quit);
    EXPECT_EQ(seen, 5);
    EXPECT_EQ(quitsSeen, 1);

    sWindow->RemoveRawEventHook(token);
    SDL_PushEvent(&quit);
    EXPECT_EQ(sWindow->PollEvents().size(), 1u);
    EXPECT_EQ(seen, 5);
}

TEST_F(GlesDeviceTest, FullscreenToggleFlipsTheState) {
    const bool before = sWindow->IsFullscreen();
    if (!sWindow->ToggleFullscreen()) GTEST_SKIP() << "this video driver refuses fullscreen";
    EXPECT_NE(sWindow->IsFullscreen(), before);
    EXPECT_TRUE(sWindow->ToggleFullscreen());
    EXPECT_EQ(sWindow->IsFullscreen(), before);
}

TEST(GlesDeviceWithoutContext, CreateRefusesAndLogs) {
    // No window made on this thread yet in this test: a fresh thread has no current context.
    std::unique_ptr<GlesDevice> device;
    int errors = 0;
    std::thread([&] {
        int token = Log::AddListener([&](LogLevel l, const std::string&) { errors += l == LogLevel::Error; });
        device = GlesDevice::Create();
        Log::RemoveListener(token);
    }).join();
    EXPECT_EQ(device, nullptr);
    EXPECT_EQ(errors, 1);
}

}  // namespace
}  // namespace engine
