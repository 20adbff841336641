#pragma once

#include <string_view>

#include "engine/input/KeyCode.h"

namespace engine {

// The key at a browser key position (KeyboardEvent.code: "KeyW", "Digit1", "ShiftLeft", "ArrowUp"), or
// KeyCode::None. Positions, not characters, so WASD stays under the same fingers on every layout.
KeyCode KeyCodeFromDomCode(std::string_view code);
// The mouse button of a browser MouseEvent.button (0 main, 1 middle, 2 secondary, 3 back, 4 forward), or -1.
int MouseButtonFromDom(int button);

}  // namespace engine
