#pragma once

#include <memory>

#include "engine/core/Math.h"
#include "engine/render/Texture2D.h"

namespace engine {

// Nine-slice margins in texture pixels, measured inward from each edge of the sprite's rectangle.
struct SpriteBorder {
    float left = 0, bottom = 0, right = 0, top = 0;
    constexpr bool operator==(const SpriteBorder&) const = default;
    // True when every margin is zero (the sprite stretches as a whole).
    constexpr bool IsZero() const { return left == 0 && bottom == 0 && right == 0 && top == 0; }
};

// A rectangle of a texture drawn as a picture: panels, icons, level previews.
class Sprite {
public:
    // A sprite showing `rect` (texture pixels, origin bottom-left) of `texture`, with `pivot` in 0..1 of the
    // rectangle and `pixelsPerUnit` texture pixels per world unit. Null (and a log line) when the texture
    // is missing, the rectangle is empty or leaves the texture, pixelsPerUnit is not positive or the
    // border margins are negative or overlap.
    static std::shared_ptr<Sprite> Create(std::shared_ptr<Texture2D> texture, Rect rect, Vector2 pivot,
                                          float pixelsPerUnit = 100.0f, SpriteBorder border = {});

    // The texture the sprite shows.
    const std::shared_ptr<Texture2D>& texture() const { return mTexture; }
    // The shown rectangle in texture pixels.
    Rect rect() const { return mRect; }
    // The pivot in 0..1 of the rectangle ((0.5, 0.5) is the centre).
    Vector2 pivot() const { return mPivot; }
    // Texture pixels per world unit.
    float pixelsPerUnit() const { return mPixelsPerUnit; }
    // The nine-slice margins in texture pixels.
    SpriteBorder border() const { return mBorder; }
    // True when the sprite has nine-slice margins.
    bool HasBorder() const { return !mBorder.IsZero(); }
    // The rectangle in texture coordinates (0..1, origin bottom-left) for the texture's current size.
    Rect UvRect() const;
    // The size in world units: rectangle size / pixelsPerUnit.
    Vector2 Size() const { return {mRect.width / mPixelsPerUnit, mRect.height / mPixelsPerUnit}; }

private:
    Sprite() = default;

    std::shared_ptr<Texture2D> mTexture;
    Rect mRect;
    Vector2 mPivot;
    float mPixelsPerUnit = 100.0f;
    SpriteBorder mBorder;
};

// One cell of a nine-slice: where it is drawn and the part of the texture it shows.
struct SpriteSlice {
    int column = 0, row = 0;  // 0..2 from the bottom-left; (1, 1) is the centre
    Rect rect, uv;
};

// Cuts `rect` into the nine slices of `sprite` (which has a texture) with on-screen margins `margins`,
// shrunk together where the rect is too small for both, and calls cell(slice) for each, bottom row first.
template <class F>
void ForEachSlice(const Sprite& sprite, Rect rect, SpriteBorder margins, F&& cell) {
    float l = margins.left, r = margins.right, bottom = margins.bottom, top = margins.top;
    // Too small for both margins: shrink them together so the corners meet in the middle.
    if (l + r > rect.width && l + r > 0) {
        const float k = rect.width / (l + r);
        l *= k, r *= k;
    }
    if (bottom + top > rect.height && bottom + top > 0) {
        const float k = rect.height / (bottom + top);
        bottom *= k, top *= k;
    }
    const Rect uv = sprite.UvRect(), sr = sprite.rect();
    const SpriteBorder px = sprite.border();
    const float tw = float(sprite.texture()->width()), th = float(sprite.texture()->height());
    const float xs[4] = {rect.x, rect.x + l, rect.x + rect.width - r, rect.x + rect.width};
    const float ys[4] = {rect.y, rect.y + bottom, rect.y + rect.height - top, rect.y + rect.height};
    const float us[4] = {uv.x, (sr.x + px.left) / tw, (sr.x + sr.width - px.right) / tw, uv.x + uv.width};
    const float vs[4] = {uv.y, (sr.y + px.bottom) / th, (sr.y + sr.height - px.top) / th, uv.y + uv.height};
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i) {
            const Rect at{xs[i], ys[j], xs[i + 1] - xs[i], ys[j + 1] - ys[j]};
            const Rect shows{us[i], vs[j], us[i + 1] - us[i], vs[j + 1] - vs[j]};
            cell(SpriteSlice{i, j, at, shows});
        }
}

}  // namespace engine
