// JSON for the record codecs and Value: simdjson reads, our writer writes. Easy to get wrong: a float must
// read back bit for bit; text goes to double and then to float, and the rare midpoint case is settled by
// the neighbour whose shortest text reads as that double.
#include "engine/data/Json.h"

#include <simdjson.h>

#include <cmath>
#include <cstring>
#include <memory>

namespace engine::json {

namespace dom = simdjson::dom;

// Node keeps a simdjson element as plain bytes so the header stays free of simdjson.
struct NodeAccess {
    // Both asserts guard the memcpy calls below: an element has to fit Node's 16-byte buffer and
    // be trivially copyable, or copying its bytes would not give a valid element. If either stops
    // holding after a simdjson update, the build stops here.
    static_assert(sizeof(dom::element) <= sizeof(Node::_element));
    static_assert(std::is_trivially_copyable_v<dom::element>);
    // The copied element still refers to the parser's own document, so it can be used only as long
    // as the Document that produced the node.
    static dom::element Get(const Node& n) {
        dom::element e;
        std::memcpy(static_cast<void*>(&e), n._element, sizeof e);
        return e;
    }
    static Node Make(const dom::element& e) {
        Node n;
        std::memcpy(n._element, static_cast<const void*>(&e), sizeof e);
        return n;
    }
};

// The names carry their article because they are spliced into sentences such as "expected a
// string, got an array". Int and Uint share one name, since the split is about storage width and
// means nothing to whoever reads the message.
std::string_view KindName(Kind kind) {
    switch (kind) {
        case Kind::Null:
            return "null";
        case Kind::Bool:
            return "a boolean";
        case Kind::Int:
        case Kind::Uint:
            return "an integer";
        case Kind::Double:
            return "a number";
        case Kind::String:
            return "a string";
        case Kind::Array:
            return "an array";
        case Kind::Object:
            return "an object";
    }
    return "something else";
}

// The switch on type() has already settled the type, so value_unsafe() needs no error check.
// simdjson reports UINT64 only for what int64 cannot hold: 9223372036854775807 loads as Int,
// 9223372036854775808 as Uint. A string payload is a view into the parser's buffer and has to be
// copied before the Document goes away.
Kind Node::Load(Scalar& s) const {
    dom::element e = NodeAccess::Get(*this);
    switch (e.type()) {
        case dom::element_type::INT64:
            s.i = e.get_int64().value_unsafe();
            return Kind::Int;
        case dom::element_type::UINT64:
            s.u = e.get_uint64().value_unsafe();
            return Kind::Uint;
        case dom::element_type::DOUBLE:
            s.d = e.get_double().value_unsafe();
            return Kind::Double;
        case dom::element_type::STRING:
            s.s = e.get_string().value_unsafe();
            return Kind::String;
        case dom::element_type::BOOL:
            s.b = e.get_bool().value_unsafe();
            return Kind::Bool;
        case dom::element_type::NULL_VALUE:
            return Kind::Null;
        case dom::element_type::ARRAY:
            return Kind::Array;
        case dom::element_type::OBJECT:
            return Kind::Object;
    }
    return Kind::Null;
}

Kind Node::GetKind() const {
    Scalar s;
    return Load(s);
}

// simdjson keeps this count in 24 bits and saturates it at 0xFFFFFF, so use it as a hint for
// reserve(), as the codecs do, and not as a loop bound.
std::size_t Node::Size() const {
    dom::element e = NodeAccess::Get(*this);
    if (e.type() == dom::element_type::ARRAY) return e.get_array().value_unsafe().size();
    if (e.type() == dom::element_type::OBJECT) return e.get_object().value_unsafe().size();
    return 0;
}

// A node that is not an array counts as a finished loop and gives true, so a caller that wants a
// type error must check the kind first, as the vector codec does. False means that fn stopped the
// loop.
bool Node::ForEachItemImpl(ItemFn fn, void* ctx) const {
    dom::element e = NodeAccess::Get(*this);
    if (e.type() != dom::element_type::ARRAY) return true;
    std::size_t index = 0;
    dom::array array = e.get_array().value_unsafe();  // a copy: the result object is a temporary
    for (dom::element item : array) {
        if (!fn(ctx, index++, NodeAccess::Make(item))) return false;
    }
    return true;
}

// Repeated keys are delivered one by one in text order, which is what lets the last one win in the
// codecs. The key is a view into the parser's buffer, so keep a copy if it must outlive the
// document.
bool Node::ForEachMemberImpl(MemberFn fn, void* ctx) const {
    dom::element e = NodeAccess::Get(*this);
    if (e.type() != dom::element_type::OBJECT) return true;
    dom::object object = e.get_object().value_unsafe();
    for (dom::key_value_pair member : object) {
        if (!fn(ctx, member.key, NodeAccess::Make(member.value))) return false;
    }
    return true;
}

// Keeping the first message matters because the innermost codec fails first and knows the exact
// cause; a later, more general failure must not hide it.
bool ReadState::Fail(std::string message) {
    if (_error.empty()) _error = std::move(message);
    return false;
}

bool ReadState::FailType(std::string_view what, Kind got) {
    return Fail("expected " + std::string(what) + ", got " + std::string(KindName(got)));
}

void ReadState::UnwindKey(std::string_view key) {
    _reversePath.emplace_back(key);
}

void ReadState::UnwindIndex(std::size_t index) {
    std::string step(1, '[');
    step.append(std::to_string(index)).push_back(']');
    _reversePath.push_back(std::move(step));
}

// Walks the steps backwards to get outermost first. A dot goes before a member name unless it
// starts the path, and an index attaches directly, so "id", "[3]" under a root array reads
// "[3].id".
std::string ReadState::Message() const {
    if (_reversePath.empty()) return _error;
    std::string path;
    for (auto it = _reversePath.rbegin(); it != _reversePath.rend(); ++it) {
        bool index = !it->empty() && (*it)[0] == '[';
        if (!index && !path.empty()) path += '.';
        path += *it;
    }
    return "at " + path + ": " + _error;
}

namespace detail {

namespace {
std::string ShortNumber(long double v) {
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, static_cast<double>(v));
    // to_chars picks the shorter form for a double, so 100000 would print as "1e+05". Whole
    // numbers are therefore printed again as integers over the same buffer. The 1e18 bound keeps
    // the cast within long long.
    if (std::abs(v) < 1e18L && v == std::floor(v)) {
        r = std::to_chars(buf, buf + sizeof buf, static_cast<long long>(v));
    }
    return std::string(buf, r.ptr);
}
}  // namespace

// The offending value comes as text because it may have been an int64 or a uint64. Reading 300
// into a uint8_t member gives "integer 300 is out of range 0..255".
bool FailIntRange(ReadState& st, std::string_view got, long double lo, long double hi) {
    std::string hiText;
    // uint64 max does not fit long long; print it exactly anyway.
    if (hi > 9.2e18L) {
        hiText = std::to_string(std::numeric_limits<uint64_t>::max());
    } else {
        hiText = ShortNumber(hi);
    }
    return st.Fail("integer " + std::string(got) + " is out of range " + ShortNumber(lo) + ".." + hiText);
}

// Callers test this before casting to the integer type, since casting an out-of-range double is
// undefined. 1e2 passes as 100 and 1.5 fails. Infinity equals its own trunc, which is why
// finiteness is tested separately.
bool WholeInRange(double d, long double lo, long double hi) {
    if (!std::isfinite(d) || std::trunc(d) != d) return false;
    const long double v = d;
    return v >= lo && v <= hi;
}

// The number is printed from the parsed double, not from the source text, so 1e3 read into a
// uint8_t is reported as 1000.
bool FailWholeRange(ReadState& st, double got, long double lo, long double hi) {
    char buf[32];
    auto r = std::to_chars(buf, buf + sizeof buf, got);
    std::string hiText =
        hi > 9.2e18L ? std::to_string(std::numeric_limits<uint64_t>::max()) : ShortNumber(hi);
    return st.Fail("the number " + std::string(buf, r.ptr) + " is out of range " + ShortNumber(lo) + ".." +
                   hiText);
}

// The integer codec deals with whole doubles before it gets here, so the Double branch reports
// fractions: "expected an integer, got the number 1.5". s.d is meaningful for that kind only.
bool FailIntKind(ReadState& st, Kind got, const Scalar& s) {
    if (got == Kind::Double) {
        char buf[32];
        auto r = std::to_chars(buf, buf + sizeof buf, s.d);
        return st.Fail("expected an integer, got the number " + std::string(buf, r.ptr));
    }
    return st.FailType("an integer", got);
}

bool FailFloatRange(ReadState& st, double got) {
    char buf[32];
    auto r = std::to_chars(buf, buf + sizeof buf, got);
    return st.Fail("number " + std::string(buf, r.ptr) + " is beyond the range of a 32-bit float");
}

bool ToFloat(double d, float& out) {
    float f = static_cast<float>(d);
    // A finite double that becomes infinite as a float, such as 1e39, is refused, and out stays
    // untouched. A value just above the largest float that still rounds down to it is accepted.
    if (std::isinf(f) && !std::isinf(d)) return false;
    // Text is parsed to double first, then rounded again to float. That double rounding goes wrong only
    // when the double lands exactly on the midpoint between two floats: the cast then rounds to even,
    // although the text may have meant the other side (the shortest text of 7.038531e-26f does this).
    // Only then, pick the neighbour whose own shortest text reads as this double. With this, every finite
    // float written by Writer::Float reads back bit for bit (checked over all 2^32 patterns).
    if (static_cast<double>(f) != d && std::isfinite(f)) {
        // Steps from f towards d, so f and other are the two floats on either side of d.
        float other = std::nextafter(f, d > f ? INFINITY : -INFINITY);
        // The sum of two neighbouring floats is exact in double, so this equality is a true
        // midpoint test and needs no tolerance.
        if ((static_cast<double>(f) + static_cast<double>(other)) / 2 == d) {
            char buf[32];
            auto r = std::to_chars(buf, buf + sizeof buf, other);
            double back = 0;
            std::from_chars(buf, r.ptr, back);
            // Example: 1 + 2^-24 lies midway between 1 and 1 + 2^-23, and the cast picks 1. The
            // other float prints as "1.0000001", which reads back as a different double, so f
            // stays 1.
            if (back == d) f = other;
        }
    }
    out = f;
    return true;
}

namespace {

// Used as a stack: the first inUse parsers are leased, the rest are idle. Nested Documents on one
// thread each need their own parser, because a new parse overwrites the previous document of the
// same parser.
struct ParserPool {
    std::vector<std::unique_ptr<dom::parser>> parsers;
    std::size_t inUse = 0;
};

// One pool per thread means no locking, but a Document must be destroyed on the thread that
// created it.
thread_local ParserPool tPool;

// A parser that grew for one big document gives the memory back instead of keeping it for the thread's
// life. Capacity counts text bytes, and a parser holds about 15 bytes per byte of text it can take, so this
// keeps at most ~15 MiB per thread: levels, settings and catalogues stay below it, while a huge map's
// parsers (one per thread that read it) no longer sit under the chunks built from it.
constexpr std::size_t kKeepCapacity = 1u << 20;

}  // namespace

Document::Document() {
    // The pool grows only when every parser is leased. The unique_ptr keeps each parser at a fixed
    // address, so growing the vector does not disturb the pointers held by outer Documents.
    if (tPool.inUse == tPool.parsers.size()) tPool.parsers.push_back(std::make_unique<dom::parser>());
    _parser = tPool.parsers[tPool.inUse++].get();
}

// Releases the top slot of the stack, whichever Document is being destroyed. Documents must
// therefore die in reverse order of construction, as local variables do; any other order would
// hand out a parser still in use.
Document::~Document() {
    --tPool.inUse;
    auto& slot = tPool.parsers[tPool.inUse];
    // Replacing the parser frees the memory behind its nodes and strings. Even a parser that is
    // kept gets overwritten by the next lease, so nothing may hold a Node past this point.
    if (slot->capacity() > kKeepCapacity) slot = std::make_unique<dom::parser>();
}

bool Document::Parse(std::string_view text, Node& root, std::string& error) {
    if (text.empty()) {
        error = "malformed JSON: the text is empty";
        return false;
    }
    auto* parser = static_cast<dom::parser*>(_parser);
    dom::element e;
    // The final true lets simdjson copy the text into a padded buffer when needed. It reads beyond
    // the end of its input, so without this every caller would have to supply padding. A second
    // Parse on the same Document invalidates the earlier root.
    simdjson::error_code code = parser->parse(text.data(), text.size(), true).get(e);
    if (code != simdjson::SUCCESS) {
        error = "malformed JSON: " + std::string(simdjson::error_message(code));
        return false;
    }
    root = NodeAccess::Make(e);
    return true;
}

}  // namespace detail

