#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/ui/Font.h"
#include "engine/ui/Graphic.h"

namespace engine {

// Where text sits in its rect.
enum class TextAnchor {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight,
};
// Wrap: lines break at spaces (or inside a word too long for a line) to fit the width. Overflow: one
// line per '\n' whatever the width.
enum class HorizontalWrapMode { Wrap, Overflow };
// Truncate: lines below the rect are dropped (the first line always shows). Overflow: they show.
enum class VerticalWrapMode { Truncate, Overflow };

// UTF-8 text drawn with a FreeType font (DejaVu Sans unless set), rasterised at the size it has on the
// screen. Its glyph quads are cached and rebuilt only when the text, its settings, its rect size or the
// screen scale change.
class Text : public Graphic {
public:
    Text();

    // The UTF-8 text shown.
    const std::string& text() const { return mText; }
    void SetText(std::string value);
    // The font (Font::Default() unless set; nothing draws without one).
    const std::shared_ptr<Font>& font() const { return mFont; }
    void SetFont(std::shared_ptr<Font> font);
    // Size in canvas units (the em height).
    int fontSize() const { return mFontSize; }
    void SetFontSize(int size);
    TextAnchor alignment() const { return mAlignment; }
    void SetAlignment(TextAnchor anchor);
    void SetHorizontalOverflow(HorizontalWrapMode mode);
    void SetVerticalOverflow(VerticalWrapMode mode);
    // Line distance as a multiple of the font's line height.
    void SetLineSpacing(float spacing);
    // Best fit: the largest size in [min, max] at which the text fits the rect (fontSize is then unused).
    void SetBestFit(bool on, int minSize = 10, int maxSize = 40);

    // Width of the text on one line per '\n' (canvas units), at `pixelScale` pixels per unit.
    float GetPreferredWidth(float pixelScale = 1);
    // Height of the text wrapped to `width` (canvas units).
    float GetPreferredHeight(float width, float pixelScale = 1);
    // True when the text does not fit `rect` (canvas units) at `pixelScale`: taller than the rect, or a line
    // wider than it, at the size it is drawn at (with best fit, the size best fit picks).
    bool Overflows(const Rect& rect, float pixelScale = 1);
    // The size the last drawn layout used (the best-fit result when on).
    int fontSizeUsed() const { return mUsedSize; }
    // Number of lines in the last drawn layout.
    int lineCount() const { return int(mLines.size()); }
    // End of the text in the last drawn layout, local units: x after the last glyph, y the bottom of its
    // line; with the line's height (a caret's place).
    Vector2 caretPosition() const { return mCaret; }
    float caretHeight() const { return mCaretHeight; }

    void PopulateMesh(UiMeshBuilder& builder, const Rect& rect) override;
    std::shared_ptr<const Texture2D> mainTexture() const override;

private:
    struct Quad {
        Rect local;          // canvas units, relative to the rect's top-left corner + alignment
        int ax, ay, aw, ah;  // atlas pixels
    };
    struct Line {
        int begin = 0, end = 0;  // code point range
        float width = 0;         // pixels
    };
    struct Shaped {
        std::vector<Line> lines;
        std::vector<float> penX;     // per code point, pixels from its line's start
        std::vector<float> advance;  // per code point, pixels
        FontMetrics metrics;
    };

    void Shape(int pixelSize, float maxWidthPx, bool wrap, Shaped& out);
    float BlockHeightPx(const FontMetrics& m, std::size_t lines) const;
    int PickBestFitSize(const Rect& rect, float pixelScale);
    void Rebuild(const Rect& rect, float pixelScale);
    void Touch() { ++mRevision; }

    std::string mText;
    std::u32string mCodePoints;
    std::shared_ptr<Font> mFont;
    int mFontSize = 32;
    TextAnchor mAlignment = TextAnchor::UpperLeft;
    HorizontalWrapMode mHorizontal = HorizontalWrapMode::Wrap;
    VerticalWrapMode mVertical = VerticalWrapMode::Overflow;
    float mLineSpacing = 1;
    bool mBestFit = false;
    int mMinSize = 10, mMaxSize = 40;
    std::uint64_t mRevision = 1;

    // The drawn layout and what it was built for.
    std::vector<Quad> mQuads;
    std::vector<Line> mLines;
    std::uint64_t mBuiltRevision = 0, mBuiltGeneration = 0;
    Rect mBuiltRect{0, 0, -1, -1};
    float mBuiltScale = -1;
    int mUsedSize = 0;
    Vector2 mCaret;
    float mCaretHeight = 0;

    // The last preferred-size answer.
    std::uint64_t mPrefRevision = 0;
    float mPrefWidth = -2, mPrefScale = -1, mPrefResult = 0;
    Shaped mScratch;
};

}  // namespace engine
