#pragma once

#include <string>
#include <string_view>

namespace engine {

// Code points of UTF-8 text; a broken sequence reads as U+FFFD and decoding goes on after it.
std::u32string DecodeUtf8(std::string_view text);
// UTF-8 bytes of one code point (invalid ones give U+FFFD).
void AppendUtf8(std::string& out, char32_t codePoint);
// True when text is well-formed UTF-8 (no overlong forms, no surrogates, nothing above U+10FFFF).
bool IsValidUtf8(std::string_view text);
// Number of code points in UTF-8 text.
std::size_t Utf8Length(std::string_view text);
// Removes the last code point of UTF-8 text; false when it was empty.
bool PopLastCodePoint(std::string& text);
// The first `count` code points of UTF-8 text.
std::string Utf8Prefix(std::string_view text, std::size_t count);

}  // namespace engine
