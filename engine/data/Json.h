#pragma once

// JSON for records: a type lists its fields once and generic code reads and writes it.
//
//   struct BlockEntity {
//       int16_t id = 0;
//       int32_t x = 0, y = 0, z = 0;
//       static constexpr auto JsonFields() {
//           return std::make_tuple(engine::json::Field("id", &BlockEntity::id),
//                                  engine::json::Field("x", &BlockEntity::x), ...);
//       }
//   };
//
// Supported members: bool, every integer width, float, double, std::string, enums (as their integer),
// std::vector<X>, std::optional<X>, nested records, engine::json::Value. Other folders add a type by
// specialising engine::json::Codec<T> (see Codec below).
//
// Reading (simdjson): members in any order, unknown members ignored, absent members keep the default,
// duplicate members: the last one wins. An integer member also takes a whole number written with a fraction
// or an exponent (1.0, 1e2). Errors: malformed text, a wrong JSON type, an integer out of range of the
// member's width, a number that is not whole where an integer is expected, a number beyond the range of a
// float member. A JSON null is accepted only by optional members and Value.
//
// Writing: pretty = members in declaration order, `"name": value`, one member or array element per line,
// 4 spaces per nesting level (a Writer may be given another width), empty arrays `[]`, empty objects `{}`, no final line feed. Compact = no
// whitespace at all. Integers in plain decimal. Floats and doubles in the shortest text that reads back
// to the same value (std::to_chars), with ".0" added when that text is a bare integer, so -0.0 stays
// "-0.0" and reads back with its sign. NaN is written as 0.0 and +-infinity as the largest finite value
// of its type (JSON has no form for them). Strings: `"` and `\` escaped, \b \f \n \r \t in their short
// form, other control characters as \u00XX, every other byte (UTF-8) passed through unchanged. Reading
// decodes every escape, surrogate pairs included. An optional member is written only when it is set.

#include <charconv>
#include <cmath>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/data/Result.h"

namespace engine::json {

template <class T>
using Result = engine::Result<T>;

// Thrown by ReadOrThrow, for callers whose contract is to raise.
class JsonError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One field of a record: its JSON name and the member it maps to.
template <class C, class M>
struct Field {
    std::string_view name;
    M C::*member;
    constexpr Field(std::string_view fieldName, M C::*fieldMember) : name(fieldName), member(fieldMember) {}
};

// A record is any type with a static JsonFields() returning a tuple of Field.
template <class T>
concept Record = requires {
    T::JsonFields();
};

// The JSON kind of a parsed value. Int holds what fits int64, Uint only larger integers.
enum class Kind : uint8_t { Null, Bool, Int, Uint, Double, String, Array, Object };

// A readable name of a kind for messages ("a string", "an array", ...).
std::string_view KindName(Kind kind);

// The payload of a scalar node; only the part matching the kind is set.
struct Scalar {
    bool b = false;
    int64_t i = 0;
    uint64_t u = 0;
    double d = 0;
    std::string_view s;
};

// A view of one value of a parsed document; valid while the document lives (during a Codec's Read).
class Node {
public:
    // The kind of this value and, for scalars, its payload.
    Kind Load(Scalar& out) const;
    // The kind of this value.
    Kind GetKind() const;
    // Number of elements of an array or members of an object; 0 otherwise.
    std::size_t Size() const;
    // Calls f(index, Node) for each array element until f returns false; returns false if it did.
    template <class F>
    bool ForEachItem(F&& f) const {
        return ForEachItemImpl([](void* ctx, std::size_t i, Node n) { return (*static_cast<F*>(ctx))(i, n); },
                               &f);
    }
    // Calls f(key, Node) for each object member in text order until f returns false.
    template <class F>
    bool ForEachMember(F&& f) const {
        return ForEachMemberImpl(
            [](void* ctx, std::string_view k, Node n) { return (*static_cast<F*>(ctx))(k, n); }, &f);
    }

private:
    using ItemFn = bool (*)(void*, std::size_t, Node);
    using MemberFn = bool (*)(void*, std::string_view, Node);
    bool ForEachItemImpl(ItemFn fn, void* ctx) const;
    bool ForEachMemberImpl(MemberFn fn, void* ctx) const;
    friend struct NodeAccess;
    alignas(8) unsigned char _element[16] = {};
};

// Carries the first error of a read and the path to where it happened.
class ReadState {
public:
    // Records the error (the first one wins) and returns false, so codecs can `return st.Fail(...)`.
    bool Fail(std::string message);
    // Fails with "expected <what>, got <kind of node>".
    bool FailType(std::string_view what, Kind got);
    // Adds a path step while an error unwinds: a member name or an array index.
    void UnwindKey(std::string_view key);
    void UnwindIndex(std::size_t index);
    // "at CommonBlocks[3].id: <message>", or just the message at the top level.
    std::string Message() const;

private:
    std::string _error;
    std::vector<std::string> _reversePath;
};

// Builds JSON text into one string; codecs call these in order and the writer adds the separators.
class Writer {
public:
    // `indent`: spaces per nesting level of the pretty form.
    Writer(std::string& out, bool pretty, int indent = 4) : _out(out), _pretty(pretty), _indent(indent) {}

