// multipart/form-data as the upload plug-in sends it: the boundary from the Content-Type, then each part's
// headers and content, by name. Easy to get wrong: a part's content ends at CRLF and the delimiter, so a
// boundary that appears inside a map without the CRLF before it is content, not an end.
#include "server/MultipartForm.h"

#include <cctype>

namespace Skyhop::Server {

// Splits a multipart body into named parts held in memory. ParseForm steps from delimiter to
// delimiter, cuts each part's headers from its content, and asks HeaderParameter for the name and
// filename in the disposition line. StartsWithNoCase serves both, since header and parameter names
// match in any ASCII case. One malformed part rejects the whole form, so a caller gets every part
// or nothing.
bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != std::tolower(static_cast<unsigned char>(prefix[i])))
            return false;
    return true;
}

// Walks the semicolon-separated parameters after the leading value and returns the first match,
// unquoted. An empty value gives an empty string, while nullopt means absent or malformed.
std::optional<std::string> HeaderParameter(std::string_view value, std::string_view name) {
    std::size_t at = value.find(';');
    while (at != std::string_view::npos) {
        std::size_t start = value.find_first_not_of(" \t", at + 1);
        if (start == std::string_view::npos) return std::nullopt;
        std::size_t eq = value.find('=', start);
        if (eq == std::string_view::npos) return std::nullopt;
        std::string_view key = value.substr(start, eq - start);
        while (!key.empty() && (key.back() == ' ' || key.back() == '\t')) key.remove_suffix(1);
        std::size_t v = value.find_first_not_of(" \t", eq + 1);
        std::string result;
        std::size_t next;
        if (v != std::string_view::npos && value[v] == '"') {
            std::size_t i = v + 1;
            for (; i < value.size() && value[i] != '"'; ++i) {
                if (value[i] == '\\' && i + 1 < value.size()) ++i;
                result += value[i];
            }
            if (i >= value.size()) return std::nullopt;
            // The search resumes behind the closing quote, so a semicolon inside a quoted
            // filename, as in "a;b.map", doesn't end the parameter.
            next = value.find(';', i + 1);
        } else {
            next = value.find(';', eq + 1);
            std::string_view raw =
                v == std::string_view::npos ? std::string_view() : value.substr(v, (next == std::string_view::npos ? value.size() : next) - v);
            while (!raw.empty() && (raw.back() == ' ' || raw.back() == '\t')) raw.remove_suffix(1);
            result = std::string(raw);
        }
        // Equal lengths turn the prefix test into a whole-name match, so "name" is not satisfied
        // by "name2".
        if (key.size() == name.size() && StartsWithNoCase(key, name)) return result;
        at = next;
    }
    return std::nullopt;
}

// At the top of each round pos sits just behind a delimiter: two dashes there end the form, a line
// break opens another part.
std::optional<std::multimap<std::string, FormPart>> ParseForm(const std::string& body, const std::string& boundary) {
    if (boundary.empty() || boundary.size() > 200) return std::nullopt;
    const std::string delimiter = "--" + boundary;
    // The first delimiter may open the body with no CRLF before it; otherwise any text ahead of it
    // is skipped.
    std::size_t pos = body.compare(0, delimiter.size(), delimiter) == 0 ? 0 : body.find("\r\n" + delimiter);
    if (pos == std::string::npos) return std::nullopt;
    pos = body.find(delimiter, pos) + delimiter.size();
    std::multimap<std::string, FormPart> parts;
    for (int count = 0;; ++count) {
        // The closing delimiter takes a round too: after 64 parts count is 64 and the form can
        // still end, while a 65th part makes it fail.
        if (count > 64) return std::nullopt;
        if (body.compare(pos, 2, "--") == 0) return parts;
        while (pos < body.size() && (body[pos] == ' ' || body[pos] == '\t')) ++pos;
        if (body.compare(pos, 2, "\r\n") != 0) return std::nullopt;
        pos += 2;
        std::size_t contentStart;
        std::string_view headers;
        if (body.compare(pos, 2, "\r\n") == 0) {
            contentStart = pos + 2;
        } else {
            std::size_t end = body.find("\r\n\r\n", pos);
            if (end == std::string::npos) return std::nullopt;
            // The extra 2 keeps the last header's CRLF, so the line loop below finds an end for
            // every line.
            headers = std::string_view(body).substr(pos, end - pos + 2);
            contentStart = end + 4;
        }
        std::optional<std::string> name, filename;
        for (std::size_t at = 0; at < headers.size();) {
            std::size_t end = headers.find("\r\n", at);
            std::string_view line = headers.substr(at, end - at);
            at = end + 2;
            if (StartsWithNoCase(line, "content-disposition:")) {
                std::string_view value = line.substr(20);
                if (!StartsWithNoCase(value.substr(value.find_first_not_of(" \t") == std::string_view::npos
                                                       ? value.size()
                                                       : value.find_first_not_of(" \t")),
                                      "form-data"))
                    return std::nullopt;
                name = HeaderParameter(value, "name");
                filename = HeaderParameter(value, "filename");
            }
        }
        if (!name) return std::nullopt;
        std::size_t next = body.find("\r\n" + delimiter, contentStart);
        if (next == std::string::npos) return std::nullopt;
        // Parts repeating a name are all kept, and a missing filename reads the same as an empty
        // one.
        parts.emplace(*name, FormPart{body.substr(contentStart, next - contentStart), filename.value_or("")});
        // With boundary "X" the delimiter is 3 long, so a part ending at 50 puts pos at 55.
        pos = next + 2 + delimiter.size();
    }
}

}  // namespace Skyhop::Server
