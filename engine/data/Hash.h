#pragma once

#include <string>
#include <string_view>

namespace engine {

// The SHA-256 of bytes as 64 lowercase hex digits (what the game and the content server compare maps and
// archives by).
std::string Sha256Hex(std::string_view bytes);

}  // namespace engine
