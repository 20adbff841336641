#pragma once

#include <string>
#include <string_view>

namespace engine {

// Text from outside (a server, a catalogue, a file) made safe to print on a terminal as one line: every
// control code point is written as an escape, so no escape sequence, line break or reordering reaches the
// terminal. Escaped: C0 controls and DEL ("\n", "\r", "\t", else "\x1b"), C1 controls U+0080..U+009F
// ("\u009b"), the bidirectional marks, embeddings, overrides and isolates (U+061C, U+200E, U+200F,
// U+202A..U+202E, U+2066..U+2069), the line and paragraph separators U+2028 and U+2029, and bytes that are
// not UTF-8 ("\xff"). A backslash is doubled. Other UTF-8 text passes unchanged.
std::string TerminalText(std::string_view text);

}  // namespace engine
