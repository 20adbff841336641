/*
 * Paints a placeholder picture pixel by pixel and hands out one shared sprite for as long as some
 * caller still holds it. Only a weak reference stays here, so once the last holder lets go the
 * next call paints it again.
 */
#include "packs/DefaultLevelPreview.h"

#include "engine/render/Sprite.h"
#include "engine/render/Texture2D.h"

namespace Skyhop {

std::shared_ptr<engine::Sprite> DefaultLevelPreview() {
    static std::weak_ptr<engine::Sprite> shared;
    if (std::shared_ptr<engine::Sprite> made = shared.lock()) return made;
    constexpr int W = 200, H = 126, Block = 14;
    auto texture = std::make_shared<engine::Texture2D>(W, H);
    for (int y = 0; y < H; ++y) {
        // Rows count from the bottom: a band of blocks, stepping up to the right, under a sky gradient.
        for (int x = 0; x < W; ++x) {
            const int column = x / Block;
            // The steps repeat every five columns: column 0 gives 28, column 4 gives 60, column 5
            // is 28 again. x = 199 falls in column 14, so the last step is 60 high but only 4
            // pixels wide.
            const int top = 28 + (column % 5) * 8;
            engine::Color32 c;
            if (y < top) {
                const bool edge = x % Block == 0 || y % Block == 0 || y == top - 1;
                const bool grass = y >= top - 4;
                c = edge ? engine::Color32{52, 70, 40, 255}
                         : grass ? engine::Color32{96, 168, 72, 255} : engine::Color32{122, 94, 64, 255};
            } else {
                const float t = float(y - top) / float(H - top);
                c = engine::Color32{std::uint8_t(150 - 60 * t), std::uint8_t(200 - 50 * t), 245, 255};
            }
            texture->SetPixel(x, y, c);
        }
    }
    texture->Apply();
    std::shared_ptr<engine::Sprite> sprite =
        engine::Sprite::Create(texture, engine::Rect{0, 0, float(W), float(H)}, {0.5f, 0.5f});
    shared = sprite;
    return sprite;
}

}  // namespace Skyhop
