/*
 * Paints the block atlas pictures in code, one small square image per tile kind. PaintTile picks
 * the painter, and each painter hands Paint a function that turns a pixel position into a colour,
 * so noise, masks and shading are worked out pixel by pixel. Materials used by more than one tile
 * live in the ...At functions, whose seed argument varies the noise. The stone, gravel and basalt
 * top patterns also rely on Cells tables, built once on first use and then just read.
 */
#include "tools/assetgen/Tiles.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "tools/assetgen/Noise.h"

namespace assetgen {

namespace {

// Many painters below place details by literal pixel positions, such as the 7.5 centre of the log
// top or the rivets at 2 and 13, so changing TileSize means reworking them too.
constexpr int N = TileSize;

Rgba Rgb(float r, float g, float b) {
    return {r, g, b, 1};
}

// Fills every pixel from f(x, y).
template <class F>
Image Paint(F&& f) {
    Image img(N, N);
    // f is given nothing but the position, so a pattern can't depend on pixels painted earlier;
    // whatever must agree across pixels has to come from the coordinates and fixed seeds.
    for (int y = 0; y < N; ++y)
        for (int x = 0; x < N; ++x) img.Set(x, y, f(x, y));
    return img;
}

// Distance on the 16-pixel torus, so cell patterns repeat across tile edges.
float TorusDistance(float ax, float ay, float bx, float by) {
    float dx = std::fabs(ax - bx), dy = std::fabs(ay - by);
    // Takes the shorter way round. With ax 0.5 and bx 15.5 the direct gap is 15, but across the
    // edge it is 16 - 15 = 1. Both inputs must lie within 0 to 16, or the result can go negative
    // before squaring.
    dx = std::min(dx, float(N) - dx);
    dy = std::min(dy, float(N) - dy);
    return std::sqrt(dx * dx + dy * dy);
}

// Stones in mortar: the nearest of `count` seeded points decides the stone, the gap to the second the mortar.
struct Cells {
    // Room for 16 points; the constructor cuts a larger n down to that, which keeps the indexing
    // in bounds.
    std::array<float, 16> px{}, py{};
    int count = 0;
    Cells(int n, std::uint32_t seed) : count(std::min(n, 16)) {
        // Points on a jittered grid keep the stones of even size.
        const int side = int(std::ceil(std::sqrt(float(count))));
        for (int i = 0; i < count; ++i) {
            // Nine points give side 3 and boxes 5.33 pixels wide. Point 4 sits in column 1, row 1,
            // and a draw of 0.5 puts it at 1.5 * 5.33 = 8 on both axes. The 0.2 margin keeps
            // neighbouring points from nearly touching. A count that is no square leaves the last
            // boxes empty.
            const float cw = float(N) / float(side);
            px[std::size_t(i)] = (float(i % side) + 0.2f + 0.6f * Rand(i, 0, seed)) * cw;
            py[std::size_t(i)] = (float(i / side) + 0.2f + 0.6f * Rand(i, 1, seed)) * cw;
        }
    }
    // Index of the nearest point and the gap between the nearest two distances.
    void Nearest(int x, int y, int& index, float& gap) const {
        float d1 = 1e9f, d2 = 1e9f;
        index = 0;
        for (int i = 0; i < count; ++i) {
            // Measures from the pixel's centre, hence the half pixel.
            float d = TorusDistance(float(x) + 0.5f, float(y) + 0.5f, px[std::size_t(i)], py[std::size_t(i)]);
            if (d < d1) {
                // The old nearest must move to second place before it is overwritten. Distances 5,
                // 3, 4 leave d1 = 3 and d2 = 4, so the gap is 1.
                d2 = d1;
                d1 = d;
                index = i;
            } else if (d < d2) {
                d2 = d;
            }
        }
        // Small where two points are almost equally near, which is the border between two stones.
        // With a single point d2 stays at 1e9, so no mortar would appear.
        gap = d2 - d1;
    }
};

Rgba DirtAt(int x, int y) {
    const Rgba base = Rgb(0.47f, 0.32f, 0.20f);
    const float n = TileFbm(x, y, 4, 3, 11);
    const float speck = Rand(x, y, 12);
    // Specks return flat colours and skip the noise, so they stand out evenly on light and dark
    // soil.
    if (speck > 0.92f) return Rgb(0.35f, 0.23f, 0.14f);
    if (speck < 0.05f) return Rgb(0.60f, 0.44f, 0.29f);
    return base.Scaled(0.84f + 0.32f * n);
}

Rgba GrassAt(int x, int y, std::uint32_t seed) {
    const Rgba base = Rgb(0.36f, 0.62f, 0.23f);
    const float n = TileFbm(x, y, 8, 3, seed);
    // The offset seed keeps the blade highlights independent of the soft patches drawn from n.
    const float blade = Rand(x, y, seed + 7);
    Rgba c = base.Scaled(0.82f + 0.3f * n);
    if (blade > 0.9f) c = c.Scaled(1.18f);
    if (blade < 0.07f) c = c.Scaled(0.78f);
    return c;
}

Rgba StoneAt(int x, int y) {
    const float n = TileFbm(x, y, 8, 4, 31);
    const float grain = Rand(x, y, 32);
    // Subtracting 0.5 centres the grain, so it shifts the grey by at most 0.025 either way without
    // changing the average brightness.
    float v = 0.44f + 0.18f * n + (grain - 0.5f) * 0.05f;
    return Rgb(v, v, v * 1.03f);
}

Rgba CobbleAt(int x, int y, std::uint32_t seed) {
    // The layout is fixed and built once; seed changes just the shades and surface noise.
    // Cobblestone and mossy stone therefore show the same stones in the same places.
    static const Cells cells(9, 41);
    int index = 0;
    float gap = 0;
    cells.Nearest(x, y, index, gap);
    if (gap < 1.1f) return Rgb(0.27f, 0.27f, 0.29f);
    // Keyed by the stone's index rather than the pixel, so one stone has one base shade
    // throughout.
    const float shade = 0.48f + 0.17f * Rand(index, 5, seed);
    const float n = TileFbm(x, y, 4, 2, seed + 3);
    float v = shade * (0.9f + 0.2f * n);
    if (gap < 2.0f) v *= 0.86f;  // the stone's rim sinks toward the mortar
    return Rgb(v, v, v * 1.02f);
}

Rgba SandAt(int x, int y, std::uint32_t seed) {
    const Rgba base = Rgb(0.87f, 0.80f, 0.57f);
    const float n = TileFbm(x, y, 8, 2, seed);
    const float grain = Rand(x, y, seed + 1);
    Rgba c = base.Scaled(0.92f + 0.12f * n);
    if (grain > 0.93f) c = c.Scaled(0.86f);
    return c;
}

Rgba PlankAt(int x, int y, std::uint32_t seed, Rgba base) {
    const int board = y / 4;
    // Each board is three pixels of wood and one dark joint row.
    if (y % 4 == 3) return base.Scaled(0.62f);
    // Staggers the butt joints: boards 0 to 3 get their seam at x = 3, 10, 1 and 8.
    const int seam = (board * 7 + 3) % N;
    if (x == seam) return base.Scaled(0.68f);
    const float boardShade = 0.9f + 0.16f * Rand(board, 0, seed);
    const float grain =
        0.5f + 0.5f * std::sin(float(x) * 0.9f + float(board) * 2.1f + 3.0f * TileFbm(x, y, 8, 2, seed + 9));
    return base.Scaled(boardShade * (0.9f + 0.12f * grain));
}

Image PaintLogSide() {
    return Paint([](int x, int y) {
        const Rgba bark = Rgb(0.40f, 0.29f, 0.17f);
        const float column = Rand(x, 0, 51);
        const float n = TileFbm(x, y, 4, 2, 52);
        Rgba c = bark.Scaled(0.85f + 0.25f * n);
        // The first test picks whole columns to crack. Dividing y by 3 makes three pixels in a
        // column share one draw, so the cracks come out as short vertical strokes instead of dots.
        if (column > 0.72f && Rand(x, y / 3, 53) > 0.25f) c = Rgb(0.27f, 0.19f, 0.11f);
        return c;
    });
}

Image PaintLogTop() {
    return Paint([](int x, int y) {
        const float dx = float(x) - 7.5f, dy = float(y) - 7.5f;
        const float d = std::sqrt(dx * dx + dy * dy);
        // The largest offset is 7.5 at the outermost pixels and 6.5 one step in, so the rim is
        // exactly one pixel wide and square.
        if (std::max(std::fabs(dx), std::fabs(dy)) > 6.6f) return Rgb(0.38f, 0.27f, 0.16f);  // bark rim
        // Each ring spans 1 / 0.55, about 1.8 pixels, and the noise makes the circles wobble.
        const float ring = std::fmod(d * 0.55f + 0.25f * TileFbm(x, y, 4, 2, 61), 1.0f);
        const Rgba wood = Rgb(0.74f, 0.58f, 0.35f);
        return ring < 0.22f ? wood.Scaled(0.78f) : wood.Scaled(0.96f + 0.06f * ring);
    });
}

Image PaintBricks() {
    return Paint([](int x, int y) {
        const Rgba mortar = Rgb(0.73f, 0.71f, 0.66f);
        const int row = y / 4;
        if (y % 4 == 3) return mortar;
        // Odd rows slide by half a brick. Upright joints fall at x = 7 and 15 in even rows, and at
        // x = 3 and 11 in odd ones.
        const int shifted = x + (row % 2) * 4;
        if (shifted % 8 == 7) return mortar;
        // Shifted rows can hold three brick numbers, so a stride of 3 keeps them apart: row 1 uses
        // 3 to 5 and row 2 starts at 6.
        const int brick = shifted / 8 + row * 3;
        const Rgba red = Rgb(0.64f, 0.27f, 0.20f);
        const float n = TileFbm(x, y, 4, 2, 71);
        Rgba c = red.Scaled(0.86f + 0.18f * Rand(brick, row, 72) + 0.1f * (n - 0.5f));
        if (y % 4 == 0) c = c.Scaled(1.08f);  // a lit top edge gives the bricks depth
        return c;
    });
}

Image PaintSnow() {
    return Paint([](int x, int y) {
        const float n = TileFbm(x, y, 8, 3, 81);
        const float v = 0.9f + 0.1f * n;
        // Only blue is scaled up and can pass 1: v = 0.98 gives 1.019, which is cut to 1.
        return Rgb(v * 0.97f, v * 0.99f, std::min(1.0f, v * 1.04f));
    });
}

Image PaintIce() {
    return Paint([](int x, int y) {
        const float n = TileFbm(x, y, 8, 2, 91);
        Rgba c{0.60f + 0.1f * n, 0.80f + 0.06f * n, 0.96f, 0.78f};
        if ((x + y * 2) % 11 == 0 && Rand(x, y, 92) > 0.3f) c = {0.92f, 0.97f, 1.0f, 0.88f};  // frost streaks
        // Lightening just the left and top edges gives one bright line, not two, where copies of
        // the tile meet.
        if (x == 0 || y == 0) c = Mix(c, {0.85f, 0.94f, 1.0f, 0.9f}, 0.6f);
        return c;
    });
}

Image PaintGlass() {
    return Paint([](int x, int y) {
        if (x == 0 || y == 0 || x == N - 1 || y == N - 1) return Rgba{0.76f, 0.86f, 0.90f, 1};
        // Two short glints across the pane.
        const int d = x + y;
        // Since column 0 is already frame, this covers x = 1 to 5 on two neighbouring diagonals;
        // the second glint is a single diagonal of four pixels.
        if ((d == 6 || d == 7) && x < 6) return Rgba{1, 1, 1, 0.7f};
        if (d == 19 && x > 9 && x < 14) return Rgba{1, 1, 1, 0.55f};
        return Rgba{0.80f, 0.92f, 0.97f, 0.16f};
    });
}

Image PaintLeaves() {
    return Paint([](int x, int y) {
        const float n = TileFbm(x, y, 4, 3, 101);
        const float r = Rand(x, y, 102);
        // The hole keeps a dark leaf colour under zero alpha, so any blending with neighbouring
        // pixels tends to green rather than black.
        if (n < 0.36f || r < 0.08f) return Rgba{0.12f, 0.30f, 0.10f, 0};  // a hole shows what lies behind
        const Rgba leaf = Rgb(0.20f, 0.47f, 0.16f);
        Rgba c = leaf.Scaled(0.72f + 0.5f * n);
        if (r > 0.9f) c = c.Scaled(1.2f);
        return c;
    });
}

Image PaintClay() {
    return Paint([](int x, int y) {
        const float n = TileFbm(x, y, 8, 3, 111);
        Rgba c = Rgb(0.69f, 0.42f, 0.30f).Scaled(0.92f + 0.12f * n);
        if (Rand(x, y, 112) > 0.95f) c = c.Scaled(0.9f);
        return c;
    });
}

Image PaintMossyStone() {
    return Paint([](int x, int y) {
        Rgba c = CobbleAt(x, y, 121);
        const float moss = TileFbm(x, y, 8, 3, 122);
        // Moss settles in the mortar first, then creeps over the stones.
        const bool mortar = c.r < 0.3f;
        const float threshold = mortar ? 0.3f : 0.47f;
        if (moss > threshold) {
            const Rgba green = Rgb(0.31f, 0.52f, 0.19f).Scaled(0.75f + 0.45f * Rand(x, y, 123));
            // Fades in over 0.125 of noise above the threshold. On a stone, moss at 0.52 is 0.05
            // over, so the mix is 0.4 green.
            c = Mix(c, green, std::min(1.0f, (moss - threshold) * 8.0f));
        }
        return c;
    });
}

Image PaintMetal() {
    return Paint([](int x, int y) {
        const float brushed = 0.96f + 0.06f * Rand(0, y, 131) + 0.02f * Rand(x, y, 132);
        Rgba c = Rgb(0.69f, 0.71f, 0.75f).Scaled(brushed);
        if (x == 0 || y == 0) c = Rgb(0.86f, 0.88f, 0.91f);
        // Comes after the light edges, so the two corners they share end up dark.
        if (x == N - 1 || y == N - 1) c = Rgb(0.45f, 0.47f, 0.51f);
        for (int rx : {2, 13})
            for (int ry : {2, 13}) {
                // Each rivet is a 2 x 2 block lit from the upper left: bright pixel, two middling
                // ones, then the dark one diagonally opposite.
                if (x == rx && y == ry) c = Rgb(0.92f, 0.93f, 0.95f);
                if (x == rx + 1 && y == ry + 1) c = Rgb(0.38f, 0.40f, 0.44f);
                if ((x == rx + 1 && y == ry) || (x == rx && y == ry + 1)) c = Rgb(0.6f, 0.62f, 0.66f);
            }
        return c;
    });
}

Image PaintCrate() {
    return Paint([](int x, int y) {
        const Rgba wood = Rgb(0.74f, 0.56f, 0.33f);
        const Rgba frame = Rgb(0.46f, 0.32f, 0.18f);
        if (x < 2 || y < 2 || x > N - 3 || y > N - 3) {
            Rgba c = frame.Scaled(0.92f + 0.16f * Rand(x, y, 141));
            if ((x == 1 || x == N - 2) && (y == 1 || y == N - 2)) c = Rgb(0.3f, 0.3f, 0.32f);  // nails
            return c;
        }
        // Holds where x + y is 14 to 16, a band three pixels wide from bottom left to top right.
        if (std::abs((N - 1 - y) - x) <= 1) return frame.Scaled(1.05f);  // the diagonal brace
        return PlankAt(x, y, 142, wood);
    });
}

Image PaintMarble() {
    return Paint([](int x, int y) {
        const float n = TileFbm(x, y, 8, 3, 151);
        const float vein = std::fabs(std::sin((float(x) * 0.45f + float(y) * 0.25f + n * 5.0f) * 1.4f));
        Rgba c = Rgb(0.93f, 0.92f, 0.89f).Scaled(0.96f + 0.05f * Rand(x, y, 152));
        // Full vein colour where the sine crosses zero, fading out to the limit: a value of 0.04
        // mixes in 0.75 of the grey.
        if (vein < 0.16f) c = Mix(c, Rgb(0.58f, 0.58f, 0.62f), 1.0f - vein / 0.16f);
        return c;
    });
}

Image PaintLava() {
    return Paint([](int x, int y) {
        const float n = TileFbm(x, y, 8, 4, 161);
        // 0.3927 is pi / 8, so 16 pixels make one full turn and the diagonal wave meets itself at
        // the tile's edges.
        const float swirl = 0.5f + 0.5f * std::sin(float(x + y) * 0.3927f + n * 9.0f);
        const float t = std::clamp(0.55f * n + 0.45f * swirl, 0.0f, 1.0f);
        const Rgba dark = Rgb(0.55f, 0.08f, 0.02f), hot = Rgb(0.96f, 0.42f, 0.04f),
                   white = Rgb(1.0f, 0.88f, 0.34f);
        // Both halves give hot at t = 0.5, so the ramp has no visible step there.
        return t < 0.5f ? Mix(dark, hot, t / 0.5f) : Mix(hot, white, (t - 0.5f) / 0.5f);
    });
}

Image PaintSpikesSide() {
    return Paint([](int x, int y) {
        if (y >= N - 3) return Rgb(0.33f, 0.34f, 0.38f).Scaled(y == N - 3 ? 1.25f : 1.0f);  // base plate
        // Two spikes per tile, tips near the top edge.
        const float cx = (x < 8) ? 3.5f : 11.5f;
        // Half the spike's width at this row. At y = 3 it is 0.67, which covers two pixels; at y =
        // 12 it is 3.67, which covers all eight. Rows 1 and 2 are too narrow to reach a pixel
        // centre, so the red tip shows on row 3.
        const float half = float(y - 1) / float(N - 4) * 4.0f;
        const float dx = float(x) - cx;
        if (y >= 1 && std::fabs(dx) <= half) {
            const Rgba steel = Rgb(0.80f, 0.82f, 0.86f);
            if (y <= 3) return Rgb(0.80f, 0.16f, 0.12f);  // the tips are painted red as a warning
            return dx < 0 ? steel.Scaled(1.08f) : steel.Scaled(0.72f);
        }
        return Rgba{0.16f, 0.16f, 0.19f, 1};
    });
}

Image PaintSpikesTop() {
    return Paint([](int x, int y) {
        // Four pyramids seen from above: each face shaded by where it looks.
        const float lx = float(x % 8) - 3.5f, ly = float(y % 8) - 3.5f;
        if (std::fabs(lx) < 1.0f && std::fabs(ly) < 1.0f) return Rgb(0.85f, 0.18f, 0.13f);
        const Rgba steel = Rgb(0.78f, 0.80f, 0.84f);
        // Picks the face by the larger offset, with the diagonals going to the upper and lower
        // faces. Upper is brightest, then left, right and lower, as if lit from the top left.
        if (std::fabs(ly) >= std::fabs(lx)) return ly < 0 ? steel.Scaled(1.1f) : steel.Scaled(0.62f);
        return lx < 0 ? steel.Scaled(0.9f) : steel.Scaled(0.76f);
    });
}

Image PaintCactusSide() {
    return Paint([](int x, int y) {
        const Rgba green = Rgb(0.30f, 0.56f, 0.22f);
        Rgba c = green.Scaled(0.9f + 0.15f * TileFbm(x, y, 8, 2, 171));
        // Ribs restart from plain green and drop the noise, while the ridge two pixels on just
        // brightens it. The period of 4 divides 16, so ribs continue across tiles.
        if (x % 4 == 0) c = green.Scaled(0.7f);  // ribs
        if (x % 4 == 2) c = c.Scaled(1.12f);
        if (x % 4 == 1 && Rand(x, y, 172) > 0.82f) c = Rgb(0.95f, 0.9f, 0.62f);  // spines
        return c;
    });
}

Image PaintCactusTop() {
    return Paint([](int x, int y) {
        const Rgba green = Rgb(0.36f, 0.62f, 0.26f);
        // Distance to the nearest edge, 0 at the border and 7 in the middle, so equal values form
        // square rings.
        const int ring = std::min(std::min(x, y), std::min(N - 1 - x, N - 1 - y));
        Rgba c = green.Scaled(0.92f + 0.12f * TileFbm(x, y, 8, 2, 181));
        if (ring == 0) c = green.Scaled(0.65f);
        if (ring == 3) c = green.Scaled(0.8f);
        if ((x == 7 || x == 8) && (y == 7 || y == 8)) c = Rgb(0.95f, 0.9f, 0.62f);
        return c;
    });
}

Image PaintFinish() {
    return Paint([](int x, int y) {
        if (x == 0 || y == 0 || x == N - 1 || y == N - 1) return Rgb(0.96f, 0.78f, 0.20f);  // gold frame
        // The frame leaves 14 pixels, or seven checks a side; the odd number makes all four corner
        // checks light.
        const bool light = ((x - 1) / 2 + (y - 1) / 2) % 2 == 0;
        return light ? Rgb(0.97f, 0.97f, 0.95f) : Rgb(0.10f, 0.10f, 0.12f);
    });
}

Image PaintGravel() {
    // Static storage lets the lambda use the table without capturing it. Sixteen points mean
    // 4-pixel boxes, hence small pebbles.
    static const Cells cells(16, 191);
    return Paint([](int x, int y) {
        int index = 0;
        float gap = 0;
        cells.Nearest(x, y, index, gap);
        if (gap < 0.7f) return Rgb(0.30f, 0.28f, 0.27f);
        const float kind = Rand(index, 3, 192);
        Rgba pebble = kind < 0.5f ? Rgb(0.55f, 0.53f, 0.52f)
                                  : (kind < 0.8f ? Rgb(0.50f, 0.44f, 0.38f) : Rgb(0.66f, 0.64f, 0.62f));
        return pebble.Scaled(0.9f + 0.15f * Rand(x, y, 193));
    });
}

Image PaintBasaltSide() {
    return Paint([](int x, int y) {
        const Rgba base = Rgb(0.26f, 0.26f, 0.29f);
        Rgba c = base.Scaled(0.9f + 0.2f * TileFbm(x, y, 4, 2, 201));
        // Dark grooves at x = 0, 5, 10 and 15, with a lit pixel just right of the first three.
        if (x % 5 == 0) c = base.Scaled(0.7f);  // columns
        if (x % 5 == 1) c = c.Scaled(1.18f);
        return c;
    });
}

Image PaintBasaltTop() {
    // Just four points, so each column top is about half a tile across.
    static const Cells cells(4, 211);
    return Paint([](int x, int y) {
        int index = 0;
        float gap = 0;
        cells.Nearest(x, y, index, gap);
        if (gap < 1.0f) return Rgb(0.17f, 0.17f, 0.19f);
        return Rgb(0.29f, 0.29f, 0.32f).Scaled(0.88f + 0.2f * Rand(index, 0, 212) + 0.06f * Rand(x, y, 213));
    });
}

}  // namespace

Image PaintTile(Tile tile) {
    // There is no default, so a compiler that checks enum switches can point out a new Tile
    // without a case.
    switch (tile) {
        case Tile::GrassTop:
            return Paint([](int x, int y) { return GrassAt(x, y, 1); });
        case Tile::GrassSide:
            return Paint([](int x, int y) {
                // The turf hangs 3 to 5 pixels down the side, ragged per column.
                const int depth = 3 + (Rand(x, 0, 2) > 0.5f ? 1 : 0) + (Rand(x, 1, 2) > 0.8f ? 1 : 0);
                if (y < depth) return GrassAt(x, y, 3);
                // One darker row of soil reads as the turf's shadow. Below it the pixels match the
                // Dirt tile exactly, as DirtAt uses fixed seeds.
                if (y == depth) return DirtAt(x, y).Scaled(0.8f);
                return DirtAt(x, y);
            });
        case Tile::Dirt:
            return Paint(DirtAt);
        case Tile::Stone:
            return Paint(StoneAt);
        case Tile::Cobblestone:
            return Paint([](int x, int y) { return CobbleAt(x, y, 42); });
        case Tile::Sand:
            return Paint([](int x, int y) { return SandAt(x, y, 5); });
        case Tile::SandstoneTop:
            return Paint([](int x, int y) { return SandAt(x, y, 6).Scaled(0.97f); });
        case Tile::SandstoneSide:
            return Paint([](int x, int y) {
                Rgba c = SandAt(x, y, 7).Scaled(0.95f);
                if (y < 3) c = c.Scaled(1.06f);
                // Two unbroken lines at rows 3 and 9, and a broken one at 13 where the column's
                // draw decides.
                if (y == 3 || y == 9 || (y == 13 && Rand(x, 0, 8) > 0.3f))
                    c = c.Scaled(0.82f);  // bedding lines
                return c;
            });
        case Tile::Planks:
            return Paint([](int x, int y) { return PlankAt(x, y, 9, Rgb(0.68f, 0.50f, 0.29f)); });
        case Tile::LogSide:
            return PaintLogSide();
        case Tile::LogTop:
            return PaintLogTop();
        case Tile::Bricks:
            return PaintBricks();
        case Tile::Snow:
            return PaintSnow();
        case Tile::Ice:
            return PaintIce();
        case Tile::Glass:
            return PaintGlass();
        case Tile::Leaves:
            return PaintLeaves();
        case Tile::Clay:
            return PaintClay();
        case Tile::MossyStone:
            return PaintMossyStone();
        case Tile::MetalPlate:
            return PaintMetal();
        case Tile::Crate:
            return PaintCrate();
        case Tile::Marble:
            return PaintMarble();
        case Tile::Lava:
            return PaintLava();
        case Tile::SpikesSide:
            return PaintSpikesSide();
        case Tile::SpikesTop:
            return PaintSpikesTop();
        case Tile::CactusSide:
            return PaintCactusSide();
        case Tile::CactusTop:
            return PaintCactusTop();
        case Tile::Finish:
            return PaintFinish();
        case Tile::Gravel:
            return PaintGravel();
        case Tile::BasaltSide:
            return PaintBasaltSide();
        case Tile::BasaltTop:
            return PaintBasaltTop();
    }
    // Reached only by a value outside the enumerators; the caller still gets an image of the usual
    // size, with nothing painted on it.
    return Image(N, N);
}

}  // namespace assetgen