namespace {

// to_chars gives "1" for 1.0f; a trailing ".0" keeps it visibly a float and keeps the sign of -0.0.
void AppendFloatText(std::string& out, const char* begin, const char* end) {
    out.append(begin, end);
    // Any character other than a digit after the sign, as in "0.1" or "1e+20", already marks the
    // text as a float. Only bare digits get the suffix: "1" becomes "1.0" and "-0" becomes "-0.0".
    const char* p = begin;
    if (p != end && *p == '-') ++p;
    for (; p != end; ++p) {
        if (*p < '0' || *p > '9') return;
    }
    out.append(".0");
}

const char kHex[] = "0123456789abcdef";

}  // namespace

void Writer::Float(float v) {
    if (std::isnan(v)) {
        v = 0.0f;
    } else if (std::isinf(v)) {
        v = v > 0 ? std::numeric_limits<float>::max() : -std::numeric_limits<float>::max();
    }
    char buf[32];
    // The float overload matters here: 0.1f gives "0.1", whereas widened to double it would print
    // as 0.10000000149011612.
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    AppendFloatText(_out, buf, r.ptr);
}

void Writer::Double(double v) {
    if (std::isnan(v)) {
        v = 0.0;
    } else if (std::isinf(v)) {
        v = v > 0 ? std::numeric_limits<double>::max() : -std::numeric_limits<double>::max();
    }
    char buf[40];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    AppendFloatText(_out, buf, r.ptr);
}

