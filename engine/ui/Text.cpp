// Lays out text: greedy line breaking at spaces, best fit by halving over sizes, glyph quads placed at the
// size the text has on screen. Easy to get wrong: building can grow or restart the font atlas and move
// glyphs placed earlier in the same build, so the atlas generation from before it decides on a rebuild.
#include "engine/ui/Text.h"

#include <algorithm>
#include <cmath>

#include "engine/data/Utf8.h"

namespace engine {

namespace {
// Turns text into glyph quads and answers size queries from the same line breaker. Setters bump
// mRevision through Touch(); PopulateMesh compares that revision, the atlas generation, the rect
// and the scale with those of the cached layout, and calls Rebuild when one differs. Shape works
// in pixels at a concrete pixel size, and its callers divide by pixelScale to get back to canvas
// units. Drawing, best fit and the measuring methods share mScratch, so a shaped result holds only
// until the next Shape call.
bool IsSpace(char32_t c) {
    return c == U' ' || c == U'\t' || c == 0x00A0;
}
// Size 32 at scale 1.5 gives 48 pixels; the floor of 1 keeps a tiny scale from asking the font for
// size 0.
int PixelSize(int size, float pixelScale) {
    return std::max(1, int(std::lround(float(size) * pixelScale)));
}
}  // namespace

Text::Text() : Graphic(UiRole::Text) {
    mFont = Font::Default();
}

void Text::SetText(std::string value) {
    if (value == mText) return;
    mText = std::move(value);
    // Shape and Rebuild index code points, not bytes, so this must be decoded again whenever mText
    // changes.
    mCodePoints = DecodeUtf8(mText);
    Touch();
}

void Text::SetFont(std::shared_ptr<Font> font) {
    mFont = std::move(font);
    Touch();
}

void Text::SetFontSize(int size) {
    size = std::clamp(size, 1, 600);
    if (size == mFontSize) return;
    mFontSize = size;
    Touch();
}

void Text::SetAlignment(TextAnchor anchor) {
    mAlignment = anchor;
    Touch();
}

void Text::SetHorizontalOverflow(HorizontalWrapMode mode) {
    mHorizontal = mode;
    Touch();
}

void Text::SetVerticalOverflow(VerticalWrapMode mode) {
    mVertical = mode;
    Touch();
}

void Text::SetLineSpacing(float spacing) {
    mLineSpacing = spacing;
    Touch();
}

void Text::SetBestFit(bool on, int minSize, int maxSize) {
    mBestFit = on;
    // Keeps 1 <= min <= max, so the search in PickBestFitSize tries at least one size. Swapped
    // limits collapse to the smaller: (40, 10) becomes 10..10.
    mMinSize = std::max(1, std::min(minSize, maxSize));
    mMaxSize = std::max(mMinSize, maxSize);
    Touch();
}

std::shared_ptr<const Texture2D> Text::mainTexture() const {
    return mFont ? std::shared_ptr<const Texture2D>(mFont->atlas()) : nullptr;
}

// Greedy line breaking: a line ends at '\n', or before the glyph that would cross the width (at the last
// space when the line has one, else right there).
void Text::Shape(int pixelSize, float maxWidthPx, bool wrap, Shaped& out) {
    const std::u32string& cps = mCodePoints;
    const int n = int(cps.size());
    out.lines.clear();
    out.penX.assign(std::size_t(n), 0.0f);
    out.advance.assign(std::size_t(n), 0.0f);
    std::vector<float>& advance = out.advance;
    out.metrics = mFont->GetMetrics(pixelSize);

    // Trailing spaces are left out of the width, so they neither shift centred or right-aligned
    // lines nor make a line count as too wide.
    auto lineWidth = [&](int b, int e) {
        while (e > b && (IsSpace(cps[std::size_t(e - 1)]) || cps[std::size_t(e - 1)] == U'\n')) --e;
        return e > b ? out.penX[std::size_t(e - 1)] + advance[std::size_t(e - 1)] : 0.0f;
    };

    int start = 0, lastSpace = -1;
    float pen = 0;
    for (int i = 0; i < n; ++i) {
        const char32_t cp = cps[std::size_t(i)];
        if (cp == U'\n') {
            out.lines.push_back({start, i, lineWidth(start, i)});
            start = i + 1;
            pen = 0;
            lastSpace = -1;
            continue;
        }
        const FontGlyph g = mFont->GetGlyph(cp, pixelSize);
        if (i > start) pen += mFont->GetKerning(cps[std::size_t(i - 1)], cp, pixelSize);
        out.penX[std::size_t(i)] = pen;
        advance[std::size_t(i)] = g.advance;
        // Takes the bitmap's right edge when it reaches past the advance, so an overhanging glyph
        // also counts against the width.
        const float right = pen + std::max(g.advance, g.bearingX + float(g.width));
        // `i > start` gives every line at least one glyph, even when the width is narrower than
        // that glyph. Spaces never cause a break, they hang past the edge. A width of 0 or less
        // turns wrapping off.
        if (wrap && maxWidthPx > 0 && right > maxWidthPx + 0.01f && i > start && !IsSpace(cp)) {
            int lineEnd = i, next = i;
            // A space at the very start of the line is no break point, as it would leave an empty
            // line.
            if (lastSpace > start) {
                lineEnd = lastSpace;
                next = lastSpace + 1;
            }
            out.lines.push_back({start, lineEnd, lineWidth(start, lineEnd)});
            // Glyphs already placed after the break move to the new line's origin. With "ab cd",
            // advances of 10, no kerning and width 45, 'd' would end at 50: the line becomes [0,
            // 2), the shift is 30, 'c' lands at 0 and 'd' at 10.
            const float shift = out.penX[std::size_t(next)];
            for (int k = next; k <= i; ++k) out.penX[std::size_t(k)] -= shift;
            pen = out.penX[std::size_t(i)];
            start = next;
            lastSpace = -1;
        }
        if (IsSpace(cp)) lastSpace = i;
        pen += g.advance;
    }
    // Pushed even when empty, so empty text has one line and text ending in '\n' gets a blank last
    // one. Rebuild relies on there being at least one line.
    out.lines.push_back({start, n, lineWidth(start, n)});
}

float Text::BlockHeightPx(const FontMetrics& m, std::size_t lines) const {
    if (lines == 0) return 0;
    // Line spacing applies only between lines. With ascender 24, descender -6, line height 32 and
    // spacing 1, three lines take 30 + 64 = 94 pixels.
    return (m.ascender - m.descender) + float(lines - 1) * m.lineHeight * mLineSpacing;
}

int Text::PickBestFitSize(const Rect& rect, float pixelScale) {
    // Binary search that takes it that any size below a fitting one fits too. For 10..40 it tries
    // 25, then 33 if that fits or 17 if not. When no size fits, the minimum is returned.
    int lo = mMinSize, hi = mMaxSize, best = mMinSize;
    const bool wrap = mHorizontal == HorizontalWrapMode::Wrap;
    while (lo <= hi) {
        const int mid = (lo + hi) / 2;
        const int px = PixelSize(mid, pixelScale);
        Shape(px, rect.width * pixelScale, wrap, mScratch);
        bool fits = BlockHeightPx(mScratch.metrics, mScratch.lines.size()) <= rect.height * pixelScale + 0.5f;
        for (const Line& l : mScratch.lines) fits = fits && l.width <= rect.width * pixelScale + 0.5f;
        if (fits) {
            best = mid;
            lo = mid + 1;
        } else {
            hi = mid - 1;
        }
    }
    return best;
}

void Text::Rebuild(const Rect& rect, float pixelScale) {
    mQuads.clear();
    mLines.clear();
    if (!mFont || pixelScale <= 0) return;
    mUsedSize = mBestFit ? PickBestFitSize(rect, pixelScale) : mFontSize;
    const int px = PixelSize(mUsedSize, pixelScale);
    const bool wrap = mHorizontal == HorizontalWrapMode::Wrap;
    // Shaped again even after best fit, since the search leaves mScratch at the last size tried,
    // which need not be the one chosen.
    Shape(px, rect.width * pixelScale, wrap, mScratch);
    const Shaped& s = mScratch;
    const float inv = 1.0f / pixelScale;
    const float lineH = s.metrics.lineHeight * mLineSpacing;

    std::size_t keep = s.lines.size();
    if (mVertical == VerticalWrapMode::Truncate) {
        keep = 1;
        // Tests whether one more line would fit. With a 30 pixel first line, a line step of 32 and
        // a 70 pixel rect, 62 fits and 94 does not, so two lines stay.
        while (keep < s.lines.size() && (s.metrics.ascender - s.metrics.descender) + float(keep) * lineH <=
                                            rect.height * pixelScale + 0.5f)
            ++keep;
    }
    mLines.assign(s.lines.begin(), s.lines.begin() + std::ptrdiff_t(keep));
    const float blockH = BlockHeightPx(s.metrics, keep) * inv;

    // Depends on TextAnchor's order, three columns per row: MiddleRight is 5, so 5 % 3 = 2 gives
    // right and 5 / 3 = 1 gives middle.
    const int a = int(mAlignment);
    const float hf = float(a % 3) * 0.5f;  // 0 left, 0.5 centre, 1 right
    const int row = a / 3;                 // 0 upper, 1 middle, 2 lower
    // y grows upward, so the block's top starts at the rect's upper edge and baselines step down
    // from it.
    float top = rect.y + rect.height;
    if (row == 1) top = rect.y + rect.height * 0.5f + blockH * 0.5f;
    if (row == 2) top = rect.y + blockH;

    for (std::size_t j = 0; j < mLines.size(); ++j) {
        const Line& line = mLines[j];
        const float baseline = top - (s.metrics.ascender + float(j) * lineH) * inv;
        const float lineX = rect.x + (rect.width - line.width * inv) * hf;
        for (int k = line.begin; k < line.end; ++k) {
            const char32_t cp = mCodePoints[std::size_t(k)];
            if (IsSpace(cp) || cp == U'\n') continue;
            const FontGlyph g = mFont->GetGlyph(cp, px);
            if (g.width <= 0 || g.height <= 0) continue;
            const Rect local{lineX + (s.penX[std::size_t(k)] + g.bearingX) * inv,
                             baseline + (g.bearingY - float(g.height)) * inv, float(g.width) * inv,
                             float(g.height) * inv};
            // Atlas places are kept in pixels, not as UVs, because the atlas size they are divided
            // by can still change.
            mQuads.push_back({local, g.atlasX, g.atlasY, g.width, g.height});
        }
        // The caret follows the last line kept. It uses the untrimmed range, so typed trailing
        // spaces move it although line.width ignores them.
        if (j + 1 == mLines.size()) {
            float end = 0;
            if (line.end > line.begin)
                end = s.penX[std::size_t(line.end - 1)] + s.advance[std::size_t(line.end - 1)];
            mCaret = {lineX + end * inv, baseline + s.metrics.descender * inv};
            mCaretHeight = (s.metrics.ascender - s.metrics.descender) * inv;
        }
    }
}

bool Text::Overflows(const Rect& rect, float pixelScale) {
    if (!mFont || pixelScale <= 0 || mCodePoints.empty()) return false;
    const int size = mBestFit ? PickBestFitSize(rect, pixelScale) : mFontSize;
    Shape(PixelSize(size, pixelScale), rect.width * pixelScale, mHorizontal == HorizontalWrapMode::Wrap, mScratch);
    if (BlockHeightPx(mScratch.metrics, mScratch.lines.size()) > rect.height * pixelScale + 0.5f) return true;
    for (const Line& l : mScratch.lines)
        if (l.width > rect.width * pixelScale + 0.5f) return true;
    return false;
}

float Text::GetPreferredWidth(float pixelScale) {
    if (!mFont || pixelScale <= 0) return 0;
    // Measures at mFontSize even with best fit on, because there is no rect here to fit.
    Shape(PixelSize(mFontSize, pixelScale), 0, false, mScratch);
    float w = 0;
    for (const Line& l : mScratch.lines) w = std::max(w, l.width);
    return w / pixelScale;
}

float Text::GetPreferredHeight(float width, float pixelScale) {
    if (!mFont || pixelScale <= 0) return 0;
    // Remembers one answer only; a different width or scale, or any Touch(), shapes the text
    // again.
    if (mPrefRevision == mRevision && mPrefWidth == width && mPrefScale == pixelScale) return mPrefResult;
    Shape(PixelSize(mFontSize, pixelScale), width * pixelScale, mHorizontal == HorizontalWrapMode::Wrap,
          mScratch);
    mPrefRevision = mRevision;
    mPrefWidth = width;
    mPrefScale = pixelScale;
    mPrefResult = BlockHeightPx(mScratch.metrics, mScratch.lines.size()) / pixelScale;
    return mPrefResult;
}

void Text::PopulateMesh(UiMeshBuilder& builder, const Rect& rect) {
    if (!mFont) return;
    const float scale = builder.pixelScale();
    // A rebuild can grow (or restart) the atlas; then glyph places move and it is built once more.
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (mBuiltRevision == mRevision && mBuiltGeneration == mFont->generation() && mBuiltRect == rect &&
            mBuiltScale == scale)
            break;
        // Read before Rebuild so that an atlas change during it leaves the stored generation
        // behind. If it goes from 3 to 4, the check above fails on the second pass and the quads
        // are rebuilt; storing the later value would keep quads with outdated atlas places.
        const std::uint64_t before = mFont->generation();
        Rebuild(rect, scale);
        mBuiltRevision = mRevision;
        mBuiltGeneration = before;
        mBuiltRect = rect;
        mBuiltScale = scale;
    }
    const Color c = MultiplyColor(color, stateTint());
    // Read after the rebuild loop, since growth in there changes the size the UVs are divided by.
    const float aw = float(mFont->atlas()->width()), ah = float(mFont->atlas()->height());
    const Affine2& m = builder.toScreen();
    // Rotated or mirrored text takes the general path, as rounding each glyph's corner only suits
    // upright, unflipped quads.
    const bool snap = m.AxisAligned() && m.a > 0 && m.d > 0;
    for (const Quad& q : mQuads) {
        const Rect uv{float(q.ax) / aw, float(q.ay) / ah, float(q.aw) / aw, float(q.ah) / ah};
        if (snap) {
            // Whole-pixel placement keeps small text sharp: the bitmap lands texel on pixel.
            const Vector2 p = m.Apply({q.local.x, q.local.y});
            builder.AddPixelRect(
                {std::round(p.x), std::round(p.y), q.local.width * m.a, q.local.height * m.d}, uv, c);
        } else {
            builder.AddRect(q.local, uv, c);
        }
    }
}

}  // namespace engine
