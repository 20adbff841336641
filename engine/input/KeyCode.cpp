/*
 * Maps key codes to names and back through one table indexed by the enumerator's value. The
 * reverse lookup walks the same table through KeyCodeName, so the two directions agree. The table
 * must keep the enum's order: the static_assert catches a missing or extra entry, but not two
 * swapped ones.
 */
#include "engine/input/KeyCode.h"

#include <iterator>

namespace engine {

namespace {
// clang-format off
constexpr std::string_view KeyNames[] = {
    "None", "A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M", "N", "O", "P", "Q", "R", "S",
    "T", "U", "V", "W", "X", "Y", "Z", "Alpha0", "Alpha1", "Alpha2", "Alpha3", "Alpha4", "Alpha5",
    "Alpha6", "Alpha7", "Alpha8", "Alpha9", "Keypad0", "Keypad1", "Keypad2", "Keypad3", "Keypad4",
    "Keypad5", "Keypad6", "Keypad7", "Keypad8", "Keypad9", "KeypadPeriod", "KeypadDivide",
    "KeypadMultiply", "KeypadMinus", "KeypadPlus", "KeypadEnter", "F1", "F2", "F3", "F4", "F5", "F6", "F7",
    "F8", "F9", "F10", "F11", "F12", "Return", "Escape", "Backspace", "Tab", "Space", "Minus", "Equals",
    "LeftBracket", "RightBracket", "Backslash", "Semicolon", "Quote", "BackQuote", "Comma", "Period",
    "Slash", "CapsLock", "PrintScreen", "ScrollLock", "Pause", "Insert", "Home", "PageUp", "Delete", "End",
    "PageDown", "RightArrow", "LeftArrow", "DownArrow", "UpArrow", "Numlock", "Menu", "LeftControl",
    "LeftShift", "LeftAlt", "LeftCommand", "RightControl", "RightShift", "RightAlt", "RightCommand",
};
// clang-format on
static_assert(std::size(KeyNames) == KeyCodeCount, "one name per key code");
}  // namespace

std::string_view KeyCodeName(KeyCode key) {
    // A negative value wraps to a huge index here, so the single upper-bound test rejects it too.
    auto i = static_cast<std::size_t>(key);
    return i < KeyCodeCount ? KeyNames[i] : KeyNames[0];
}

}  // namespace engine

namespace engine {

std::optional<KeyCode> KeyCodeFromName(std::string_view name) {
    // Folds ASCII letters only, whatever the locale: 'R' becomes 'r', '0' stays as it is.
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    for (std::size_t i = 0; i < KeyCodeCount; ++i) {
        const std::string_view known = KeyCodeName(KeyCode(i));
        if (known.size() != name.size()) continue;
        bool same = true;
        for (std::size_t j = 0; j < known.size() && same; ++j) same = lower(known[j]) == lower(name[j]);
        if (same) return KeyCode(i);
    }
    // Empty and unknown names end here; "None" does not, as it matches index 0 and returns
    // KeyCode::None.
    return std::nullopt;
}

}  // namespace engine