void Writer::String(std::string_view v) {
    _out.push_back('"');
    // Plain bytes are copied in runs, not one at a time; runStart marks the first byte not yet
    // written. For a"b the quote flushes a, the escape follows, and b goes out after the loop.
    std::size_t runStart = 0;
    for (std::size_t i = 0; i < v.size(); ++i) {
        // Without the unsigned cast, UTF-8 bytes from 0x80 up would be negative where char is
        // signed, and would be taken for control characters.
        unsigned char c = static_cast<unsigned char>(v[i]);
        if (c >= 0x20 && c != '"' && c != '\\') continue;
        _out.append(v.data() + runStart, i - runStart);
        runStart = i + 1;
        switch (c) {
            case '"':
                _out.append("\\\"");
                break;
            case '\\':
                _out.append("\\\\");
                break;
            case '\b':
                _out.append("\\b");
                break;
            case '\f':
                _out.append("\\f");
                break;
            case '\n':
                _out.append("\\n");
                break;
            case '\r':
                _out.append("\\r");
                break;
            case '\t':
                _out.append("\\t");
                break;
            default: {
                char esc[6] = {'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 15]};
                _out.append(esc, 6);
            }
        }
    }
    _out.append(v.data() + runStart, v.size() - runStart);
    _out.push_back('"');
}

void Writer::Key(std::string_view name) {
    // The comma and line break belong to the key, so the value that follows is written without a
    // separator. This needs an open object, because Separate looks at the innermost container's
    // flag.
    Separate();
    String(name);
    if (_pretty) {
        _out.append(": ");
    } else {
        _out.push_back(':');
    }
}

Value Value::MakeArray() {
    Value v;
    v._type = Type::Array;
    return v;
}

Value Value::MakeObject() {
    Value v;
    v._type = Type::Object;
    return v;
}

int64_t Value::AsInt64(int64_t fallback) const {
    if (!IsNumber()) return fallback;
    // The exact integer is used first, since its double copy loses digits beyond 2^53.
    if (_isInt) return _int;
    if (std::isnan(_double)) return fallback;
    if (_double <= -9223372036854775808.0) return std::numeric_limits<int64_t>::min();
    // 2^63 is exact as a double but the largest int64 is not, so the test uses >= 2^63. Both
    // bounds come before the cast, which is undefined outside the range: 1e19 gives the maximum,
    // -2.7 gives -2.
    if (_double >= 9223372036854775808.0) return std::numeric_limits<int64_t>::max();
    return static_cast<int64_t>(_double);
}

const std::string& Value::AsString() const {
    static const std::string kEmpty;
    return IsString() ? _string : kEmpty;
}

const Value::Array& Value::Items() const {
    static const Array kEmpty;
    return IsArray() ? _array : kEmpty;
}

// A plain call on a non-const Value picks this overload, and anything but an array or null loses
// its content. To look without converting, go through a const reference.
Value::Array& Value::Items() {
    if (IsNull()) _type = Type::Array;
    if (!IsArray()) {
        // Asking a scalar for its elements turns it into an empty array rather than failing.
        *this = MakeArray();
    }
    return _array;
}

const Value::Object& Value::Members() const {
    static const Object kEmpty;
    return IsObject() ? _object : kEmpty;
}

// Set and operator[] rely on this conversion, so using either on a string, number or array
// replaces it with an object.
Value::Object& Value::Members() {
    if (IsNull()) _type = Type::Object;
    if (!IsObject()) *this = MakeObject();
    return _object;
}

// A linear scan that returns the first match. The pointer goes stale once members are added or
// removed, because they live in a vector.
const Value* Value::Find(std::string_view key) const {
    if (!IsObject()) return nullptr;
    for (const auto& [k, v] : _object) {
        if (k == key) return &v;
    }
    return nullptr;
}

Value* Value::Find(std::string_view key) {
    return const_cast<Value*>(static_cast<const Value*>(this)->Find(key));
}

// Replacing keeps the member's position, and so the output order. Taking v by value means that an
// argument copied from this same object survives the vector growing. The returned reference is
// good only until the next append or erase.
Value& Value::Set(std::string_view key, Value v) {
    if (Value* existing = Find(key)) {
        *existing = std::move(v);
        return *existing;
    }
    auto& members = Members();
    members.emplace_back(std::string(key), std::move(v));
    return members.back().second;
}

// Even a plain lookup of an absent key inserts a null member; use Find to test for presence.
Value& Value::operator[](std::string_view key) {
    if (Value* existing = Find(key)) return *existing;
    return Set(key, Value());
}

bool Value::Erase(std::string_view key) {
    if (!IsObject()) return false;
    for (auto it = _object.begin(); it != _object.end(); ++it) {
        if (it->first == key) {
            _object.erase(it);
            return true;
        }
    }
    return false;
}

bool operator==(const Value& a, const Value& b) {
    if (a._type != b._type) return false;
    switch (a._type) {
        case Value::Type::Null:
            return true;
        case Value::Type::Bool:
            return a._bool == b._bool;
        case Value::Type::Number:
            // Two integers compare exactly, since 2^53 and 2^53 + 1 share one double. A mixed pair
            // compares as doubles, so 1 equals 1.0.
            if (a._isInt && b._isInt) return a._int == b._int;
            return a._double == b._double;
        case Value::Type::String:
            return a._string == b._string;
        case Value::Type::Array:
            return a._array == b._array;
        case Value::Type::Object:
            // Members compare as a sequence, so two objects with the same members in a different
            // order are unequal.
            return a._object == b._object;
    }
    return false;
}

void Codec<Value>::Write(Writer& w, const Value& v) {
    switch (v.GetType()) {
        case Value::Type::Null:
            w.Null();
            break;
        case Value::Type::Bool:
            w.Bool(v.AsBool());
            break;
        case Value::Type::Number:
            // Integers take their own path so that large ones keep every digit, while 1.0 is still
            // written as "1.0" and reads back as a double.
            if (v.IsInteger()) {
                w.Int(v.AsInt64());
            } else {
                w.Double(v.AsDouble());
            }
            break;
        case Value::Type::String:
            w.String(v.AsString());
            break;
        case Value::Type::Array:
            w.BeginArray();
            for (const Value& item : v.Items()) {
                w.Item();
                Write(w, item);
            }
            w.EndArray();
            break;
        case Value::Type::Object:
            w.BeginObject();
            for (const auto& [key, member] : v.Members()) {
                w.Key(key);
                Write(w, member);
            }
            w.EndObject();
            break;
    }
}

bool Codec<Value>::Read(Node n, Value& v, ReadState& st) {
    Scalar s;
    switch (n.Load(s)) {
        case Kind::Null:
            v = Value();
            return true;
        case Kind::Bool:
            v = Value(s.b);
            return true;
        case Kind::Int:
            v = Value(s.i);
            return true;
        case Kind::Uint:
            // Value has no unsigned storage, so these integers are rounded to a double:
            // 18446744073709551615 becomes 2^64.
            v = Value(static_cast<double>(s.u));
            return true;
        case Kind::Double:
            v = Value(s.d);
            return true;
        case Kind::String:
            v = Value(s.s);
            return true;
        case Kind::Array: {
            v = Value::MakeArray();
            auto& items = v.Items();
            items.reserve(n.Size());
            return n.ForEachItem([&](std::size_t index, Node item) {
                // The element is built in place and filled by the recursive call, which does not
                // touch this vector, so back() stays valid. On failure the half-read element
                // remains, and the caller must discard v.
                items.emplace_back();
                if (Read(item, items.back(), st)) return true;
                st.UnwindIndex(index);
                return false;
            });
        }
        case Kind::Object: {
            v = Value::MakeObject();
            return n.ForEachMember([&](std::string_view key, Node member) {
                Value inner;
                if (!Read(member, inner, st)) {
                    st.UnwindKey(key);
                    return false;
                }
                // A repeated key replaces the earlier value, as it does for records.
                v.Set(key, std::move(inner));
                return true;
            });
        }
    }
    // Each known kind returns inside the switch, so this catches only a value outside the enum.
    return st.Fail("unknown JSON value");
}

Result<Value> Parse(std::string_view text) {
    return Read<Value>(text);
}

std::string Write(const Value& value, bool pretty) {
    return ToJson(value, pretty);
}

}  // namespace engine::json
