#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace engine {

// Physical keys, named after the key on a US layout (WASD stays WASD on every layout).
// clang-format off
enum class KeyCode {
    None,
    A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
    Alpha0, Alpha1, Alpha2, Alpha3, Alpha4, Alpha5, Alpha6, Alpha7, Alpha8, Alpha9,
    Keypad0, Keypad1, Keypad2, Keypad3, Keypad4, Keypad5, Keypad6, Keypad7, Keypad8, Keypad9,
    KeypadPeriod, KeypadDivide, KeypadMultiply, KeypadMinus, KeypadPlus, KeypadEnter,
    F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
    Return, Escape, Backspace, Tab, Space,
    Minus, Equals, LeftBracket, RightBracket, Backslash, Semicolon, Quote, BackQuote, Comma, Period, Slash,
    CapsLock, PrintScreen, ScrollLock, Pause, Insert, Home, PageUp, Delete, End, PageDown,
    RightArrow, LeftArrow, DownArrow, UpArrow, Numlock, Menu,
    LeftControl, LeftShift, LeftAlt, LeftCommand, RightControl, RightShift, RightAlt, RightCommand,
    Count  // number of key codes, not a key
};
// clang-format on

inline constexpr std::size_t KeyCodeCount = static_cast<std::size_t>(KeyCode::Count);

// The key's enumerator name ("A", "LeftShift"); "None" for out-of-range values.
std::string_view KeyCodeName(KeyCode key);
// The key with that enumerator name, ignoring case ("escape", "R"); nullopt for none.
std::optional<KeyCode> KeyCodeFromName(std::string_view name);

// Mouse buttons as GetMouseButton takes them.
namespace MouseButton {
inline constexpr int Left = 0;
inline constexpr int Right = 1;
inline constexpr int Middle = 2;
inline constexpr int X1 = 3;
inline constexpr int X2 = 4;
inline constexpr int Count = 5;
}  // namespace MouseButton

// Game controller axes, in the order and with the meaning of SDL's game controller API.
// Sticks run -1..1 with +y pointing down (SDL's convention); triggers run 0..1.
enum class GamepadAxis { LeftX, LeftY, RightX, RightY, TriggerLeft, TriggerRight, Count };

// Game controller buttons, in the order of SDL's game controller API (A is the bottom face button).
// clang-format off
enum class GamepadButton {
    A, B, X, Y, Back, Guide, Start, LeftStick, RightStick, LeftShoulder, RightShoulder,
    DPadUp, DPadDown, DPadLeft, DPadRight,
    Count
};
// clang-format on

inline constexpr std::size_t GamepadAxisCount = static_cast<std::size_t>(GamepadAxis::Count);
inline constexpr std::size_t GamepadButtonCount = static_cast<std::size_t>(GamepadButton::Count);

}  // namespace engine
