#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

// The multipart/form-data bodies the upload plug-in sends, read without trusting their shape.

namespace Skyhop::Server {

// True when text starts with prefix, ASCII case ignored.
bool StartsWithNoCase(std::string_view text, std::string_view prefix);

// One part of a form: its content and the filename it came with (empty for a plain field).
struct FormPart {
    std::string content;
    std::string filename;
};

// A parameter of a header value ("name" in `form-data; name="map"`), quoted or not.
std::optional<std::string> HeaderParameter(std::string_view value, std::string_view name);
// The parts of a multipart/form-data body by field name; nothing when the body is not such a form.
std::optional<std::multimap<std::string, FormPart>> ParseForm(const std::string& body, const std::string& boundary);

}  // namespace Skyhop::Server