    // Scalars: null, true/false, integers in plain decimal.
    void Null() { _out.append("null"); }
    void Bool(bool v) { _out.append(v ? "true" : "false"); }
    void Int(int64_t v) {
        char buf[24];
        auto r = std::to_chars(buf, buf + sizeof buf, v);
        _out.append(buf, r.ptr);
    }
    void Uint(uint64_t v) {
        char buf[24];
        auto r = std::to_chars(buf, buf + sizeof buf, v);
        _out.append(buf, r.ptr);
    }
    // Shortest text reading back to the same float (see the top of this file for NaN, infinity, -0).
    void Float(float v);
    // Same for double.
    void Double(double v);
    // A quoted, escaped string.
    void String(std::string_view v);

    // Opens an object; each member is Key() followed by one value.
    void BeginObject() { Open('{'); }
    void Key(std::string_view name);
    void EndObject() { Close('}'); }
    // Opens an array; each element is Item() followed by one value.
    void BeginArray() { Open('['); }
    void Item() { Separate(); }
    void EndArray() { Close(']'); }

    // True for the pretty form.
    bool Pretty() const { return _pretty; }
    // The text written so far (to append raw, already valid JSON).
    std::string& Out() { return _out; }

private:
    void Open(char c) {
        _out.push_back(c);
        _empty.push_back(true);
    }
    void Close(char c) {
        bool wasEmpty = _empty.back();
        _empty.pop_back();
        if (_pretty && !wasEmpty) NewLine();
        _out.push_back(c);
    }
    void Separate() {
        if (_empty.back()) {
            _empty.back() = false;
        } else {
            _out.push_back(',');
        }
        if (_pretty) NewLine();
    }
    void NewLine() {
        _out.push_back('\n');
        _out.append(_empty.size() * std::size_t(_indent), ' ');
    }

    std::string& _out;
    bool _pretty;
    int _indent;
    std::vector<bool> _empty;  // one per open container: nothing written into it yet
};

// The extension point: Codec<T> has
//   static void Write(Writer& w, const T& value);
//   static bool Read(Node node, T& value, ReadState& state);   // false after state.Fail(...)
// Specialise it in namespace engine::json for a new type.
template <class T>
struct Codec;

// True when T can be read and written.
template <class T>
concept Supported = requires(Writer& w, const T& c, T& m, Node n, ReadState& s) {
    Codec<T>::Write(w, c);
    { Codec<T>::Read(n, m, s) } -> std::same_as<bool>;
};

namespace detail {
bool FailIntRange(ReadState& st, std::string_view got, long double lo, long double hi);
bool FailIntKind(ReadState& st, Kind got, const Scalar& s);
// True when d is a whole number within lo..hi.
bool WholeInRange(double d, long double lo, long double hi);
bool FailWholeRange(ReadState& st, double got, long double lo, long double hi);
bool FailFloatRange(ReadState& st, double got);
// Rounds a parsed double to the float that its shortest text meant (see Json.cpp).
bool ToFloat(double d, float& out);
template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};
}  // namespace detail

