#pragma once

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace assetgen {

// A colour with straight (not premultiplied) alpha, components 0..1.
struct Rgba {
    float r = 0, g = 0, b = 0, a = 1;

    Rgba Scaled(float k) const { return {r * k, g * k, b * k, a}; }
    Rgba WithAlpha(float alpha) const { return {r, g, b, alpha}; }
};

// Linear blend of two colours (alpha too).
inline Rgba Mix(const Rgba& x, const Rgba& y, float t) {
    return {x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t, x.a + (y.a - x.a) * t};
}

// An RGBA picture, row 0 at the top as in the PNG files.
class Image {
public:
    Image(int width, int height)
        : mWidth(width), mHeight(height), mPixels(std::size_t(width) * height, Rgba{0, 0, 0, 0}) {}

    int width() const { return mWidth; }
    int height() const { return mHeight; }
    // Pixel at (x, y); outside the picture gives transparent black.
    Rgba At(int x, int y) const {
        if (x < 0 || y < 0 || x >= mWidth || y >= mHeight) return {0, 0, 0, 0};
        return mPixels[std::size_t(y) * mWidth + x];
    }
    // Sets the pixel at (x, y); outside the picture is ignored.
    void Set(int x, int y, const Rgba& c) {
        if (x < 0 || y < 0 || x >= mWidth || y >= mHeight) return;
        mPixels[std::size_t(y) * mWidth + x] = c;
    }
    // Copies `tile` with its top-left corner at (x, y).
    void Blit(const Image& tile, int x, int y) {
        for (int ty = 0; ty < tile.height(); ++ty)
            for (int tx = 0; tx < tile.width(); ++tx) Set(x + tx, y + ty, tile.At(tx, ty));
    }

    // Writes an 8-bit RGBA PNG to path (through a temp file and a rename); false with a message on failure.
    bool WritePng(const std::filesystem::path& path, std::string& error) const;

private:
    int mWidth, mHeight;
    std::vector<Rgba> mPixels;
};

// Writes bytes to path through a temp file in the same folder and a rename, so a half file never stays.
bool WriteFileAtomically(const std::filesystem::path& path, const std::string& bytes, std::string& error);

}  // namespace assetgen
