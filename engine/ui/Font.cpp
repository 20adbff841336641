// Glyphs rasterised on demand into one shelf-packed atlas that doubles up to its largest size and then
// starts again. Easy to get wrong: FreeType rows run top down and the atlas bottom up, and any growth or
// restart must bump the generation, since texture coordinates (or the glyphs themselves) have moved.
#include "engine/ui/Font.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "engine/core/Log.h"
#include "engine/data/Resources.h"

namespace engine {

namespace {
// Grow doubles this, so the atlas passes through 1024, 2048 and 4096.
constexpr int StartAtlasSize = 1024;
constexpr int MaxAtlasSize = 4096;
constexpr const char* SystemFontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// One FreeType library for the process; faces are made on the main thread only.
FT_Library Library() {
    // The initialiser runs once, so a failed start is logged once and later calls just return
    // null.
    static FT_Library library = [] {
        FT_Library lib = nullptr;
        if (FT_Init_FreeType(&lib) != 0) {
            Log::Error("Font: FreeType could not start");
            return FT_Library(nullptr);
        }
        return lib;
    }();
    return library;
}

// Weak references, so the list keeps no font alive; ApplyAllAtlases drops the expired ones.
std::vector<std::weak_ptr<Font>>& LiveFonts() {
    static std::vector<std::weak_ptr<Font>> fonts;
    return fonts;
}

// Size in the upper 32 bits, code point in the lower 32, so pairs cannot collide: 'A' (65) at size
// 16 gives 16 * 2^32 + 65.
std::uint64_t GlyphKey(char32_t cp, int pixelSize) {
    return (std::uint64_t(pixelSize) << 32) | cp;
}
}  // namespace

struct Font::Face {
    FT_Face face = nullptr;
    ~Face() {
        if (face) FT_Done_Face(face);
    }
};

// Defined here because the unique_ptr needs the complete Face type to delete it.
Font::~Font() = default;

std::shared_ptr<Font> Font::FromBytes(std::vector<std::uint8_t> bytes, std::string name) {
    FT_Library lib = Library();
    if (!lib || bytes.empty()) {
        Log::Error("Font: no font data for " + name);
        return nullptr;
    }
    // The constructor is private, which rules out make_shared.
    std::shared_ptr<Font> font(new Font());
    font->mName = std::move(name);
    // FreeType reads from this buffer for as long as the face lives and makes no copy. The bytes
    // must therefore be in place before the face is opened and stay unchanged; mBytes is declared
    // before mFace so that the face is destroyed first.
    font->mBytes = std::move(bytes);
    font->mFace = std::make_unique<Face>();
    if (FT_New_Memory_Face(lib, font->mBytes.data(), FT_Long(font->mBytes.size()), 0, &font->mFace->face) !=
        0) {
        Log::Error("Font: FreeType cannot read " + font->mName);
        return nullptr;
    }
    // Empty pixels are white with zero alpha, so bilinear filtering at glyph edges blends only the
    // coverage and not the colour.
    font->mAtlas = std::make_shared<Texture2D>(StartAtlasSize, StartAtlasSize, Color32{255, 255, 255, 0});
    font->mAtlas->filterMode = FilterMode::Bilinear;
    font->mAtlas->wrapMode = TextureWrapMode::Clamp;
    font->mAtlas->Apply();
    LiveFonts().push_back(font);
    return font;
}

std::shared_ptr<Font> Font::FromFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        Log::Error("Font: cannot open " + path);
        return nullptr;
    }
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return FromBytes(std::move(bytes), path);
}

std::shared_ptr<Font> Font::Default() {
    // The static pointer keeps the font alive between calls, and `tried` limits the search, with
    // its error, to one attempt.
    static std::shared_ptr<Font> font;
    static bool tried = false;
    if (font || tried) return font;
    tried = true;
    std::error_code ec;
    std::vector<std::string> candidates;
    if (auto shipped = Resources::FullPath("Fonts/DejaVuSans.ttf")) candidates.push_back(shipped->string());
    candidates.push_back(SystemFontPath);
    for (const std::string& path : candidates) {
        // The error_code overload reports a bad path as false instead of throwing.
        if (!std::filesystem::is_regular_file(path, ec)) continue;
        font = FromFile(path);
        if (font) return font;
    }
    Log::Error(std::string("Font: DejaVu Sans not found (looked in the shipped Fonts folder and ") +
               SystemFontPath + "; install fonts-dejavu-core): UI text will not show");
    return nullptr;
}

