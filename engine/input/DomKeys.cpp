// Maps browser key positions and mouse buttons to the engine's codes. Easy to get wrong: letters, digits
// and F keys are read as offsets, so they rely on those runs staying contiguous in KeyCode, and the page
// numbers its buttons 1 middle and 2 secondary, not the engine's order.
#include "engine/input/DomKeys.h"

#include <array>
#include <utility>

namespace engine {

namespace {

// Positions whose name differs from the key's own; letters, digits, F keys and numpad digits are read
// from the pattern of their names.
constexpr std::array<std::pair<std::string_view, KeyCode>, 49> Named = {{
    {"Enter", KeyCode::Return},
    {"Escape", KeyCode::Escape},
    {"Backspace", KeyCode::Backspace},
    {"Tab", KeyCode::Tab},
    {"Space", KeyCode::Space},
    {"Minus", KeyCode::Minus},
    {"Equal", KeyCode::Equals},
    {"BracketLeft", KeyCode::LeftBracket},
    {"BracketRight", KeyCode::RightBracket},
    {"Backslash", KeyCode::Backslash},
    {"Semicolon", KeyCode::Semicolon},
    {"Quote", KeyCode::Quote},
    {"Backquote", KeyCode::BackQuote},
    {"Comma", KeyCode::Comma},
    {"Period", KeyCode::Period},
    {"Slash", KeyCode::Slash},
    {"CapsLock", KeyCode::CapsLock},
    {"PrintScreen", KeyCode::PrintScreen},
    {"ScrollLock", KeyCode::ScrollLock},
    {"Pause", KeyCode::Pause},
    {"Insert", KeyCode::Insert},
    {"Home", KeyCode::Home},
    {"PageUp", KeyCode::PageUp},
    {"Delete", KeyCode::Delete},
    {"End", KeyCode::End},
    {"PageDown", KeyCode::PageDown},
    {"ArrowRight", KeyCode::RightArrow},
    {"ArrowLeft", KeyCode::LeftArrow},
    {"ArrowDown", KeyCode::DownArrow},
    {"ArrowUp", KeyCode::UpArrow},
    {"NumLock", KeyCode::Numlock},
    {"ContextMenu", KeyCode::Menu},
    {"ControlLeft", KeyCode::LeftControl},
    {"ShiftLeft", KeyCode::LeftShift},
    {"AltLeft", KeyCode::LeftAlt},
    {"MetaLeft", KeyCode::LeftCommand},
    {"ControlRight", KeyCode::RightControl},
    {"ShiftRight", KeyCode::RightShift},
    {"AltRight", KeyCode::RightAlt},
    {"MetaRight", KeyCode::RightCommand},
    {"OSLeft", KeyCode::LeftCommand},
    {"OSRight", KeyCode::RightCommand},
    {"NumpadDecimal", KeyCode::KeypadPeriod},
    {"NumpadDivide", KeyCode::KeypadDivide},
    {"NumpadMultiply", KeyCode::KeypadMultiply},
    {"NumpadSubtract", KeyCode::KeypadMinus},
    {"NumpadAdd", KeyCode::KeypadPlus},
    {"NumpadEnter", KeyCode::KeypadEnter},
    {"IntlBackslash", KeyCode::Backslash},
}};

KeyCode Offset(KeyCode first, int by) {
    return static_cast<KeyCode>(static_cast<int>(first) + by);
}

bool StartsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

}  // namespace

KeyCode KeyCodeFromDomCode(std::string_view code) {
    if (StartsWith(code, "Key") && code.size() == 4 && code[3] >= 'A' && code[3] <= 'Z')
        return Offset(KeyCode::A, code[3] - 'A');
    if (StartsWith(code, "Digit") && code.size() == 6 && code[5] >= '0' && code[5] <= '9')
        return Offset(KeyCode::Alpha0, code[5] - '0');
    if (StartsWith(code, "Numpad") && code.size() == 7 && code[6] >= '0' && code[6] <= '9')
        return Offset(KeyCode::Keypad0, code[6] - '0');
    if (code.size() >= 2 && code.size() <= 3 && code[0] == 'F') {
        int n = 0;
        for (char c : code.substr(1)) {
            if (c < '0' || c > '9') return KeyCode::None;
            n = n * 10 + (c - '0');
        }
        return n >= 1 && n <= 12 ? Offset(KeyCode::F1, n - 1) : KeyCode::None;
    }
    for (const auto& [name, key] : Named)
        if (name == code) return key;
    return KeyCode::None;
}

int MouseButtonFromDom(int button) {
    switch (button) {
        case 0:
            return MouseButton::Left;
        case 1:
            return MouseButton::Middle;
        case 2:
            return MouseButton::Right;
        case 3:
            return MouseButton::X1;
        case 4:
            return MouseButton::X2;
        default:
            return -1;
    }
}

}  // namespace engine
