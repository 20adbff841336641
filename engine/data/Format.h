#pragma once

// Text from positional patterns, as the game's strings use them: "{0} {1}", "{0}: {1}", "{0} : {1}%".
// A placeholder is {N} or {N:format}; format "F2" (or "f2") gives 2 decimals, "0.0" / "0.00" give 1 / 2
// decimals. "{{" and "}}" stand for literal braces. A placeholder whose index has no argument, or a broken
// brace, is kept as literal text and logged as an error (a bad translation must not stop the game).
// Numbers use '.' whatever the system locale; floats print in their shortest exact form ("0.1", "2").

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

namespace engine {

// One argument of FormatPattern: a string, a character, a bool or a number.
class FormatArg {
public:
    enum class Kind : uint8_t { Text, Int, Uint, Float, Double, Bool };

    FormatArg(std::string_view v) : _kind(Kind::Text), _text(v) {}
    FormatArg(const char* v) : _kind(Kind::Text), _text(v ? v : "") {}
    FormatArg(const std::string& v) : _kind(Kind::Text), _text(v) {}
    FormatArg(bool v) : _kind(Kind::Bool), _int(v) {}
    FormatArg(char v) : _kind(Kind::Text), _char(v), _text(&_char, 1) {}
    template <class T>
    requires(std::is_integral_v<T> && !std::is_same_v<T, bool> && !std::is_same_v<T, char>) FormatArg(T v) {
        if constexpr (std::is_signed_v<T>) {
            _kind = Kind::Int;
            _int = v;
        } else {
            _kind = Kind::Uint;
            _uint = v;
        }
    }
    template <class T>
    requires std::is_enum_v<T> FormatArg(T v) : FormatArg(static_cast<std::underlying_type_t<T>>(v)) {}
    FormatArg(float v) : _kind(Kind::Float), _double(v) {}
    FormatArg(double v) : _kind(Kind::Double), _double(v) {}
    FormatArg(const FormatArg& o) { *this = o; }
    FormatArg& operator=(const FormatArg& o) {
        _kind = o._kind;
        _int = o._int;
        _uint = o._uint;
        _double = o._double;
        _char = o._char;
        _text = o._text.data() == &o._char ? std::string_view(&_char, 1) : o._text;
        return *this;
    }

    // Appends this argument to out; format is the part after ':' (may be empty).
    void AppendTo(std::string& out, std::string_view format) const;

private:
    Kind _kind = Kind::Text;
    int64_t _int = 0;
    uint64_t _uint = 0;
    double _double = 0;
    char _char = 0;
    std::string_view _text;
};

// Fills pattern's placeholders from args (see the top of this file).
std::string FormatPatternList(std::string_view pattern, std::span<const FormatArg> args);

// Fills pattern's placeholders: FormatPattern("{0} : {1}%", "Level", 50) == "Level : 50%".
template <class... Args>
std::string FormatPattern(std::string_view pattern, const Args&... args) {
    const std::array<FormatArg, sizeof...(Args)> list{FormatArg(args)...};
    return FormatPatternList(pattern, list);
}

// v with exactly `decimals` digits after '.' ("F2" style), rounded from the exact binary value (a tie
// such as 2.25 to 1 decimal goes to even: "2.2"); decimals is clamped to 0..20.
std::string FormatFixed(double v, int decimals);

}  // namespace engine