void Font::ApplyAllAtlases() {
    auto& fonts = LiveFonts();
    std::erase_if(fonts, [](const std::weak_ptr<Font>& w) { return w.expired(); });
    for (auto& w : fonts)
        if (auto f = w.lock()) f->ApplyAtlas();
}

void Font::ApplyAtlas() {
    if (!mDirty) return;
    mAtlas->Apply();
    mDirty = false;
}

bool Font::SetSize(int pixelSize) {
    // The face holds one active size at a time, shared by glyphs, metrics and kerning, so each of
    // them calls this first. The cached value changes only on success.
    if (pixelSize == mCurrentSize) return true;
    if (FT_Set_Pixel_Sizes(mFace->face, 0, FT_UInt(pixelSize)) != 0) return false;
    mCurrentSize = pixelSize;
    return true;
}

bool Font::HasGlyph(char32_t cp) const {
    // Index 0 is FreeType's missing glyph.
    return FT_Get_Char_Index(mFace->face, FT_ULong(cp)) != 0;
}

FontMetrics Font::GetMetrics(int pixelSize) {
    pixelSize = std::max(1, pixelSize);
    auto it = mMetrics.find(pixelSize);
    if (it != mMetrics.end()) return it->second;
    FontMetrics m;
    if (SetSize(pixelSize)) {
        const FT_Size_Metrics& sm = mFace->face->size->metrics;
        // FreeType gives these in 1/64 pixel: 960 means 15 pixels.
        m.ascender = float(sm.ascender) / 64.0f;
        m.descender = float(sm.descender) / 64.0f;
        m.lineHeight = float(sm.height) / 64.0f;
    } else {
        // Used when the face refuses the size; 20 gives 16, -4 and 24. The result is cached like a
        // real one.
        m = {float(pixelSize) * 0.8f, -float(pixelSize) * 0.2f, float(pixelSize) * 1.2f};
    }
    mMetrics.emplace(pixelSize, m);
    return m;
}

float Font::GetKerning(char32_t left, char32_t right, int pixelSize) {
    // The size must be set first, because default kerning is scaled to the face's active size.
    if (!FT_HAS_KERNING(mFace->face) || !SetSize(std::max(1, pixelSize))) return 0;
    FT_Vector k{};
    FT_UInt a = FT_Get_Char_Index(mFace->face, FT_ULong(left)),
            b = FT_Get_Char_Index(mFace->face, FT_ULong(right));
    if (!a || !b || FT_Get_Kerning(mFace->face, a, b, FT_KERNING_DEFAULT, &k) != 0) return 0;
    return float(k.x) / 64.0f;
}

// Fills shelves left to right and bottom to top with a one-pixel gap, which keeps filtering from
// picking up a neighbour. A first glyph of 10 × 12 lands at (1, 1), the next at x = 12, and if
// that shelf gets no taller the following one starts at y = 14. False means there is no room left.
bool Font::Pack(int w, int h, int& x, int& y) {
    const int size = mAtlas->width();
    // One pixel of border on each side: 1022 is the largest side that fits an atlas of 1024.
    if (w + 2 > size || h + 2 > size) return false;
    if (mShelfX + w + 1 > size) {  // next shelf
        mShelfY += mShelfHeight + 1;
        mShelfX = 1;
        mShelfHeight = 0;
    }
    if (mShelfY + h + 1 > size) return false;
    x = mShelfX;
    y = mShelfY;
    mShelfX += w + 1;
    mShelfHeight = std::max(mShelfHeight, h);
    return true;
}

