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

}  // namespace engine
