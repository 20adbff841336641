/*
 * Validates everything a sprite is made from before building it, so an existing sprite has a
 * texture and a rectangle that fitted it at creation. UvRect later turns that rectangle into
 * texture coordinates.
 */
#include "engine/render/Sprite.h"

#include <cmath>
#include <string>

#include "engine/core/Log.h"

namespace engine {

namespace {

std::string Describe(Rect r) {
    return "(" + std::to_string(r.x) + ", " + std::to_string(r.y) + ", " + std::to_string(r.width) + ", " +
           std::to_string(r.height) + ")";
}

bool Finite(float v) {
    return std::isfinite(v);
}

}  // namespace

std::shared_ptr<Sprite> Sprite::Create(std::shared_ptr<Texture2D> texture, Rect rect, Vector2 pivot,
                                       float pixelsPerUnit, SpriteBorder border) {
    if (!texture) {
        Log::Error("Sprite::Create: no texture");
        return nullptr;
    }
    // The finite checks are needed because NaN makes every comparison below false and would slip
    // through. Touching the edge is allowed: on a 64 pixel wide texture x = 40 with width 24
    // passes, width 25 fails.
    if (!Finite(rect.x) || !Finite(rect.y) || !Finite(rect.width) || !Finite(rect.height) || rect.x < 0 ||
        rect.y < 0 || rect.width <= 0 || rect.height <= 0 || rect.x + rect.width > float(texture->width()) ||
        rect.y + rect.height > float(texture->height())) {
        Log::Error("Sprite::Create: rectangle " + Describe(rect) + " is outside the " +
                   std::to_string(texture->width()) + " x " + std::to_string(texture->height()) + " texture");
        return nullptr;
    }
    // Written as !(x > 0) so that NaN fails too. The pivot only has to be finite and may lie
    // outside 0..1.
    if (!(pixelsPerUnit > 0) || !Finite(pixelsPerUnit) || !Finite(pivot.x) || !Finite(pivot.y)) {
        Log::Error("Sprite::Create: bad pixels per unit or pivot");
        return nullptr;
    }
    if (border.left < 0 || border.right < 0 || border.bottom < 0 || border.top < 0 ||
        border.left + border.right > rect.width || border.bottom + border.top > rect.height) {
        Log::Error("Sprite::Create: border margins do not fit the rectangle " + Describe(rect));
        return nullptr;
    }
    // The constructor is private, so make_shared could not call it.
    std::shared_ptr<Sprite> sprite(new Sprite());
    sprite->mTexture = std::move(texture);
    sprite->mRect = rect;
    sprite->mPivot = pivot;
    sprite->mPixelsPerUnit = pixelsPerUnit;
    sprite->mBorder = border;
    return sprite;
}

Rect Sprite::UvRect() const {
    const float w = float(mTexture->width()), h = float(mTexture->height());
    if (w <= 0 || h <= 0) return {};
    // For a 128 pixel wide texture, x = 32 and width = 64 become 0.25 and 0.5.
    return {mRect.x / w, mRect.y / h, mRect.width / w, mRect.height / h};
}

}  // namespace engine
