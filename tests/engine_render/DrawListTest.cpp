/*
 * Checks the side of rendering that needs no window or GL context: camera and matrix maths, UI
 * batching, sprite geometry and draw counting. Rectangles, sprites and raw triangles become
 * vertices, indices and commands in a UiDrawList; a DrawList holds that next to its meshes, and
 * NullDevice counts what drawing it would take. ScreenCapture reads from a device registered
 * globally, so the test that registers one must also take it away again. Expected values are
 * worked out by hand from small sizes.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/render/DrawList.h"
#include "engine/render/Projection.h"
#include "engine/render/RenderDevice.h"
#include "engine/render/ScreenCapture.h"
#include "engine/render/Sprite.h"

namespace engine {
namespace {

// Compares component by component, so a failure names the axis that is off.
void ExpectNear(Vector3 a, Vector3 b, float tol = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

TEST(Projection, CameraLooksAlongItsForwardWithUpAndRightOnScreen) {
    DrawCamera cam;
    cam.position = {1, 2, 3};
    cam.rotation = Quaternion::Euler(0, 90, 0);  // heading 90: forward is +x, right is -z
    // View is applied first, then projection, so the matrix takes world points straight to clip
    // space. The 200 x 100 size also sets the aspect ratio.
    const Matrix4x4 vp = cam.Projection(200, 100) * cam.View();

    // The point is 11 - 1 = 10 units ahead of the camera, so it lands in the middle of the frame,
    // (100, 50), at depth 10.
    Vector3 ahead = WorldToScreenPoint(vp, {11, 2, 3}, 200, 100);
    EXPECT_NEAR(ahead.x, 100, 1e-3f);
    EXPECT_NEAR(ahead.y, 50, 1e-3f);
    EXPECT_NEAR(ahead.z, 10, 1e-3f);  // depth along forward
    Vector3 above = WorldToScreenPoint(vp, {11, 4, 3}, 200, 100);
    EXPECT_GT(above.y, 50);
    EXPECT_NEAR(above.x, 100, 1e-3f);
    // z = 1 is 2 less than the camera's 3, and right is -z at this heading, so the point falls in
    // the right half.
    Vector3 right = WorldToScreenPoint(vp, {11, 2, 1}, 200, 100);
    EXPECT_GT(right.x, 100);
    EXPECT_LT(WorldToScreenPoint(vp, {-5, 2, 3}, 200, 100).z, 0);  // behind

    // The top edge of the frame sits at half the vertical field of view.
    const float up = 10 * std::tan(30 * Deg2Rad);
    // At depth 10 the offset is 10 * tan(30°), about 5.77, which reaches y = 100 only with a
    // vertical field of view of 60 degrees. The test leaves that at DrawCamera's default.
    EXPECT_NEAR(WorldToScreenPoint(vp, {11, 2 + up, 3}, 200, 100).y, 100, 1e-2f);

    // Goes the other way, from pixel to world. The ray starts on the near plane, not at the
    // camera, hence the origin's x of 1 plus the near distance.
    Ray centre = ScreenPointToRay(vp, {100, 50}, 200, 100);
    ExpectNear(centre.direction, {1, 0, 0});
    EXPECT_NEAR(centre.origin.x, 1 + cam.nearClipPlane, 1e-3f);
    Ray corner = ScreenPointToRay(vp, {200, 100}, 200, 100);
    EXPECT_GT(corner.direction.y, 0);
    EXPECT_LT(corner.direction.z, 0);
}

TEST(Projection, LookRotationAndInverse) {
    Quaternion q = LookRotation({1, 0, 0});
    ExpectNear(q * Vector3::forward(), {1, 0, 0});
    ExpectNear(q * Vector3::up(), {0, 1, 0});
    Quaternion down = LookRotation({0, -1, 0});  // straight along up still gives a valid rotation
    ExpectNear(down * Vector3::forward(), {0, -1, 0});
    Quaternion tilted = LookRotation({0, 1, 1});
    ExpectNear(tilted * Vector3::forward(), Vector3{0, 1, 1}.normalized());
    // Looking from the origin along +z leaves points unchanged, so view space has +z ahead.
    ExpectNear(LookAt({0, 0, 0}, {0, 0, 5}).MultiplyPoint({1, 2, 5}), {1, 2, 5});

    // Rotation, translation and uneven scale together rule out a shortcut such as transposing the
    // rotation part.
    Matrix4x4 m = Matrix4x4::TRS({3, -2, 7}, Quaternion::Euler(20, 45, 10), {2, 3, 0.5f});
    bool ok = false;
    Matrix4x4 id = Inverse(m, &ok) * m;
    EXPECT_TRUE(ok);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_NEAR(id.at(r, c), r == c ? 1.0f : 0.0f, 1e-4f);
    // A zero y scale flattens space and cannot be undone. The flag is still true from the call
    // before, so Inverse has to clear it itself.
    Inverse(Matrix4x4::TRS({}, {}, {1, 0, 1}), &ok);
    EXPECT_FALSE(ok);
}

std::shared_ptr<Texture2D> SolidTexture(int w, int h, Color32 c) {
    return std::make_shared<Texture2D>(w, h, c);
}

TEST(UiDrawList, RunsWithTheSameTextureAndClipShareACommand) {
    auto a = SolidTexture(2, 2, {255, 0, 0, 255}), b = SolidTexture(2, 2, {0, 255, 0, 255});
    const PixelRect clip{0, 0, 10, 10};
    UiDrawList ui;
    ui.AddRect({0, 0, 5, 5}, {0, 0, 1, 1}, Color::white(), a);
    ui.AddRect({5, 0, 5, 5}, {0, 0, 1, 1}, Color::red(), a);  // colour does not split a run
    ui.AddRect({0, 5, 5, 5}, {0, 0, 1, 1}, Color::white(), b);
    ui.AddRect({0, 5, 5, 5}, {0, 0, 1, 1}, Color::white(), b, clip);
    ui.AddRect({0, 5, 5, 5}, {0, 0, 1, 1}, Color::white(), b, clip);
    ui.AddRect({0, 5, 5, 5}, {0, 0, 1, 1}, Color::white(), a);
    // Six rectangles make four runs: two with a, one with b, two with b clipped, one with a. The
    // last does not rejoin the first, because merging across the others would change the drawing
    // order.
    ASSERT_EQ(ui.commands().size(), 4u);
    // Each rectangle takes 4 vertices and 6 indices, so a run of two has 12 indices and all six
    // have 24 vertices.
    EXPECT_EQ(ui.commands()[0].indexCount, 12u);
    EXPECT_EQ(ui.commands()[1].firstIndex, 12u);
    EXPECT_EQ(ui.commands()[2].scissor, clip);
    EXPECT_EQ(ui.commands()[2].indexCount, 12u);
    EXPECT_EQ(ui.commands()[3].texture, a);
    EXPECT_EQ(ui.vertices().size(), 24u);
    EXPECT_EQ(ui.vertices()[4].color, (Color32{255, 0, 0, 255}));

    const UiVertex tri[3] = {{{0, 0}, {0, 0}, {}}, {{1, 0}, {1, 0}, {}}, {{0, 1}, {0, 1}, {}}};
    // Indices count within the triangle's own three vertices, so 3 is one too many and the call is
    // refused without adding a command.
    const std::uint32_t bad[3] = {0, 1, 3}, good[3] = {0, 2, 1};
    EXPECT_FALSE(ui.AddTriangles(tri, bad, a));
    EXPECT_EQ(ui.commands().size(), 4u);
    EXPECT_TRUE(ui.AddTriangles(tri, good, a));  // same texture, no clip: joins the last run
    EXPECT_EQ(ui.commands().size(), 4u);
    // 24 vertices were there before, so local index 1 is stored as 25.
    EXPECT_EQ(ui.indices().back(), 24u + 1u);
}

TEST(UiDrawList, SlicedSpriteKeepsItsCorners) {
    auto tex = SolidTexture(32, 32, {255, 255, 255, 255});
    // The margins are left 8, bottom 4, right 8 and top 12, all different vertically so that a
    // swap of top and bottom shows.
    auto sprite = Sprite::Create(tex, {0, 0, 32, 32}, {0.5f, 0.5f}, 100, {8, 4, 8, 12});
    ASSERT_TRUE(sprite);
    UiDrawList ui;
    ui.AddSprite(*sprite, {100, 50, 200, 80}, Color::white(), true, 1.0f);
    ASSERT_EQ(ui.vertices().size(), 9u * 4u);
    // The bottom-left cell is the 8 x 4 corner, showing texture u 0..8/32 and v 0..4/32.
    EXPECT_EQ(ui.vertices()[0].position, (Vector2{100, 50}));
    // Vertex 0 of a cell is its lower left corner and vertex 2 its upper right: 100 + 8 = 108 and
    // 50 + 4 = 54.
    EXPECT_EQ(ui.vertices()[2].position, (Vector2{108, 54}));
    EXPECT_EQ(ui.vertices()[2].uv, (Vector2{0.25f, 0.125f}));
    // The top-right cell ends at the rectangle's corner with the 8 x 12 margin.
    const UiVertex* topRight = &ui.vertices()[8 * 4];
    // 100 + 200 - 8 = 292 and 50 + 80 - 12 = 118; in the texture, (32 - 8) / 32 = 0.75 and (32 -
    // 12) / 32.
    EXPECT_EQ(topRight[0].position, (Vector2{292, 118}));
    EXPECT_EQ(topRight[2].position, (Vector2{300, 130}));
    EXPECT_EQ(topRight[0].uv, (Vector2{0.75f, 20.0f / 32.0f}));

    // Narrower than both margins: they shrink evenly and the middle column vanishes.
    UiDrawList small;
    small.AddSprite(*sprite, {0, 0, 8, 80}, Color::white(), true, 1.0f);
    // Margins of 8 + 8 in a width of 8 are halved to 4 each, leaving two columns of three rows.
    // The height of 80 has room for 4 + 12, so the bottom margin stays 4.
    EXPECT_EQ(small.vertices().size(), 6u * 4u);
    EXPECT_EQ(small.vertices()[2].position, (Vector2{4, 4}));

    UiDrawList plain;
    plain.AddSprite(*sprite, {0, 0, 8, 80}, Color::white(), false);
    EXPECT_EQ(plain.vertices().size(), 4u);
}

TEST(Sprite, CreateRefusesWhatCannotBeShown) {
    auto tex = SolidTexture(64, 32, {1, 2, 3, 4});
    auto ok = Sprite::Create(tex, {16, 8, 32, 16}, {0.5f, 0.5f}, 100);
    ASSERT_TRUE(ok);
    // 16 / 64 and 8 / 32 give the origin, 32 / 64 and 16 / 32 the extent. Size is pixels over
    // pixels per unit: 32 / 100 by 16 / 100.
    EXPECT_EQ(ok->UvRect(), (Rect{0.25f, 0.25f, 0.5f, 0.5f}));
    EXPECT_EQ(ok->Size(), (Vector2{0.32f, 0.16f}));
    EXPECT_FALSE(ok->HasBorder());

    struct Case {
        const char* name;
        std::shared_ptr<Texture2D> texture;
        Rect rect;
        float ppu;
        SpriteBorder border;
    };
    // Each row breaks one rule: 40 + 32 = 72 passes the 64 pixel width, for example, and margins
    // of 5 + 4 = 9 do not fit in 8.
    const Case cases[] = {
        {"no texture", nullptr, {0, 0, 1, 1}, 100, {}},
        {"past the right edge", tex, {40, 0, 32, 16}, 100, {}},
        {"below the texture", tex, {0, -1, 8, 8}, 100, {}},
        {"empty rectangle", tex, {0, 0, 0, 8}, 100, {}},
        {"zero pixels per unit", tex, {0, 0, 8, 8}, 0, {}},
        {"margins overlap", tex, {0, 0, 8, 8}, 100, {5, 0, 4, 0}},
        {"negative margin", tex, {0, 0, 8, 8}, 100, {0, -1, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int errors = 0;
        int token = Log::AddListener([&](LogLevel l, const std::string&) { errors += l == LogLevel::Error; });
        EXPECT_EQ(Sprite::Create(c.texture, c.rect, {0.5f, 0.5f}, c.ppu, c.border), nullptr);
        // The listener holds a reference to this iteration's counter, so it must go before the
        // counter does.
        Log::RemoveListener(token);
        EXPECT_EQ(errors, 1);
    }
}

std::shared_ptr<Mesh> Triangle() {
    auto m = std::make_shared<Mesh>();
    m->SetVertices({{0, 0, 0}, {0, 1, 0}, {1, 0, 0}});
    m->SetTriangles({0, 1, 2});
    return m;
}

TEST(NullDevice, CountsTheCallsAGpuWouldMake) {
    NullDevice device;
    DrawList list;
    list.meshes.push_back({Triangle(), {}, nullptr});
    list.meshes.push_back({std::make_shared<Mesh>(), {}, nullptr});  // empty: nothing to draw
    list.meshes.push_back({nullptr, {}, nullptr});
    list.meshes.push_back({Triangle(), {}, nullptr});
    list.ui.AddRect({0, 0, 4, 4}, Color::white());
    list.ui.AddRect({0, 0, 4, 4}, Color::white(), PixelRect{0, 0, 0, 0});  // clipped away entirely
    list.ui.AddRect({0, 0, 4, 4}, Color::white(), PixelRect{0, 0, 2, 2});

    device.BeginFrame(32, 16);
    device.Draw(list);
    device.EndFrame();
    EXPECT_EQ(device.Stats().skyDraws, 1);
    EXPECT_EQ(device.Stats().meshDraws, 2);
    EXPECT_EQ(device.Stats().uiDrawCalls, 2);
    // One sky, two meshes and two UI commands make 5. The triangle count is one per mesh and two
    // per visible rectangle; the sky adds none.
    EXPECT_EQ(device.Stats().drawCalls, 5);
    EXPECT_EQ(device.Stats().triangles, 2u + 4u);

    list.draw3D = false;
    device.BeginFrame(32, 16);
    device.Draw(list);
    // Sky and meshes drop out although the meshes are still listed. Getting 2 rather than 7 also
    // shows that BeginFrame restarts the counts.
    EXPECT_EQ(device.Stats().drawCalls, 2);

    ScreenCapture::SetDevice(&device);
    auto shot = ScreenCapture::CaptureScreenshotAsTexture();
    // Unregistered before the assertion, which may return early: the device is a local, and the
    // global pointer must not outlive it.
    ScreenCapture::SetDevice(nullptr);
    ASSERT_TRUE(shot);
    EXPECT_EQ(shot->width(), 32);
    EXPECT_EQ(shot->height(), 16);
    EXPECT_EQ(shot->GetPixel32(31, 15), (Color32{0, 0, 0, 255}));
    EXPECT_EQ(ScreenCapture::CaptureScreenshotAsTexture(), nullptr);  // nothing registered any more
    NullDevice fresh;
    EXPECT_EQ(ScreenCapture::CaptureScreenshotAsTexture(fresh), nullptr);  // no frame yet
}

}  // namespace
}  // namespace engine