template <>
struct Codec<bool> {
    static void Write(Writer& w, bool v) { w.Bool(v); }
    static bool Read(Node n, bool& v, ReadState& st) {
        Scalar s;
        Kind k = n.Load(s);
        if (k != Kind::Bool) return st.FailType("true or false", k);
        v = s.b;
        return true;
    }
};

template <class T>
requires(std::is_integral_v<T> && !std::is_same_v<T, bool>) struct Codec<T> {
    static void Write(Writer& w, T v) {
        if constexpr (std::is_signed_v<T>) {
            w.Int(v);
        } else {
            w.Uint(v);
        }
    }
    static bool Read(Node n, T& v, ReadState& st) {
        Scalar s;
        Kind k = n.Load(s);
        if (k == Kind::Int) {
            if (std::in_range<T>(s.i)) {
                v = static_cast<T>(s.i);
                return true;
            }
            return detail::FailIntRange(st, std::to_string(s.i), (long double)std::numeric_limits<T>::min(),
                                        (long double)std::numeric_limits<T>::max());
        }
        if (k == Kind::Uint) {
            if (std::in_range<T>(s.u)) {
                v = static_cast<T>(s.u);
                return true;
            }
            return detail::FailIntRange(st, std::to_string(s.u), (long double)std::numeric_limits<T>::min(),
                                        (long double)std::numeric_limits<T>::max());
        }
        if (k == Kind::Double) {
            // A whole number written with a fraction or an exponent (1.0, 1e2) by another tool.
            if (detail::WholeInRange(s.d, (long double)std::numeric_limits<T>::min(),
                                     (long double)std::numeric_limits<T>::max())) {
                v = static_cast<T>(static_cast<long double>(s.d));
                return true;
            }
            if (std::isfinite(s.d) && std::trunc(s.d) == s.d)
                return detail::FailWholeRange(st, s.d, (long double)std::numeric_limits<T>::min(),
                                              (long double)std::numeric_limits<T>::max());
        }
        return detail::FailIntKind(st, k, s);
    }
};

template <>
struct Codec<float> {
    static void Write(Writer& w, float v) { w.Float(v); }
    static bool Read(Node n, float& v, ReadState& st) {
        Scalar s;
        Kind k = n.Load(s);
        switch (k) {
            case Kind::Int:
                v = static_cast<float>(s.i);
                return true;
            case Kind::Uint:
                v = static_cast<float>(s.u);
                return true;
            case Kind::Double:
                if (detail::ToFloat(s.d, v)) return true;
                return detail::FailFloatRange(st, s.d);
            default:
                return st.FailType("a number", k);
        }
    }
};

template <>
struct Codec<double> {
    static void Write(Writer& w, double v) { w.Double(v); }
    static bool Read(Node n, double& v, ReadState& st) {
        Scalar s;
        Kind k = n.Load(s);
        switch (k) {
            case Kind::Int:
                v = static_cast<double>(s.i);
                return true;
            case Kind::Uint:
                v = static_cast<double>(s.u);
                return true;
            case Kind::Double:
                v = s.d;
                return true;
            default:
                return st.FailType("a number", k);
        }
    }
};

template <>
struct Codec<std::string> {
    static void Write(Writer& w, const std::string& v) { w.String(v); }
    static bool Read(Node n, std::string& v, ReadState& st) {
        Scalar s;
        Kind k = n.Load(s);
        if (k != Kind::String) return st.FailType("a string", k);
        v.assign(s.s);
        return true;
    }
};

template <class T>
requires std::is_enum_v<T>
struct Codec<T> {
    using U = std::underlying_type_t<T>;
    static void Write(Writer& w, T v) { Codec<U>::Write(w, static_cast<U>(v)); }
    static bool Read(Node n, T& v, ReadState& st) {
        U u{};
        if (!Codec<U>::Read(n, u, st)) return false;
        v = static_cast<T>(u);
        return true;
    }
};

