#pragma once

#include <cstddef>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>

namespace Skyhop::Server {

// The SHA-256 of bytes as 64 lowercase hex digits.
std::string Sha256Hex(std::string_view bytes);
// True when text is well-formed UTF-8 (no overlong forms, no surrogates, nothing above U+10FFFF).
bool IsValidUtf8(std::string_view text);
// Code points in well-formed UTF-8 text.
std::size_t Utf8Length(std::string_view text);
// A time as an HTTP date ("Sun, 06 Nov 1994 08:49:37 GMT").
std::string HttpDate(std::time_t time);
// An HTTP date back into a time, or nothing when it is not one.
std::optional<std::time_t> ParseHttpDate(std::string_view text);

}  // namespace Skyhop::Server
