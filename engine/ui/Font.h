#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/Math.h"
#include "engine/render/Texture2D.h"

namespace engine {

// One rasterised glyph at one pixel size: where it sits in the atlas and how it is placed on a line.
struct FontGlyph {
    int atlasX = 0, atlasY = 0;  // bottom-left of its cell in the atlas, pixels
    int width = 0, height = 0;   // bitmap size in pixels (0 for blanks)
    float bearingX = 0;          // pen to the bitmap's left edge, pixels
    float bearingY = 0;          // baseline to the bitmap's top edge, pixels (+ up)
    float advance = 0;           // pen movement, pixels
};

// Line metrics at one pixel size, in pixels.
struct FontMetrics {
    float ascender = 0;   // baseline to the top of the tallest glyphs (+)
    float descender = 0;  // baseline to the bottom of the lowest glyphs (- below)
    float lineHeight = 0;
};

// A TrueType face rasterised on demand by FreeType into one glyph atlas texture (white with coverage in
// alpha, so vertex colours tint it). The atlas grows up to 4096 × 4096 and starts again when full; each
// time its content moves `generation()` changes, so cached text meshes are rebuilt. Main thread only.
class Font {
public:
    // The UI's font, DejaVu Sans: the shipped copy under Resources "Fonts/DejaVuSans.ttf", else the
    // system's fonts-dejavu-core file. Null (and an error logged once) when neither can be read.
    static std::shared_ptr<Font> Default();
    // A font from TrueType/OpenType bytes; null (and a log line) when FreeType cannot read them.
    static std::shared_ptr<Font> FromBytes(std::vector<std::uint8_t> bytes, std::string name);
    // A font from a file; null (and a log line) when it is missing or unreadable.
    static std::shared_ptr<Font> FromFile(const std::string& path);
    // Applies the pixel changes of every live font's atlas (the UI calls it once a frame after drawing).
    static void ApplyAllAtlases();

    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    // The name it was loaded under (the file path for FromFile).
    const std::string& name() const { return mName; }
    // The glyph of `codePoint` at `pixelSize` (rasterised on first use); a code point the face lacks gives
    // its missing-glyph box.
    const FontGlyph& GetGlyph(char32_t codePoint, int pixelSize);
    // True when the face has a glyph for `codePoint`.
    bool HasGlyph(char32_t codePoint) const;
    // Line metrics at `pixelSize`.
    FontMetrics GetMetrics(int pixelSize);
    // Horizontal kerning between two code points at `pixelSize`, pixels (0 when the face has none).
    float GetKerning(char32_t left, char32_t right, int pixelSize);
    // The atlas texture (shared by every size).
    const std::shared_ptr<Texture2D>& atlas() const { return mAtlas; }
    // Changes whenever glyph positions in the atlas move (growth or a fresh start).
    std::uint64_t generation() const { return mGeneration; }
    // Uploads pending atlas pixels (Texture2D::Apply) when glyphs were added since the last call.
    void ApplyAtlas();

private:
    struct Face;
    Font() = default;
    bool SetSize(int pixelSize);
    bool Pack(int w, int h, int& x, int& y);
    void Grow();

    std::string mName;
    std::vector<std::uint8_t> mBytes;
    std::unique_ptr<Face> mFace;
    int mCurrentSize = 0;
    std::unordered_map<std::uint64_t, FontGlyph> mGlyphs;
    std::unordered_map<int, FontMetrics> mMetrics;
    std::shared_ptr<Texture2D> mAtlas;
    int mShelfX = 1, mShelfY = 1, mShelfHeight = 0;
    std::uint64_t mGeneration = 1;
    bool mDirty = false;
};

}  // namespace engine