template <class T>
struct Codec<std::vector<T>> {
    static void Write(Writer& w, const std::vector<T>& v) {
        w.BeginArray();
        for (const auto& item : v) {
            w.Item();
            Codec<T>::Write(w, item);
        }
        w.EndArray();
    }
    static bool Read(Node n, std::vector<T>& v, ReadState& st) {
        if (n.GetKind() != Kind::Array) return st.FailType("an array", n.GetKind());
        v.clear();
        v.reserve(n.Size());
        return n.ForEachItem([&](std::size_t index, Node item) {
            T element{};
            if (!Codec<T>::Read(item, element, st)) {
                st.UnwindIndex(index);
                return false;
            }
            v.push_back(std::move(element));
            return true;
        });
    }
};

template <class T>
struct Codec<std::optional<T>> {
    static void Write(Writer& w, const std::optional<T>& v) {
        if (v) {
            Codec<T>::Write(w, *v);
        } else {
            w.Null();
        }
    }
    static bool Read(Node n, std::optional<T>& v, ReadState& st) {
        if (n.GetKind() == Kind::Null) {
            v.reset();
            return true;
        }
        T inner{};
        if (!Codec<T>::Read(n, inner, st)) return false;
        v = std::move(inner);
        return true;
    }
};

template <Record T>
struct Codec<T> {
    static void Write(Writer& w, const T& v) {
        w.BeginObject();
        std::apply([&](const auto&... field) { (WriteField(w, v, field), ...); }, Fields());
        w.EndObject();
    }
    static bool Read(Node n, T& v, ReadState& st) {
        if (n.GetKind() != Kind::Object) return st.FailType("an object", n.GetKind());
        return n.ForEachMember([&](std::string_view key, Node value) {
            bool matched = false;
            bool ok = true;
            std::apply(
                [&](const auto&... field) {
                    ((!matched && field.name == key ? (matched = true, ok = ReadField(value, v, field, st))
                                                    : false),
                     ...);
                },
                Fields());
            if (!ok) st.UnwindKey(key);
            return ok;
        });
    }

private:
    static constexpr auto Fields() { return T::JsonFields(); }

    template <class C, class M>
    static void WriteField(Writer& w, const T& v, const Field<C, M>& field) {
        static_assert(Supported<M>, "this member type has no engine::json::Codec");
        const M& member = v.*(field.member);
        if constexpr (detail::IsOptional<M>::value) {
            if (!member) return;
        }
        w.Key(field.name);
        Codec<M>::Write(w, member);
    }
    template <class C, class M>
    static bool ReadField(Node n, T& v, const Field<C, M>& field, ReadState& st) {
        return Codec<M>::Read(n, v.*(field.member), st);
    }
};

// Appends the JSON text of value to out.
template <Supported T>
void AppendJson(std::string& out, const T& value, bool pretty) {
    Writer w(out, pretty);
    Codec<T>::Write(w, value);
}

// The JSON text of value, pretty or compact.
template <Supported T>
std::string ToJson(const T& value, bool pretty = false) {
    std::string out;
    out.reserve(256);
    AppendJson(out, value, pretty);
    return out;
}

namespace detail {
// Parses text with a parser leased from this thread's pool; the root stays valid while this lives.
class Document {
public:
    Document();
    ~Document();
    Document(const Document&) = delete;
    Document& operator=(const Document&) = delete;
    // Parses text; on failure returns false with a message in error.
    bool Parse(std::string_view text, Node& root, std::string& error);

private:
    void* _parser;
};
}  // namespace detail

// Parses text into a new T (default-constructed first, so absent members keep their defaults).
template <Supported T>
Result<T> Read(std::string_view text) {
    detail::Document doc;
    Node root;
    std::string error;
    if (!doc.Parse(text, root, error)) return Result<T>::Failure(std::move(error));
    T value{};
    ReadState st;
    if (!Codec<T>::Read(root, value, st)) return Result<T>::Failure(st.Message());
    return Result<T>(std::move(value));
}

