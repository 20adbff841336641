// Outside text printed by the commands: no control code point reaches the terminal.
#include <gtest/gtest.h>

#include <string>

#include "engine/data/TerminalText.h"

namespace {

TEST(TerminalText, EscapesEveryControlCodePointAndPassesOtherText) {
    EXPECT_EQ(engine::TerminalText("Green Hills"), "Green Hills");
    EXPECT_EQ(engine::TerminalText("Höhle Пещера 洞窟 🎮"), "Höhle Пещера 洞窟 🎮");
    EXPECT_EQ(engine::TerminalText("a\nb\rc\td\\e"), "a\\nb\\rc\\td\\\\e");
    EXPECT_EQ(engine::TerminalText(std::string("\x1b[2J\x07\x7f", 6) + std::string(1, '\0')),
              "\\x1b[2J\\x07\\x7f\\x00");
    // C1 controls, CSI (U+009B) among them, as UTF-8.
    EXPECT_EQ(engine::TerminalText("\xc2\x9b" "31m\xc2\x85\xc2\x80\xc2\x9f"), "\\u009b31m\\u0085\\u0080\\u009f");
    // Bidirectional overrides, embeddings, isolates and marks; line and paragraph separators.
    EXPECT_EQ(engine::TerminalText("\xe2\x80\xae" "evil\xe2\x80\xac"), "\\u202eevil\\u202c");
    EXPECT_EQ(engine::TerminalText("\xe2\x81\xa6\xe2\x81\xa9\xe2\x80\x8e\xe2\x80\x8f\xd8\x9c"),
              "\\u2066\\u2069\\u200e\\u200f\\u061c");
    EXPECT_EQ(engine::TerminalText("\xe2\x80\xa8\xe2\x80\xa9"), "\\u2028\\u2029");
    // Bytes that are not UTF-8 (a lone C1 byte, an overlong form, a cut sequence) go out as bytes.
    EXPECT_EQ(engine::TerminalText("\x9b" "1"), "\\x9b1");
    EXPECT_EQ(engine::TerminalText("\xc0\x9b"), "\\xc0\\x9b");
    EXPECT_EQ(engine::TerminalText("ab\xe2\x80"), "ab\\xe2\\x80");
}

}  // namespace