void Font::Grow() {
    const int old = mAtlas->width();
    if (old < MaxAtlasSize) {
        // Double the atlas and keep every glyph where it is; only the texture coordinates change.
        std::vector<Color32> pixels = mAtlas->GetPixels32();
        const int size = old * 2;
        mAtlas->Reinitialize(size, size);
        std::vector<Color32>& dst = mAtlas->MutablePixels32();
        std::fill(dst.begin(), dst.end(), Color32{255, 255, 255, 0});
        // Rows are copied one by one because the row length changes: going from 1024 to 2048, row
        // 3 moves from offset 3072 to 6144.
        for (int row = 0; row < old; ++row)
            std::copy_n(pixels.begin() + std::ptrdiff_t(row) * old, old,
                        dst.begin() + std::ptrdiff_t(row) * size);
        // The free space is now a tall strip on the right plus everything above: start a new shelf on top.
        mShelfY += mShelfHeight + 1;
        mShelfX = 1;
        mShelfHeight = 0;
    } else {
        // Full at the largest size: start again; texts rasterise what they need on their next rebuild.
        Log::Warning("Font: glyph atlas of " + mName + " is full, starting it again");
        mAtlas->Reinitialize(old, old);
        std::vector<Color32>& dst = mAtlas->MutablePixels32();
        std::fill(dst.begin(), dst.end(), Color32{255, 255, 255, 0});
        // Also ends the life of every reference GetGlyph has returned so far.
        mGlyphs.clear();
        mShelfX = mShelfY = 1;
        mShelfHeight = 0;
    }
    ++mGeneration;
    mDirty = true;
}

// The returned reference survives later insertions into the map, but not a restart of the atlas,
// which any call for a new glyph can cause. Do not hold one across calls.
const FontGlyph& Font::GetGlyph(char32_t cp, int pixelSize) {
    // Sizes outside the range share the entry of the nearest limit: 2000 gives the glyph of 1024.
    pixelSize = std::clamp(pixelSize, 1, 1024);
    const std::uint64_t key = GlyphKey(cp, pixelSize);
    auto it = mGlyphs.find(key);
    if (it != mGlyphs.end()) return it->second;

    // Built as a local and stored at the end, since Grow may clear the map on the way. If loading
    // fails, the empty glyph is stored too and is not tried again while it stays cached.
    FontGlyph g;
    FT_Face face = mFace->face;
    if (SetSize(pixelSize) && FT_Load_Char(face, FT_ULong(cp), FT_LOAD_RENDER | FT_LOAD_TARGET_LIGHT) == 0) {
        const FT_GlyphSlot slot = face->glyph;
        const FT_Bitmap& bm = slot->bitmap;
        g.width = int(bm.width);
        g.height = int(bm.rows);
        g.bearingX = float(slot->bitmap_left);
        g.bearingY = float(slot->bitmap_top);
        g.advance = float(slot->advance.x) / 64.0f;
        // Blanks such as the space have an advance but no bitmap, and take no atlas room.
        if (g.width > 0 && g.height > 0) {
            int x = 0, y = 0;
            if (!Pack(g.width, g.height, x, y)) {
                Grow();
                // Grow runs once per glyph. If that is not enough, the glyph keeps its advance but
                // draws nothing.
                if (!Pack(g.width, g.height, x, y)) {
                    Log::Error("Font: glyph too large for the atlas at size " + std::to_string(pixelSize));
                    g.width = g.height = 0;
                }
            }
            if (g.width > 0) {
                g.atlasX = x;
                g.atlasY = y;
                // Bitmap rows run top to bottom, atlas rows bottom to top.
                for (int r = 0; r < g.height; ++r) {
                    // Rows are pitch bytes apart, which can differ from the width. For a glyph 12
                    // high at y = 1, source row 0 goes to atlas row 12 and row 11 to row 1.
                    const unsigned char* src = bm.buffer + std::ptrdiff_t(r) * bm.pitch;
                    for (int c = 0; c < g.width; ++c)
                        mAtlas->SetPixel(x + c, y + g.height - 1 - r, Color32{255, 255, 255, src[c]});
                }
                mDirty = true;
            }
        }
    }
    return mGlyphs.emplace(key, g).first->second;
}

}  // namespace engine
