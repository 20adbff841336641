#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "engine/core/Math.h"

namespace engine {

enum class FilterMode { Point, Bilinear };
enum class TextureWrapMode { Repeat, Clamp };

// An RGBA8 picture in main memory. Rows run bottom to top: GetPixel(0, 0) is the bottom-left pixel, the
// same order GL uses for texture uploads and glReadPixels, so only the file codecs flip rows.
// Pixel edits stay on the CPU until Apply(), which bumps the version the render device watches.
class Texture2D {
public:
    // Largest side accepted from a file or a resize; bigger pictures are refused with a log line.
    static constexpr int MaxSize = 16384;

    // An empty 0 x 0 texture.
    Texture2D() = default;
    // A width x height texture filled with `fill` (transparent black by default).
    Texture2D(int width, int height, Color32 fill = {0, 0, 0, 0});

    // Width in pixels.
    int width() const { return mWidth; }
    // Height in pixels.
    int height() const { return mHeight; }
    // Changed by Apply, LoadImage and Reinitialize; the device re-uploads when it changes. Values are
    // unique across all textures, so assigning another texture over this one also reads as a change.
    std::uint64_t version() const { return mVersion; }

    // Pixel at (x, y) as floats; coordinates outside wrap or clamp by wrapMode. An empty texture gives clear.
    Color GetPixel(int x, int y) const;
    // Pixel at (x, y) as bytes; coordinates outside wrap or clamp by wrapMode.
    Color32 GetPixel32(int x, int y) const;
    // Sets the pixel at (x, y); coordinates outside the texture are ignored. Floats are clamped to 0..1.
    void SetPixel(int x, int y, Color color);
    // Sets the pixel at (x, y) from bytes; coordinates outside the texture are ignored.
    void SetPixel(int x, int y, Color32 color);
    // All pixels as floats, row by row, bottom row first.
    std::vector<Color> GetPixels() const;
    // All pixels as bytes, row by row, bottom row first.
    const std::vector<Color32>& GetPixels32() const { return mPixels; }
    // Mutable pixel bytes for bulk writers (scalers, decoders); call Apply afterwards.
    std::vector<Color32>& MutablePixels32() { return mPixels; }
    // Replaces all pixels from floats; false (and a log line) when the count is not width x height.
    bool SetPixels(std::span<const Color> pixels);
    // Replaces all pixels from bytes; false (and a log line) when the count is not width x height.
    bool SetPixels32(std::span<const Color32> pixels);

    // Changes the size; the content becomes transparent black. False (and a log line) for a bad size.
    bool Reinitialize(int width, int height);
    // Same as Reinitialize.
    bool Resize(int width, int height) { return Reinitialize(width, height); }
    // Marks the pixels as changed so the device uploads them again.
    void Apply();

    // Decodes a PNG or JPEG file (told apart by their first bytes) into this texture, taking the picture's
    // size, and applies it. A broken or unknown file gives false and a log line; the texture is unchanged.
    bool LoadImage(std::span<const std::uint8_t> bytes);
    // The texture as a JPEG file (quality 1..100, alpha dropped); empty (and a log line) on failure.
    std::vector<std::uint8_t> EncodeToJPG(int quality = 75) const;
    // The texture as an 8-bit RGBA PNG file; empty (and a log line) on failure.
    std::vector<std::uint8_t> EncodeToPNG() const;

    // Sampling used when drawn: Point for the block atlas, Bilinear for pictures. Read by the device each
    // draw.
    FilterMode filterMode = FilterMode::Bilinear;
    // What happens outside 0..1 texture coordinates. Read by the device each draw.
    TextureWrapMode wrapMode = TextureWrapMode::Repeat;

private:
    int Index(int x, int y) const;

    int mWidth = 0;
    int mHeight = 0;
    std::uint64_t mVersion = 0;
    std::vector<Color32> mPixels;
};

// Byte colour from a float colour: each channel clamped to 0..1 and rounded to the nearest of 0..255.
Color32 ToColor32(Color c);
// Float colour from a byte colour: each channel divided by 255.
Color ToColor(Color32 c);

// Returns `src` resized to width x height. Point picks source pixel trunc(x * srcW / width); bilinear
// samples at x * (srcW - 1) / width between neighbours (neighbours past the edge clamp to it).
// An empty source or a bad size gives an empty texture and a log line. Filter and wrap modes are copied.
Texture2D ScaleTexture(const Texture2D& src, int width, int height, bool bilinear);
// Fills rows [rowBegin, rowEnd) of `dst` from `src` with the sampling of ScaleTexture; `dst` already has
// the result size. Workers may fill disjoint row ranges of one `dst` at the same time.
void ScaleTextureRows(const Texture2D& src, Texture2D& dst, int rowBegin, int rowEnd, bool bilinear);

}  // namespace engine
