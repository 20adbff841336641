#pragma once

#include <cstddef>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>

#include "engine/data/Hash.h"
#include "engine/data/Utf8.h"

namespace Skyhop::Server {

// Hashing and UTF-8 are the engine's, the same the game uses.
using engine::IsValidUtf8;
using engine::Sha256Hex;
using engine::Utf8Length;

// A time as an HTTP date ("Sun, 06 Nov 1994 08:49:37 GMT").
std::string HttpDate(std::time_t time);
// An HTTP date back into a time, or nothing when it is not one.
std::optional<std::time_t> ParseHttpDate(std::string_view text);

}  // namespace Skyhop::Server
