/*
 * Builds the triangles of UI images and hands them to the draw list. For each graphic the order is
 * Begin, PopulateMesh, then End with its texture: Begin sets transform, tint and clip, the Add
 * methods append quads, and End sends them as one run. Image and RawImage only choose rectangles,
 * texture coordinates and colour.
 */
#include "engine/ui/Graphic.h"

#include <algorithm>

namespace engine {

void UiMeshBuilder::Begin(const Affine2& toScreen, Color tint, std::optional<PixelRect> clip) {
    mM = toScreen;
    mTint = tint;
    mClip = clip;
    mScale = toScreen.Scale();
    // Clearing keeps the vectors' memory, so one builder can serve many graphics without
    // allocating each time.
    mVertices.clear();
    mIndices.clear();
}

void UiMeshBuilder::AddRect(const Rect& r, const Rect& uv, Color color) {
    if (r.width <= 0 || r.height <= 0) return;
    const Color32 c = ToColor32(MultiplyColor(color, mTint));
    // Fully transparent quads are dropped, whether the alpha was lost in the colour or in the
    // tint.
    if (c.a == 0) return;
    const auto base = std::uint32_t(mVertices.size());
    mVertices.push_back({mM.Apply({r.x, r.y}), {uv.x, uv.y}, c});
    mVertices.push_back({mM.Apply({r.x + r.width, r.y}), {uv.x + uv.width, uv.y}, c});
    mVertices.push_back({mM.Apply({r.x + r.width, r.y + r.height}), {uv.x + uv.width, uv.y + uv.height}, c});
    mVertices.push_back({mM.Apply({r.x, r.y + r.height}), {uv.x, uv.y + uv.height}, c});
    // Corners go round from the bottom left, and two triangles share the diagonal. A second quad
    // has base 4 and gives 4, 5, 6, 4, 6, 7.
    for (std::uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u}) mIndices.push_back(base + i);
}

// Skips the transform but still applies the tint from Begin.
void UiMeshBuilder::AddPixelRect(const Rect& r, const Rect& uv, Color color) {
    if (r.width <= 0 || r.height <= 0) return;
    const Color32 c = ToColor32(MultiplyColor(color, mTint));
    if (c.a == 0) return;
    const auto base = std::uint32_t(mVertices.size());
    mVertices.push_back({{r.x, r.y}, {uv.x, uv.y}, c});
    mVertices.push_back({{r.x + r.width, r.y}, {uv.x + uv.width, uv.y}, c});
    mVertices.push_back({{r.x + r.width, r.y + r.height}, {uv.x + uv.width, uv.y + uv.height}, c});
    mVertices.push_back({{r.x, r.y + r.height}, {uv.x, uv.y + uv.height}, c});
    for (std::uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u}) mIndices.push_back(base + i);
}

void UiMeshBuilder::AddSliced(const Sprite& sprite, const Rect& r, SpriteBorder b, Color color,
                              bool fillCenter) {
    ForEachSlice(sprite, r, b, [&](const SpriteSlice& slice) {
        // Column 1, row 1 is the middle of the three by three slices.
        if (slice.column == 1 && slice.row == 1 && !fillCenter) return;
        AddRect(slice.rect, slice.uv, color);
    });
}

void UiMeshBuilder::End(const std::shared_ptr<const Texture2D>& texture) {
    if (!mIndices.empty()) mOut.AddTriangles(mVertices, mIndices, texture, mClip);
    mVertices.clear();
    mIndices.clear();
}

void Image::PopulateMesh(UiMeshBuilder& builder, const Rect& rect) {
    // The tint given to Begin is not included here; AddRect multiplies it in.
    const Color c = MultiplyColor(color, stateTint());
    if (!sprite || !sprite->texture()) {
        builder.AddRect(rect, {0, 0, 1, 1}, c);
        return;
    }
    if (type == Type::Sliced && sprite->HasBorder()) {
        // Border pixels at the sprite's density: 100 pixels per unit is one canvas unit per pixel.
        const float k = (100.0f / sprite->pixelsPerUnit()) / std::max(0.01f, pixelsPerUnitMultiplier);
        SpriteBorder b = sprite->border();
        // A sprite at 200 pixels per unit with multiplier 1 gives k 0.5, so a 20 pixel border
        // becomes 10 units. The 0.01 floor keeps a zero multiplier from dividing by zero.
        b = {b.left * k, b.bottom * k, b.right * k, b.top * k};
        builder.AddSliced(*sprite, rect, b, c, fillCenter);
        return;
    }
    Rect r = rect;
    if (preserveAspect && sprite->rect().height > 0 && r.height > 0) {
        const float aspect = sprite->rect().width / sprite->rect().height;
        // The rect is wider than the sprite, so height decides: a square sprite in 200 by 100
        // becomes 100 wide and moves right by 50. The other branch does the same with the height.
        if (r.width / r.height > aspect) {
            const float w = r.height * aspect;
            r.x += (r.width - w) * 0.5f;
            r.width = w;
        } else {
            const float h = r.width / aspect;
            r.y += (r.height - h) * 0.5f;
            r.height = h;
        }
    }
    builder.AddRect(r, sprite->UvRect(), c);
}

std::shared_ptr<const Texture2D> Image::mainTexture() const {
    return sprite ? std::shared_ptr<const Texture2D>(sprite->texture()) : nullptr;
}

void RawImage::PopulateMesh(UiMeshBuilder& builder, const Rect& rect) {
    builder.AddRect(rect, uvRect, MultiplyColor(color, stateTint()));
}

}  // namespace engine
