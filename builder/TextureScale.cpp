/*
 * Resamples a texture's pixels to a new size and puts the result back into the same texture. Both
 * short entry points go through ThreadedScale, which loads the source pixels, widths and ratios
 * into static fields, cuts the result's rows into slices and runs one row function over each
 * slice. The row functions read the shared source and write only their own rows of newColors, so
 * the pixels need no lock. Because those fields are static, a second scaling must not start before
 * the first has returned.
 */
#include "builder/TextureScale.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <thread>

#include "engine/core/Log.h"

namespace Skyhop::BuildingGame {

std::vector<engine::Color> TextureScale::texColors;
std::vector<engine::Color> TextureScale::newColors;
std::int32_t TextureScale::w = 0;
float TextureScale::ratioX = 0;
float TextureScale::ratioY = 0;
std::int32_t TextureScale::w2 = 0;
std::int32_t TextureScale::finishCount = 0;
std::mutex TextureScale::mutex;

namespace {
// Zero or less means no override: ProcessorCount then falls back to the platform's own count.
std::atomic<int> gProcessorOverride{0};
std::atomic<int> gLastWorkers{0};

int ProcessorCount() {
    const int forced = gProcessorOverride.load();
    if (forced > 0) return forced;
#ifdef __EMSCRIPTEN__
    // A page's threads are the few started with it; one made here would only start once the main thread
    // yields, and the main thread waits for it. The page scales on its own thread.
    return 1;
#else
    // The standard lets this return 0 when the count is unknown; 1 then keeps the work on the
    // calling thread.
    const unsigned n = std::thread::hardware_concurrency();
    return n == 0 ? 1 : int(n);
#endif
}
}  // namespace

void TextureScale::Point(engine::Texture2D& tex, std::int32_t newWidth, std::int32_t newHeight) {
    ThreadedScale(tex, newWidth, newHeight, false);
}

void TextureScale::Bilinear(engine::Texture2D& tex, std::int32_t newWidth, std::int32_t newHeight) {
    ThreadedScale(tex, newWidth, newHeight, true);
}

std::vector<TextureScale::ThreadData> TextureScale::Slices(int processors, std::int32_t newHeight) {
    // No more slices than rows, so that each holds at least one row: 8 processors and 3 rows give
    // 3 slices of one row.
    const int cores = std::min(processors, int(newHeight));
    if (cores < 2) return {ThreadData(0, newHeight)};
    const std::int32_t slice = newHeight / cores;
    std::vector<ThreadData> out;
    for (int i = 0; i < cores - 1; ++i) out.emplace_back(slice * i, slice * (i + 1));
    // The last slice also takes the rows the integer division leaves over: 4 processors and 10
    // rows give [0, 2), [2, 4), [4, 6) and [6, 10).
    out.emplace_back(slice * (cores - 1), newHeight);
    return out;
}

void TextureScale::SetProcessorCountForTesting(int processors) {
    gProcessorOverride = processors;
}

int TextureScale::lastWorkerCount() {
    return gLastWorkers.load();
}

void TextureScale::ThreadedScale(engine::Texture2D& tex, std::int32_t newWidth, std::int32_t newHeight,
                                 bool useBilinear) {
    if (newWidth < 1 || newHeight < 1 || tex.width() < 2 || tex.height() < 2) {
        engine::Log::Error("TextureScale: can't scale a " + std::to_string(tex.width()) + "x" +
                           std::to_string(tex.height()) + " texture to " + std::to_string(newWidth) + "x" +
                           std::to_string(newHeight));
        return;
    }
    texColors = tex.GetPixels();
    newColors.assign(std::size_t(newWidth) * std::size_t(newHeight), engine::Color::clear());
    if (useBilinear) {
        // Works out as (source width - 1) / newWidth, which leaves the last column a right
        // neighbour: from 5 to 10 columns the ratio is 0.4, and x = 9 lands at 3.6, between
        // columns 3 and 4.
        ratioX = 1.0f / (float(newWidth) / float(tex.width() - 1));
        ratioY = 1.0f / (float(newHeight) / float(tex.height() - 1));
    } else {
        ratioX = float(tex.width()) / float(newWidth);
        ratioY = float(tex.height()) / float(newHeight);
    }
    w = tex.width();
    w2 = newWidth;
    {
        std::lock_guard lock(mutex);
        finishCount = 0;
    }

    auto rows = useBilinear ? &TextureScale::BilinearScale : &TextureScale::PointScale;
    const std::vector<ThreadData> slices = Slices(ProcessorCount(), newHeight);
    // Joining the workers, rather than polling the counter, is what makes their rows visible here.
    std::vector<std::thread> workers;
    // Slices returns at least one slice, so the subtraction can't wrap; with exactly one, no
    // thread is started.
    workers.reserve(slices.size() - 1);
    for (std::size_t i = 0; i + 1 < slices.size(); ++i) workers.emplace_back(rows, slices[i]);
    gLastWorkers = int(workers.size());
    rows(slices.back());
    for (std::thread& t : workers) t.join();

    // The texture is resized only now, since the ratios and w above are taken from its old size.
    tex.Reinitialize(newWidth, newHeight);
    tex.SetPixels(newColors);
    tex.Apply();
    // The vectors are static, so without this both pixel buffers would stay allocated after the
    // call.
    texColors.clear();
    texColors.shrink_to_fit();
    newColors.clear();
    newColors.shrink_to_fit();
}

void TextureScale::PointScale(const ThreadData& obj) {
    for (std::int32_t y = obj.start; y < obj.end; ++y) {
        // Cut to a whole row before multiplying by w, or the index would start partway along a
        // row: from 4 to 3 rows, y = 2 gives 2.67, so row 2 and index 2 * w.
        const std::int32_t thisY = std::int32_t(ratioY * float(y)) * w;
        const std::int32_t yw = y * w2;
        for (std::int32_t x = 0; x < w2; ++x)
            newColors[std::size_t(yw + x)] = texColors[std::size_t(float(thisY) + ratioX * float(x))];
    }
    std::lock_guard lock(mutex);
    ++finishCount;
}

void TextureScale::BilinearScale(const ThreadData& obj) {
    for (std::int32_t y = obj.start; y < obj.end; ++y) {
        // The whole part picks the upper row and the fraction is the weight of the row below: with
        // 5 rows scaled to 10, y = 6 lands at 2.4, which blends rows 2 and 3 with 0.4 on row 3.
        const auto yFloor = std::int32_t(std::floor(float(y) * ratioY));
        const std::int32_t y1 = yFloor * w;
        const std::int32_t y2 = (yFloor + 1) * w;
        const std::int32_t yw = y * w2;
        for (std::int32_t x = 0; x < w2; ++x) {
            const auto xFloor = std::int32_t(std::floor(float(x) * ratioX));
            const float xLerp = float(x) * ratioX - float(xFloor);
            const engine::Color top = ColorLerpUnclamped(texColors[std::size_t(y1 + xFloor)],
                                                         texColors[std::size_t(y1 + xFloor + 1)], xLerp);
            const engine::Color bottom = ColorLerpUnclamped(texColors[std::size_t(y2 + xFloor)],
                                                            texColors[std::size_t(y2 + xFloor + 1)], xLerp);
            newColors[std::size_t(yw + x)] = ColorLerpUnclamped(top, bottom, float(y) * ratioY - float(yFloor));
        }
    }
    std::lock_guard lock(mutex);
    ++finishCount;
}

// Value is not limited here; BilinearScale passes fractional parts. For example, 0.2 to 0.6 at
// 0.25 gives 0.3.
engine::Color TextureScale::ColorLerpUnclamped(engine::Color c1, engine::Color c2, float value) {
    return {c1.r + (c2.r - c1.r) * value, c1.g + (c2.g - c1.g) * value, c1.b + (c2.b - c1.b) * value,
            c1.a + (c2.a - c1.a) * value};
}

}  // namespace Skyhop::BuildingGame
