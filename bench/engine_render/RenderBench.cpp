/*
 * Times two separate paths: the small preview picture (scale, JPEG encode, JPEG decode) and a GLES
 * frame of many chunk-sized meshes. The preview runs share one synthetic 1280x800 picture and
 * prepare their input before the timed loop, so each measures a single stage. The frame run opens
 * a headless window, builds its draw list once and then submits that same list every iteration,
 * reading the pixels back so the GPU work is counted too.
 */
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "engine/platform/sdl/SdlWindow.h"
#include "engine/render/gles/GlesDevice.h"
#include "engine/render/Texture2D.h"

namespace {

using namespace engine;

// A screen-sized picture with some structure, like a builder screenshot.
Texture2D Screen(int w, int h) {
    Texture2D t(w, h);
    auto& px = t.MutablePixels32();
    // Channels wrap at 256, which gives sharp changes next to slow gradients: at x = 40, y = 3 the
    // red value is 280 ^ 3 = 283, stored as 27.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            px[std::size_t(y) * w + x] = {std::uint8_t(x * 7 ^ y), std::uint8_t(y * 3),
                                          std::uint8_t((x + y) / 8), 255};
    return t;
}

void BM_PreviewScaleBilinear(benchmark::State& state) {
    Texture2D screen = Screen(1280, 800);
    for (auto _ : state) benchmark::DoNotOptimize(ScaleTexture(screen, 200, 126, true));
    state.SetLabel("1280x800 -> 200x126 on one thread, target >= 500 per second");
}
BENCHMARK(BM_PreviewScaleBilinear);

void BM_PreviewEncodeJpeg(benchmark::State& state) {
    Texture2D preview = ScaleTexture(Screen(1280, 800), 200, 126, true);
    for (auto _ : state) benchmark::DoNotOptimize(preview.EncodeToJPG(100));
    state.SetLabel("200x126 at quality 100, target >= 1000 per second");
}
BENCHMARK(BM_PreviewEncodeJpeg);

void BM_PreviewDecodeJpeg(benchmark::State& state) {
    // Encoded once up front, so the loop pays for decoding alone; t is reused, and each LoadImage
    // replaces the picture of the previous pass.
    std::vector<std::uint8_t> jpg = ScaleTexture(Screen(1280, 800), 200, 126, true).EncodeToJPG(100);
    Texture2D t;
    for (auto _ : state) benchmark::DoNotOptimize(t.LoadImage(jpg));
    state.SetLabel("200x126, ten per list build, target >= 1000 per second");
}
BENCHMARK(BM_PreviewDecodeJpeg);

// Chunk-like meshes: a 16 x 16 grid of unit quads each, one draw call per mesh.
std::shared_ptr<Mesh> ChunkLike() {
    // Neighbouring quads share no vertices, so one mesh has 16 * 16 * 4 = 1024 vertices and 512
    // triangles.
    auto m = std::make_shared<Mesh>();
    std::vector<Vector3> v;
    std::vector<Vector2> uv;
    std::vector<int> t;
    for (int z = 0; z < 16; ++z)
        for (int x = 0; x < 16; ++x) {
            // Index of this quad's first corner, taken before the four are added: the second quad
            // starts at 4 and uses 4, 5, 6 and 4, 6, 7. Both triangles run in the same direction,
            // so their normals agree.
            int b = int(v.size());
            v.insert(v.end(), {{float(x), 0, float(z)},
                               {float(x), 0, float(z + 1)},
                               {float(x + 1), 0, float(z + 1)},
                               {float(x + 1), 0, float(z)}});
            uv.insert(uv.end(), {{0, 0}, {0, 1}, {1, 1}, {1, 0}});
            t.insert(t.end(), {b, b + 1, b + 2, b, b + 2, b + 3});
        }
    m->SetVertices(v);
    m->SetUVs(uv);
    m->SetTriangles(t);
    m->RecalculateNormals();
    return m;
}

void BM_GlesChunkFrame(benchmark::State& state) {
    WindowConfig config;
    config.headless = true;
    config.width = 320;
    config.height = 200;
    auto window = SdlWindow::Create(config);
    // The device is created only once a window exists; failure of either leaves it null and skips
    // the run.
    auto device = window ? GlesDevice::Create() : nullptr;
    if (!device) {
        state.SkipWithError("no offscreen GLES 3.0 context");
        return;
    }
    DrawList list;
    list.camera.position = {0, 12, -20};
    list.camera.rotation = Quaternion::Euler(25, 0, 0);
    list.environment.fogEnd = 80;
    auto atlas = std::make_shared<Texture2D>(256, 256, Color32{120, 160, 90, 255});
    atlas->filterMode = FilterMode::Point;
    std::vector<std::shared_ptr<Mesh>> chunks;
    for (int i = 0; i < int(state.range(0)); ++i) {
        chunks.push_back(ChunkLike());
        // Lays the meshes in rows of 16 with each row one step higher, repeating after four: i =
        // 17 lands at x = -112, y = 1, z = 16. Each gets its own Mesh object, while all use the
        // one atlas.
        list.meshes.push_back(
            {chunks.back(),
             Matrix4x4::TRS({float(i % 16 * 16 - 128), float(i / 16 % 4), float(i / 16 * 16)}, {}, {1, 1, 1}),
             atlas, Color::white()});
    }
    for (auto _ : state) {
        device->BeginFrame(320, 200);
        device->Draw(list);
        device->EndFrame();
        benchmark::DoNotOptimize(device->ReadPixels().width());  // waits for the GPU, like a real frame
    }
    state.counters["draw_calls"] = device->Stats().drawCalls;
    state.SetLabel("llvmpipe 320x200, target >= 30 frames per second");
    // Destroys the device ahead of the meshes, the atlas and the window, which are released when
    // the function returns.
    device.reset();
}
BENCHMARK(BM_GlesChunkFrame)->Arg(200)->Unit(benchmark::kMillisecond);

}  // namespace
