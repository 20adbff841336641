/*
 * Checks the translation of browser input, key position strings and mouse button numbers, into the
 * engine's own values. Both functions answer unknown input with a fixed value, KeyCode::None or
 * -1, so a caller can pass on whatever the browser sends and ignore those results.
 */
#include <gtest/gtest.h>

#include <string_view>

#include "engine/input/DomKeys.h"

TEST(DomKeysTest, BrowserKeyPositionsMapToTheirKeys) {
    struct Case {
        std::string_view code;
        engine::KeyCode key;
    };
    // Families such as "Key" plus a letter must match in full: "Digit" lacks its digit, "KeyAB"
    // has a letter too many and "Keya" the wrong case. The function keys are bounded on both
    // sides, so F0 and F13 give None.
    const Case cases[] = {
        {"KeyA", engine::KeyCode::A},
        {"KeyW", engine::KeyCode::W},
        {"KeyZ", engine::KeyCode::Z},
        {"Digit0", engine::KeyCode::Alpha0},
        {"Digit9", engine::KeyCode::Alpha9},
        {"Numpad7", engine::KeyCode::Keypad7},
        {"F1", engine::KeyCode::F1},
        {"F11", engine::KeyCode::F11},
        {"F12", engine::KeyCode::F12},
        {"Space", engine::KeyCode::Space},
        {"ShiftLeft", engine::KeyCode::LeftShift},
        {"ShiftRight", engine::KeyCode::RightShift},
        {"ArrowUp", engine::KeyCode::UpArrow},
        {"Escape", engine::KeyCode::Escape},
        {"Enter", engine::KeyCode::Return},
        {"NumpadEnter", engine::KeyCode::KeypadEnter},
        {"Equal", engine::KeyCode::Equals},
        {"MetaLeft", engine::KeyCode::LeftCommand},
        // Not keys the game knows, or not well-formed positions.
        {"F13", engine::KeyCode::None},
        {"F0", engine::KeyCode::None},
        {"Fn", engine::KeyCode::None},
        {"Keya", engine::KeyCode::None},
        {"KeyAB", engine::KeyCode::None},
        {"Digit", engine::KeyCode::None},
        {"", engine::KeyCode::None},
        {"AudioVolumeUp", engine::KeyCode::None},
    };
    // The quotes keep the empty code visible in a failure message.
    for (const Case& c : cases) EXPECT_EQ(engine::KeyCodeFromDomCode(c.code), c.key) << "'" << c.code << "'";
}

TEST(DomKeysTest, BrowserMouseButtonsMapToTheGameOrder) {
    // The browser numbers the secondary button 2 and the middle one 1; the game the other way round.
    EXPECT_EQ(engine::MouseButtonFromDom(0), engine::MouseButton::Left);
    EXPECT_EQ(engine::MouseButtonFromDom(1), engine::MouseButton::Middle);
    EXPECT_EQ(engine::MouseButtonFromDom(2), engine::MouseButton::Right);
    EXPECT_EQ(engine::MouseButtonFromDom(4), engine::MouseButton::X2);
    // Numbers outside the known buttons give -1, which must be ruled out before the result serves
    // as an index.
    EXPECT_EQ(engine::MouseButtonFromDom(5), -1);
    EXPECT_EQ(engine::MouseButtonFromDom(-1), -1);
}
