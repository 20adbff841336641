// RGBA8 pictures in main memory, bottom row first, with their version stamps and scaling. Easy to get
// wrong: versions come from one counter for every texture, so assigning one texture over another never
// leaves a version the device already uploaded, and edits only show after Apply.
#include "engine/render/Texture2D.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <string>

#include "engine/core/Log.h"

namespace engine {

namespace {

// Zero passes, since a 0 x 0 texture is legal; ScaleTexture refuses it on its own. The upper limit
// keeps pixel counts at 16384 x 16384 = 268435456 or less, which fits the int that Index returns.
bool ValidSize(int width, int height, const char* what) {
    if (width < 0 || height < 0 || width > Texture2D::MaxSize || height > Texture2D::MaxSize) {
        Log::Error(std::string(what) + ": bad texture size " + std::to_string(width) + " x " +
                   std::to_string(height));
        return false;
    }
    return true;
}

// Needs size > 0: the remainder would divide by zero and clamp would get its bounds reversed. The
// remainder keeps the sign of v, hence the second step: with size 4, v = -1 gives r = -1 and then
// 3, the last pixel.
int WrapCoord(int v, int size, TextureWrapMode mode) {
    if (mode == TextureWrapMode::Clamp) return std::clamp(v, 0, size - 1);
    int r = v % size;
    return r < 0 ? r + size : r;
}

std::uint8_t ToByte(float v) {
    // NaN fails both comparisons inside clamp's ordering; treat it as 0 rather than trusting the cast.
    if (!(v > 0.0f)) return 0;
    // Also catches infinity before lround. Below it the product rounds to nearest, halves up: 0.5
    // gives 127.5 and so 128.
    if (v >= 1.0f) return 255;
    return static_cast<std::uint8_t>(std::lround(v * 255.0f));
}

// One counter for all textures: `*tex = other` must never leave a version the device already saw.
std::atomic<std::uint64_t> gVersionStamp{0};

}  // namespace

void Texture2D::Apply() {
    // fetch_add returns the old value, so stamps start at 1 and 0 is left to default-constructed
    // textures. Relaxed order is enough for unique numbers, but it does not publish the pixels to
    // another thread.
    mVersion = gVersionStamp.fetch_add(1, std::memory_order_relaxed) + 1;
}

Color32 ToColor32(Color c) {
    return {ToByte(c.r), ToByte(c.g), ToByte(c.b), ToByte(c.a)};
}

Color ToColor(Color32 c) {
    return {c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f};
}

Texture2D::Texture2D(int width, int height, Color32 fill) {
    if (!ValidSize(width, height, "Texture2D")) width = height = 0;
    mWidth = width;
    mHeight = height;
    mPixels.assign(std::size_t(width) * std::size_t(height), fill);
    Apply();
}

int Texture2D::Index(int x, int y) const {
    return WrapCoord(y, mHeight, wrapMode) * mWidth + WrapCoord(x, mWidth, wrapMode);
}

Color Texture2D::GetPixel(int x, int y) const {
    return ToColor(GetPixel32(x, y));
}

Color32 Texture2D::GetPixel32(int x, int y) const {
    // Has to come before Index, which cannot wrap into a texture with no pixels.
    if (mPixels.empty()) return {0, 0, 0, 0};
    return mPixels[std::size_t(Index(x, y))];
}

void Texture2D::SetPixel(int x, int y, Color color) {
    SetPixel(x, y, ToColor32(color));
}

void Texture2D::SetPixel(int x, int y, Color32 color) {
    // Writes do not wrap as reads do: with Repeat, x = -1 reads the last column but writes
    // nothing.
    if (x < 0 || y < 0 || x >= mWidth || y >= mHeight) return;
    mPixels[std::size_t(y) * std::size_t(mWidth) + std::size_t(x)] = color;
}

std::vector<Color> Texture2D::GetPixels() const {
    std::vector<Color> out;
    out.reserve(mPixels.size());
    for (Color32 p : mPixels) out.push_back(ToColor(p));
    return out;
}

bool Texture2D::SetPixels(std::span<const Color> pixels) {
    // Checked before the first write, so a wrong count leaves the pixels as they were. Success
    // does not change the version; the caller still has to call Apply.
    if (pixels.size() != mPixels.size()) {
        Log::Error("Texture2D::SetPixels: " + std::to_string(pixels.size()) + " colours for a " +
                   std::to_string(mWidth) + " x " + std::to_string(mHeight) + " texture");
        return false;
    }
    for (std::size_t i = 0; i < pixels.size(); ++i) mPixels[i] = ToColor32(pixels[i]);
    return true;
}

bool Texture2D::SetPixels32(std::span<const Color32> pixels) {
    if (pixels.size() != mPixels.size()) {
        Log::Error("Texture2D::SetPixels32: " + std::to_string(pixels.size()) + " colours for a " +
                   std::to_string(mWidth) + " x " + std::to_string(mHeight) + " texture");
        return false;
    }
    std::copy(pixels.begin(), pixels.end(), mPixels.begin());
    return true;
}

bool Texture2D::Reinitialize(int width, int height) {
    // Tested before a member changes, so a refusal keeps the old size, pixels and version.
    if (!ValidSize(width, height, "Texture2D::Reinitialize")) return false;
    mWidth = width;
    mHeight = height;
    mPixels.assign(std::size_t(width) * std::size_t(height), Color32{0, 0, 0, 0});
    Apply();
    return true;
}

// Does not call Apply, so workers sharing dst leave its version alone and the caller applies once
// after the last row. The range is cut to the rows of dst, and an empty range does nothing.
void ScaleTextureRows(const Texture2D& src, Texture2D& dst, int rowBegin, int rowEnd, bool bilinear) {
    const int sw = src.width(), sh = src.height(), dw = dst.width(), dh = dst.height();
    if (sw == 0 || sh == 0 || dw == 0 || dh == 0) return;
    rowBegin = std::max(rowBegin, 0);
    rowEnd = std::min(rowEnd, dh);
    const auto& in = src.GetPixels32();
    auto& out = dst.MutablePixels32();
    if (!bilinear) {
        const float ratioX = float(sw) / float(dw), ratioY = float(sh) / float(dh);
        for (int y = rowBegin; y < rowEnd; ++y) {
            const int sy = std::min(int(ratioY * float(y)), sh - 1);
            for (int x = 0; x < dw; ++x) {
                const int sx = std::min(int(ratioX * float(x)), sw - 1);
                out[std::size_t(y) * dw + x] = in[std::size_t(sy) * sw + sx];
            }
        }
        return;
    }
    // (size - 1) / result size keeps the samples off the last row and column, so the +1 neighbour is real
    // for sources of 2 pixels or more; one-pixel sources clamp instead of reading past the end.
    const float ratioX = 1.0f / (float(dw) / float(sw - 1)), ratioY = 1.0f / (float(dh) / float(sh - 1));
    // Byte differences are promoted to int, so b below a gives a negative step. Results stay float
    // so that rounding happens once, after both directions.
    auto lerp = [](Color32 a, Color32 b, float t) {
        return std::array<float, 4>{a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t,
                                    a.a + (b.a - a.a) * t};
    };
    for (int y = rowBegin; y < rowEnd; ++y) {
        const float fy = float(y) * ratioY;
        const int y0 = std::min(int(std::floor(fy)), sh - 1), y1 = std::min(y0 + 1, sh - 1);
        const float ty = fy - float(y0);
        for (int x = 0; x < dw; ++x) {
            // From 4 pixels to 2 ratioX is 3 / 2 = 1.5, so x = 1 lands at 1.5: x0 = 1, x1 = 2, tx
            // = 0.5. A source one pixel wide divides by zero to infinity, whose inverse makes
            // ratioX 0, and each sample reads column 0.
            const float fx = float(x) * ratioX;
            const int x0 = std::min(int(std::floor(fx)), sw - 1), x1 = std::min(x0 + 1, sw - 1);
            const float tx = fx - float(x0);
            auto lo = lerp(in[std::size_t(y0) * sw + x0], in[std::size_t(y0) * sw + x1], tx);
            auto hi = lerp(in[std::size_t(y1) * sw + x0], in[std::size_t(y1) * sw + x1], tx);
            Color32 c;
            std::uint8_t* ch[4] = {&c.r, &c.g, &c.b, &c.a};
            for (int i = 0; i < 4; ++i) {
                float v = lo[i] + (hi[i] - lo[i]) * ty;
                *ch[i] = std::uint8_t(std::clamp(std::lround(v), 0L, 255L));
            }
            out[std::size_t(y) * dw + x] = c;
        }
    }
}

Texture2D ScaleTexture(const Texture2D& src, int width, int height, bool bilinear) {
    if (src.width() == 0 || src.height() == 0) {
        Log::Error("ScaleTexture: the source texture is empty");
        return {};
    }
    // The zero and negative test comes first and skips ValidSize, so a bad size is logged once, by
    // whichever check caught it.
    if (width <= 0 || height <= 0 || !ValidSize(width, height, "ScaleTexture")) {
        if (width <= 0 || height <= 0)
            Log::Error("ScaleTexture: bad size " + std::to_string(width) + " x " + std::to_string(height));
        return {};
    }
    Texture2D dst(width, height);
    dst.filterMode = src.filterMode;
    dst.wrapMode = src.wrapMode;
    ScaleTextureRows(src, dst, 0, height, bilinear);
    // The constructor already stamped dst while it was blank; this new stamp covers the scaled
    // pixels.
    dst.Apply();
    return dst;
}

}  // namespace engine
