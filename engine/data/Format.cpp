// Fills positional patterns ("{0}: {1:F2}") for the game's strings, locale-free. Easy to get wrong: a
// float argument prints in its shortest form as a float, never widened to double ("0.1", not
// "0.100000001"), and a broken placeholder stays in the text, logged, rather than failing the string.
#include "engine/data/Format.h"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <iterator>

#include "engine/core/Log.h"

namespace engine {

namespace {

// Decimals asked for by a number format: "F2"/"f2" -> 2, "F" -> 2 (the usual default), "0.00" -> 2, "0" -> 0;
// -1 when the format is empty or not understood.
int FormatDecimals(std::string_view fmtText) {
    if (fmtText.empty()) return -1;
    if (fmtText[0] == 'F' || fmtText[0] == 'f') {
        if (fmtText.size() == 1) return 2;
        int n = 0;
        auto r = std::from_chars(fmtText.data() + 1, fmtText.data() + fmtText.size(), n);
        // The digits must run to the end, so "F2x" is refused. "F-1" parses to -1 and so counts as
        // not understood too.
        if (r.ec != std::errc() || r.ptr != fmtText.data() + fmtText.size()) return -1;
        return n;
    }
    if (fmtText[0] == '0') {
        if (fmtText.size() == 1) return 0;
        if (fmtText[1] != '.') return -1;
        std::string_view zeros = fmtText.substr(2);
        // Only zeros may follow the dot: "0.0#" is refused, while "0." passes with no decimals.
        if (zeros.find_first_not_of('0') != std::string_view::npos) return -1;
        return static_cast<int>(zeros.size());
    }
    return -1;
}

void AppendFixed(std::string& out, double v, int decimals) {
    // The precision is passed as an argument of its own and held to 0..20, so "F30" prints 20
    // decimals and a negative count prints none.
    fmt::format_to(std::back_inserter(out), "{:.{}f}", v, std::clamp(decimals, 0, 20));
}

}  // namespace

void FormatArg::AppendTo(std::string& out, std::string_view fmtText) const {
    // The format is checked before the kind of value is looked at, so an unknown one is logged
    // even for text. A valid number format has no effect on Text and Bool.
    int decimals = FormatDecimals(fmtText);
    if (!fmtText.empty() && decimals < 0) {
        Log::Warning("FormatPattern: unknown format \"" + std::string(fmtText) + "\", written plain");
    }
    switch (_kind) {
        case Kind::Text:
            out.append(_text);
            return;
        case Kind::Bool:
            out.append(_int ? "true" : "false");
            return;
        case Kind::Int:
            // A whole number gets decimals only when the format asks for them: 7 with "F2" gives
            // "7.00", and without a format "7".
            if (decimals >= 0) return AppendFixed(out, static_cast<double>(_int), decimals);
            fmt::format_to(std::back_inserter(out), "{}", _int);
            return;
        case Kind::Uint:
            if (decimals >= 0) return AppendFixed(out, static_cast<double>(_uint), decimals);
            fmt::format_to(std::back_inserter(out), "{}", _uint);
            return;
        case Kind::Float:
            if (decimals >= 0) return AppendFixed(out, _double, decimals);
            // The value is held as a double; narrowing it back makes fmt choose the shortest
            // digits that identify the float.
            fmt::format_to(std::back_inserter(out), "{}", static_cast<float>(_double));
            return;
        case Kind::Double:
            if (decimals >= 0) return AppendFixed(out, _double, decimals);
            fmt::format_to(std::back_inserter(out), "{}", _double);
            return;
    }
}

// Makes one pass over the pattern. Text from arguments goes straight to `out` and is never scanned
// again, so braces inside an argument are harmless to the parsing.
std::string FormatPatternList(std::string_view pattern, std::span<const FormatArg> args) {
    std::string out;
    out.reserve(pattern.size() + 16 * args.size());
    bool broken = false;
    std::size_t i = 0;
    while (i < pattern.size()) {
        char c = pattern[i];
        if (c == '}') {
            // "}}" is one brace; a lone '}' is kept as is.
            if (i + 1 < pattern.size() && pattern[i + 1] == '}')
                ++i;
            else
                broken = true;
            // One brace is written in either case. For "}}" `i` already stands on the second
            // brace, so the step below passes the pair.
            out.push_back('}');
            ++i;
            continue;
        }
        if (c != '{') {
            out.push_back(c);
            ++i;
            continue;
        }
        if (i + 1 < pattern.size() && pattern[i + 1] == '{') {
            out.push_back('{');
            i += 2;
            continue;
        }
        std::size_t close = pattern.find('}', i + 1);
        // With no closing brace left, the rest of the pattern is copied as it stands and the loop
        // ends.
        if (close == std::string_view::npos) {
            broken = true;
            out.append(pattern.substr(i));
            break;
        }
        std::string_view inside = pattern.substr(i + 1, close - i - 1);
        // Only the first colon splits: "1:F2" gives index "1" and format "F2". Without a colon,
        // find returns npos and the whole inside is the index; "1:" gives an empty format.
        std::string_view indexText = inside.substr(0, inside.find(':'));
        std::string_view fmtText = indexText.size() < inside.size() ? inside.substr(indexText.size() + 1) : "";
        std::size_t index = 0;
        auto r = std::from_chars(indexText.data(), indexText.data() + indexText.size(), index);
        // The index must be digits only and within the arguments, so "{}", "{x}", "{1a}" and
        // "{-1}" all fail here. The parse result has to be tested, since a failed parse leaves
        // `index` at 0, which could pass for the first argument.
        bool valid = !indexText.empty() && r.ec == std::errc() &&
                     r.ptr == indexText.data() + indexText.size() && index < args.size();
        if (valid) {
            args[index].AppendTo(out, fmtText);
        } else {
            broken = true;
            // The placeholder is copied with its braces: "{5}" with two arguments shows as "{5}",
            // and the rest of the pattern is still filled.
            out.append(pattern.substr(i, close - i + 1));
        }
        i = close + 1;
    }
    // Logged once per call, however many placeholders were bad, and the text is returned all the
    // same.
    if (broken) {
        Log::Error("FormatPattern: bad pattern \"" + std::string(pattern) + "\" for " +
                   std::to_string(args.size()) + " argument(s)");
    }
    return out;
}

// Shares AppendFixed with the patterns, so rounding and the 0..20 limit are the same:
// FormatFixed(3.14159, 2) gives "3.14", like "{0:F2}".
std::string FormatFixed(double v, int decimals) {
    std::string out;
    AppendFixed(out, v, decimals);
    return out;
}

}  // namespace engine
