// UTF-8 handling, the FreeType atlas and text layout.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "engine/data/Utf8.h"
#include "engine/ui/Font.h"
#include "tests/ui/UiFixture.h"

namespace uitest {
namespace {

using engine::Rect;
namespace ui = engine::ui;

// Malformed input never fails the decoder: it becomes U+FFFD and decoding goes on with what
// follows.
TEST(Utf8, DecodesEncodesAndTrims) {
    struct Case {
        std::string bytes;
        std::u32string codePoints;
    };
    // The broken rows also fix how many replacements come out: the overlong pair gives two, one
    // for each byte, while the three surrogate bytes give one. The literal is split after \xFF
    // because a following b would be read as part of the hex escape.
    const std::vector<Case> cases = {
        {"Skyhop", U"Skyhop"},
        {"№: 12", U"№: 12"},
        {"Уровень", U"Уровень"},
        {"\xF0\x9F\x98\x80", U"\U0001F600"},
        {"a\xFF"
         "b",
         U"a\uFFFDb"},                  // a byte that starts nothing
        {"\xD0", U"\uFFFD"},            // cut short
        {"\xC0\xAF", U"\uFFFD\uFFFD"},  // overlong
        {"\xED\xA0\x80", U"\uFFFD"},    // a surrogate is not text
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(engine::DecodeUtf8(c.bytes), c.codePoints);
        // The length counts replacements as well, so the row with \xFF has length 3.
        EXPECT_EQ(engine::Utf8Length(c.bytes), c.codePoints.size());
    }
    std::string s;
    // These four take 2, 3, 4 and 1 bytes in UTF-8, so every sequence length is encoded once.
    for (char32_t cp : std::u32string(U"Ж№\U0001F600x")) engine::AppendUtf8(s, cp);
    EXPECT_EQ(s, "Ж№\xF0\x9F\x98\x80x");
    // The prefix is counted in code points: two of them are five bytes here.
    EXPECT_EQ(engine::Utf8Prefix(s, 2), "Ж№");
    // The first pop removes the one-byte x, the second all four bytes of the emoji; a pop by bytes
    // would leave a broken tail.
    ASSERT_TRUE(engine::PopLastCodePoint(s));
    ASSERT_TRUE(engine::PopLastCodePoint(s));
    EXPECT_EQ(s, "Ж№");
    std::string empty;
    EXPECT_FALSE(engine::PopLastCodePoint(empty));
}

TEST(Font, DejaVuHasTheGlyphsTheGameShows) {
    std::shared_ptr<engine::Font> font = engine::Font::Default();
    ASSERT_TRUE(font) << "DejaVu Sans missing (fonts-dejavu-core)";
    for (char32_t cp : std::u32string(U"№Ж ё Skyhop0")) {
        SCOPED_TRACE(int(cp));
        EXPECT_TRUE(font->HasGlyph(cp));
    }
    const engine::FontGlyph g = font->GetGlyph(U'№', 40);
    EXPECT_GT(g.width, 10);
    EXPECT_GT(g.height, 10);
    EXPECT_GT(g.advance, 20);
    // The bitmap really is in the atlas: some of its texels are covered.
    int covered = 0;
    // The glyph's box is addressed from its atlas corner, and coverage is read from the texel's
    // alpha.
    for (int y = 0; y < g.height; ++y)
        for (int x = 0; x < g.width; ++x)
            covered += font->atlas()->GetPixel32(g.atlasX + x, g.atlasY + y).a > 128;
    // A sixth of the box is a low bar that an empty or misplaced bitmap still misses: a 30 by 30
    // box needs more than 150 covered texels.
    EXPECT_GT(covered, g.width * g.height / 6);
    const engine::FontMetrics m = font->GetMetrics(40);
    EXPECT_GT(m.lineHeight, 40);
    // The descender is signed, measured from the baseline, so below it is negative.
    EXPECT_LT(m.descender, 0);
}

// One label in a rect spanning x 100 to 400 and y 100 to 500; the numbers in the tests below are
// these edges. Tests change the label, call DrawnBounds to run a frame, then read what the layout
// produced.
class TextLayoutTest : public UiTest {
protected:
    engine::Text* text = nullptr;
    void SetUp() override {
        Load([this](engine::Scene&) {
            engine::Canvas* canvas = ui::CreateCanvas("Canvas");
            text = ui::CreateText(canvas->sceneObject(), "Label", "", 32, engine::TextAnchor::UpperLeft);
            text->rectTransform()->Place({0, 0}, {100, 100}, {300, 400});
        });
    }
    // Bounding box of the text's vertices in the last frame's draw list.
    Rect DrawnBounds() {
        // The frame lays the text out again, so lineCount and fontSizeUsed are read after this
        // call too, even where its result is ignored. The label is the only thing drawn, so all
        // vertices belong to it.
        h.Step();
        const auto& v = engine::UiSystem::drawList().vertices();
        if (v.empty()) return {};
        // The bounds start inside out, so the first vertex replaces all four.
        float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
        for (const auto& p : v) {
            x0 = std::min(x0, p.position.x), x1 = std::max(x1, p.position.x);
            y0 = std::min(y0, p.position.y), y1 = std::max(y1, p.position.y);
        }
        return {x0, y0, x1 - x0, y1 - y0};
    }
};

TEST_F(TextLayoutTest, WrapsAtSpacesWithinTheWidth) {
    text->SetText("one two three four five six seven eight nine ten");
    const Rect r = DrawnBounds();
    EXPECT_GT(text->lineCount(), 2);
    EXPECT_LE(r.x + r.width, 100 + 300 + 0.5f);
    EXPECT_GE(r.x, 100 - 0.5f);
    // Kept from the wrapped state, to compare with the single line at the same width below.
    const float wrapped = text->GetPreferredHeight(300);

    text->SetHorizontalOverflow(engine::HorizontalWrapMode::Overflow);
    DrawnBounds();
    EXPECT_EQ(text->lineCount(), 1);
    EXPECT_LT(text->GetPreferredHeight(300), wrapped);
    EXPECT_GT(text->GetPreferredWidth(), 300);

    // A word longer than the line breaks inside itself; '\n' always breaks.
    text->SetHorizontalOverflow(engine::HorizontalWrapMode::Wrap);
    // There is no space to break at, so more than one line means the word itself was split.
    text->SetText("Съешьжеещёэтихмягкихфранцузскихбулок");
    DrawnBounds();
    EXPECT_GT(text->lineCount(), 1);
    text->SetText("a\nb\n\nc");
    DrawnBounds();
    // The empty line between the two breaks counts: a, b, nothing, c.
    EXPECT_EQ(text->lineCount(), 4);
}

TEST_F(TextLayoutTest, AlignmentPlacesTheBlockInTheRect) {
    text->SetText("№: 12");
    struct Case {
        engine::TextAnchor anchor;
        float fx, fy;  // where the block's centre should sit: 0 low, 0.5 middle, 1 high
    };
    // The same factor picks the point on the ink and on the rect. UpperLeft compares the left edge
    // with 100 and the top with 500, MiddleCenter the centre with (250, 300), LowerRight the right
    // edge with 400 and the bottom with 100.
    const std::vector<Case> cases = {{engine::TextAnchor::UpperLeft, 0, 1},
                                     {engine::TextAnchor::MiddleCenter, 0.5f, 0.5f},
                                     {engine::TextAnchor::LowerRight, 1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.anchor));
        text->SetAlignment(c.anchor);
        const Rect b = DrawnBounds();
        // The matching edge (or the centre) of the drawn glyphs meets the rect's; vertically the line's
        // ascender and descender leave a little room round the ink.
        EXPECT_NEAR(b.x + b.width * c.fx, 100 + 300 * c.fx, 4);
        EXPECT_NEAR(b.y + b.height * c.fy, 100 + 400 * c.fy, 12);
    }
}

TEST_F(TextLayoutTest, BestFitShrinksLongTextIntoTheRect) {
    // The lower left corner stays at 100, so the rect now ends at y 180, the limit checked below.
    text->rectTransform()->sizeDelta = {300, 80};
    text->SetText("A rather long sentence that cannot fit two lines at forty");
    text->SetBestFit(true, 10, 40);
    const Rect b = DrawnBounds();
    EXPECT_LT(text->fontSizeUsed(), 40);
    EXPECT_GE(text->fontSizeUsed(), 10);
    EXPECT_GE(b.y, 100 - 1);
    EXPECT_LE(b.y + b.height, 180 + 1);

    text->SetText("Fits");
    DrawnBounds();
    // Short text gets the upper limit of 40, not the 32 the label was created with nor the size
    // the long sentence shrank to.
    EXPECT_EQ(text->fontSizeUsed(), 40);
}

TEST_F(TextLayoutTest, TextDrawsInItsColourFromTheFontAtlas) {
    text->SetText("Ж");
    text->color = engine::Color(0, 1, 0, 1);
    DrawnBounds();
    const auto& cmds = engine::UiSystem::drawList().commands();
    // One label with one texture makes a single draw command.
    ASSERT_EQ(cmds.size(), 1u);
    EXPECT_EQ(cmds[0].texture, engine::Font::Default()->atlas());
    EXPECT_EQ(engine::UiSystem::drawList().vertices()[0].color, (engine::Color32{0, 255, 0, 255}));
    // The caret place is after the glyph, on its line.
    EXPECT_GT(text->caretPosition().x, text->rectTransform()->rect().x + 10);
    EXPECT_GT(text->caretHeight(), 32);
}

}  // namespace
}  // namespace uitest
