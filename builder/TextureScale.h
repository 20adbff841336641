#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

#include "engine/core/Math.h"
#include "engine/render/Texture2D.h"

namespace Skyhop::BuildingGame {

// Resizes a texture in place with the rows of the result split over one thread per processor, the
// calling thread taking the last slice. One scaling at a time: the working state is shared.
class TextureScale {
public:
    // The row slice [start, end) of the result one thread fills.
    struct ThreadData {
        std::int32_t start;
        std::int32_t end;
        ThreadData(std::int32_t s, std::int32_t e) : start(s), end(e) {}
    };

    // ThreadedScale(tex, newWidth, newHeight, false).
    static void Point(engine::Texture2D& tex, std::int32_t newWidth, std::int32_t newHeight);
    // ThreadedScale(tex, newWidth, newHeight, true).
    static void Bilinear(engine::Texture2D& tex, std::int32_t newWidth, std::int32_t newHeight);
    // Resizes `tex` to newWidth x newHeight (point or bilinear sampling) and applies it; returns when done.
    // A source under 2 x 2 or a size under 1 is left as it is (logged): the bilinear reads need neighbours.
    static void ThreadedScale(engine::Texture2D& tex, std::int32_t newWidth, std::int32_t newHeight,
                              bool useBilinear);

    // The slices for `processors` processors and a result `newHeight` rows high: workers' slices first,
    // the calling thread's (the remainder) last. One slice when fewer than two threads are worth it.
    static std::vector<ThreadData> Slices(int processors, std::int32_t newHeight);
    // The processor count ThreadedScale plans for (the machine's unless set; 0 goes back to it).
    static void SetProcessorCountForTesting(int processors);
    // The number of threads the last ThreadedScale started (the calling thread not counted).
    static int lastWorkerCount();

private:
    static void PointScale(const ThreadData& obj);
    static void BilinearScale(const ThreadData& obj);
    static engine::Color ColorLerpUnclamped(engine::Color c1, engine::Color c2, float value);

    static std::vector<engine::Color> texColors;
    static std::vector<engine::Color> newColors;
    static std::int32_t w;
    static float ratioX;
    static float ratioY;
    static std::int32_t w2;
    static std::int32_t finishCount;
    static std::mutex mutex;
};

}  // namespace Skyhop::BuildingGame
