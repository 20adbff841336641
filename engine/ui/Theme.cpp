// Draws the theme's sprites into one small atlas from signed distances, each shape anti-aliased in its
// own cell with a clear margin. Easy to get wrong: bilinear sampling reaches past a sprite's edge, so the
// margin stays clear, the white patch is cut from its middle, and nine-slice borders clear the corner radius.
#include "engine/ui/Theme.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {
constexpr int Cell = 68;  // each sprite sits in a 68 px cell: 64 px of picture and 2 px of clear margin
constexpr int Size = 64;
constexpr int AtlasW = Cell * 4, AtlasH = Cell * 2;

// Signed distance from a point to a rounded rectangle of half size `half` centred on the origin.
float RoundedBoxDistance(float px, float py, float half, float radius) {
    const float qx = std::fabs(px) - (half - radius), qy = std::fabs(py) - (half - radius);
    const float ox = std::max(qx, 0.0f), oy = std::max(qy, 0.0f);
    return std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.0f) - radius;
}

Color Mix(Color a, Color b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

// Draws a rounded rectangle filling the cell at (cx, cy): `body` inside, `border` in a band of
// `borderWidth` along the edge, edges anti-aliased.
void DrawRoundedRect(Texture2D& t, int cx, int cy, float radius, float borderWidth, Color body,
                     Color border) {
    const float half = Size * 0.5f;
    for (int y = 0; y < Size; ++y)
        for (int x = 0; x < Size; ++x) {
            const float d = RoundedBoxDistance(float(x) + 0.5f - half, float(y) + 0.5f - half, half, radius);
            const float coverage = std::clamp(0.5f - d, 0.0f, 1.0f);
            const float inner = borderWidth > 0 ? std::clamp(-d - borderWidth + 0.5f, 0.0f, 1.0f) : 1.0f;
            Color c = Mix(border, body, inner);
            c.a *= coverage;
            t.SetPixel(cx + 2 + x, cy + 2 + y, c);
        }
}

void DrawDisc(Texture2D& t, int cx, int cy, float radius, float borderWidth, Color body, Color border) {
    const float half = Size * 0.5f;
    for (int y = 0; y < Size; ++y)
        for (int x = 0; x < Size; ++x) {
            const float dx = float(x) + 0.5f - half, dy = float(y) + 0.5f - half;
            const float d = std::sqrt(dx * dx + dy * dy) - radius;
            const float inner = std::clamp(-d - borderWidth + 0.5f, 0.0f, 1.0f);
            Color c = Mix(border, body, inner);
            c.a *= std::clamp(0.5f - d, 0.0f, 1.0f);
            t.SetPixel(cx + 2 + x, cy + 2 + y, c);
        }
}

// A ring three quarters round whose alpha fades towards its tail, so a spin reads as motion.
void DrawSpinner(Texture2D& t, int cx, int cy) {
    const float half = Size * 0.5f, outer = 30, thickness = 8;
    for (int y = 0; y < Size; ++y)
        for (int x = 0; x < Size; ++x) {
            const float dx = float(x) + 0.5f - half, dy = float(y) + 0.5f - half;
            const float r = std::sqrt(dx * dx + dy * dy);
            const float ring =
                std::clamp(0.5f - std::fabs(r - (outer - thickness * 0.5f)) + thickness * 0.5f, 0.0f, 1.0f);
            float angle = std::atan2(dy, dx) / (2 * 3.14159265f);  // -0.5 .. 0.5
            if (angle < 0) angle += 1;
            const float fade = angle < 0.75f ? angle / 0.75f : 0.0f;
            t.SetPixel(cx + 2 + x, cy + 2 + y, Color(1, 1, 1, ring * fade));
        }
}

std::shared_ptr<Sprite> CellSprite(const std::shared_ptr<Texture2D>& t, int col, int row, float border) {
    const Rect r{float(col * Cell + 2), float(row * Cell + 2), float(Size), float(Size)};
    return Sprite::Create(t, r, {0.5f, 0.5f}, 100.0f, {border, border, border, border});
}
}  // namespace

const Theme& Theme::Get() {
    static const Theme theme;
    return theme;
}

Theme::Theme() {
    atlas = std::make_shared<Texture2D>(AtlasW, AtlasH, Color32{255, 255, 255, 0});
    atlas->filterMode = FilterMode::Bilinear;
    atlas->wrapMode = TextureWrapMode::Clamp;
    Texture2D& t = *atlas;

    const float radius = 18, borderW = 3;
    DrawRoundedRect(t, 0 * Cell, 0, radius, borderW, {0.16f, 0.19f, 0.27f, 0.97f}, {0.40f, 0.47f, 0.62f, 1});
    DrawRoundedRect(t, 1 * Cell, 0, radius, borderW, {0.22f, 0.56f, 0.92f, 1}, {0.12f, 0.34f, 0.62f, 1});
    DrawRoundedRect(t, 2 * Cell, 0, 12, 2, {0.96f, 0.97f, 0.99f, 1}, {0.55f, 0.60f, 0.70f, 1});
    DrawRoundedRect(t, 3 * Cell, 0, radius, 0, Color::white(), Color::white());
    DrawDisc(t, 0 * Cell, Cell, 28, 3, Color::white(), {0.55f, 0.60f, 0.70f, 1});
    DrawSpinner(t, 1 * Cell, Cell);
    for (int y = 0; y < Size; ++y)
        for (int x = 0; x < Size; ++x)
            t.SetPixel(2 * Cell + 2 + x, Cell + 2 + y, Color32{255, 255, 255, 255});
    atlas->Apply();

    const float slice = radius + borderW + 1;
    panelSprite = CellSprite(atlas, 0, 0, slice);
    buttonSprite = CellSprite(atlas, 1, 0, slice);
    inputSprite = CellSprite(atlas, 2, 0, 15);
    roundSprite = CellSprite(atlas, 3, 0, slice);
    circleSprite = CellSprite(atlas, 0, 1, 0);
    spinnerSprite = CellSprite(atlas, 1, 1, 0);
    // The middle of the white patch, so bilinear sampling never reaches its clear margin.
    whiteSprite = Sprite::Create(atlas, {float(2 * Cell + 20), float(Cell + 20), 24, 24}, {0.5f, 0.5f});
}

}  // namespace engine