// Parses text into a new T or throws JsonError with the reason.
template <Supported T>
T ReadOrThrow(std::string_view text) {
    Result<T> r = Read<T>(text);
    if (!r.ok()) throw JsonError("invalid JSON: " + r.error());
    return std::move(r).value();
}

// A free-form JSON value for code without a record type (remote config, analytics lines).
// Objects keep their members in text order.
class Value {
public:
    enum class Type : uint8_t { Null, Bool, Number, String, Array, Object };
    using Array = std::vector<Value>;
    using Member = std::pair<std::string, Value>;
    using Object = std::vector<Member>;

    Value() = default;
    Value(std::nullptr_t) {}
    Value(bool v) : _type(Type::Bool), _bool(v) {}
    // Any integer; one beyond the int64 range is kept as a double.
    template <class T>
    requires(std::is_integral_v<T> && !std::is_same_v<T, bool>) Value(T v)
        : _type(Type::Number), _double(static_cast<double>(v)) {
        if (std::in_range<int64_t>(v)) {
            _isInt = true;
            _int = static_cast<int64_t>(v);
        }
    }
    Value(double v) : _type(Type::Number), _double(v) {}
    Value(const char* v) : _type(Type::String), _string(v) {}
    Value(std::string_view v) : _type(Type::String), _string(v) {}
    Value(std::string v) : _type(Type::String), _string(std::move(v)) {}
    // An empty array / object.
    static Value MakeArray();
    static Value MakeObject();

    Type GetType() const { return _type; }
    bool IsNull() const { return _type == Type::Null; }
    bool IsBool() const { return _type == Type::Bool; }
    bool IsNumber() const { return _type == Type::Number; }
    // A number that was written without fraction or exponent and fits int64.
    bool IsInteger() const { return _type == Type::Number && _isInt; }
    bool IsString() const { return _type == Type::String; }
    bool IsArray() const { return _type == Type::Array; }
    bool IsObject() const { return _type == Type::Object; }

    // The bool, or fallback for any other type.
    bool AsBool(bool fallback = false) const { return IsBool() ? _bool : fallback; }
    // The number as double, or fallback.
    double AsDouble(double fallback = 0) const { return IsNumber() ? _double : fallback; }
    // The number as int64 (a fractional number truncated toward zero, clamped), or fallback.
    int64_t AsInt64(int64_t fallback = 0) const;
    // The string, or an empty string for any other type.
    const std::string& AsString() const;

    // Array elements (empty for a non-array); the mutable form turns a null into an array.
    const Array& Items() const;
    Array& Items();
    // Object members in order (empty for a non-object); the mutable form turns a null into an object.
    const Object& Members() const;
    Object& Members();
    // Number of array elements or object members.
    std::size_t Size() const { return IsArray() ? _array.size() : IsObject() ? _object.size() : 0; }

    // The member with this key, or nullptr (also for a non-object).
    const Value* Find(std::string_view key) const;
    Value* Find(std::string_view key);
    // Sets a member, replacing one of the same key in place or appending it.
    Value& Set(std::string_view key, Value v);
    // The member with this key, appended as null when absent (a null value becomes an object).
    Value& operator[](std::string_view key);
    // Removes a member; true if there was one.
    bool Erase(std::string_view key);
    // Appends an array element.
    void Push(Value v) { Items().push_back(std::move(v)); }

    // Same type and content; numbers compare by value.
    friend bool operator==(const Value& a, const Value& b);

private:
    Type _type = Type::Null;
    bool _bool = false;
    bool _isInt = false;
    int64_t _int = 0;
    double _double = 0;
    std::string _string;
    Array _array;
    Object _object;
};

// Parses any JSON text into a Value.
Result<Value> Parse(std::string_view text);
// Writes a Value in the pretty or compact form.
std::string Write(const Value& value, bool pretty = false);

template <>
struct Codec<Value> {
    static void Write(Writer& w, const Value& v);
    static bool Read(Node n, Value& v, ReadState& st);
};

}  // namespace engine::json
