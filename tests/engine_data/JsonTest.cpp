/*
 * Tests reading and writing JSON, both for C++ structs and for the free-form json::Value. A struct
 * takes part by listing its members in JsonFields(), or through a Codec specialization when its
 * JSON is not an object of its members. Most tests write a value with ToJson, read it back with
 * Read and compare; the others fix the exact text written or the error message, including the path
 * to the faulty member. The structs declared here are shared by many tests, so their member types,
 * defaults and field order are part of the expected results.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <map>

#include "engine/data/Json.h"

namespace {

namespace json = engine::json;

// The smallest struct used for reading. The 16-bit id and 32-bit coordinates set the ranges quoted
// in the error cases, and the zero defaults are what absent members keep.
struct Block {
    int16_t id = 0;
    int32_t x = 0, y = 0, z = 0;
    // Pairs each JSON name with a pointer to member, so one list serves both reading and writing.
    // Members are written in this order, but may be read in any order.
    static constexpr auto JsonFields() {
        return std::make_tuple(json::Field("id", &Block::id), json::Field("x", &Block::x),
                               json::Field("y", &Block::y), json::Field("z", &Block::z));
    }
    // Lets whole blocks, vectors of blocks and an optional block be compared with EXPECT_EQ.
    bool operator==(const Block&) const = default;
};

struct Start {
    float posX = 0, posY = 0, posZ = 0, rotY = 0;
    static constexpr auto JsonFields() {
        return std::make_tuple(json::Field("posX", &Start::posX), json::Field("posY", &Start::posY),
                               json::Field("posZ", &Start::posZ), json::Field("rotY", &Start::rotY));
    }
};

// Adds arrays and a nested object, which gives error paths such as Common[1].id and StartAt.posX.
struct Level {
    std::vector<Block> Common;
    std::vector<Block> Hurt;
    Start StartAt;
    static constexpr auto JsonFields() {
        return std::make_tuple(json::Field("Common", &Level::Common), json::Field("Hurt", &Level::Hurt),
                               json::Field("StartAt", &Level::StartAt));
    }
};

// Travels as its underlying integer; the name "Hurt" in the JSON is refused.
enum class Layer : int32_t { Common = 0, Hurt = 1, Finish = 2 };

// One member for each kind of value supported. It has no operator==, so tests compare it member by
// member or through its JSON text.
struct Everything {
    bool flag = false;
    int8_t i8 = 0;
    uint8_t u8 = 0;
    int16_t i16 = 0;
    uint16_t u16 = 0;
    int32_t i32 = 0;
    uint32_t u32 = 0;
    int64_t i64 = 0;
    uint64_t u64 = 0;
    float f = 0;
    double d = 0;
    // Not empty, so a test can tell a kept default from a string that was reset.
    std::string name = "Block";
    Layer layer = Layer::Common;
    std::vector<std::vector<int>> grid;
    // std::vector<bool> hands out proxy objects instead of bool references, so its elements cannot
    // be read in place like those of other vectors.
    std::vector<bool> bits;
    // An unset optional is left out when writing; on reading, both a missing member and null leave
    // it unset.
    std::optional<int> maybe;
    std::optional<Block> maybeBlock;
    static constexpr auto JsonFields() {
        return std::make_tuple(json::Field("flag", &Everything::flag), json::Field("i8", &Everything::i8),
                               json::Field("u8", &Everything::u8), json::Field("i16", &Everything::i16),
                               json::Field("u16", &Everything::u16), json::Field("i32", &Everything::i32),
                               json::Field("u32", &Everything::u32), json::Field("i64", &Everything::i64),
                               json::Field("u64", &Everything::u64), json::Field("f", &Everything::f),
                               json::Field("d", &Everything::d), json::Field("name", &Everything::name),
                               json::Field("layer", &Everything::layer),
                               json::Field("grid", &Everything::grid), json::Field("bits", &Everything::bits),
                               json::Field("maybe", &Everything::maybe),
                               json::Field("maybeBlock", &Everything::maybeBlock));
    }
};

// Keeps float and double apart, because each has its own shortest text and its own rounding on
// reading.
struct Floats {
    float f = 0;
    double d = 0;
    static constexpr auto JsonFields() {
        return std::make_tuple(json::Field("f", &Floats::f), json::Field("d", &Floats::d));
    }
};

struct Text {
    std::string s;
    static constexpr auto JsonFields() { return std::make_tuple(json::Field("s", &Text::s)); }
};

// A type from "another folder": written as a two-element array through the Codec extension point.
struct Pair2 {
    float a = 0, b = 0;
};

}  // namespace

// A specialization has to be declared in a namespace enclosing the template, so the unnamed
// namespace is closed before it and opened again after.
template <>
struct engine::json::Codec<Pair2> {
    static void Write(Writer& w, const Pair2& v) {
        w.BeginArray();
        // Item() is called before each array element, and the value follows.
        w.Item();
        w.Float(v.a);
        w.Item();
        w.Float(v.b);
        w.EndArray();
    }
    static bool Read(Node n, Pair2& v, ReadState& st) {
        std::vector<float> parts;
        // Lets the vector codec check that this is an array of numbers, and passes its failure on.
        if (!Codec<std::vector<float>>::Read(n, parts, st)) return false;
        // The vector codec takes any length, so the count is checked here. The codec gives only
        // the reason; the reader puts "at p: " in front of it.
        if (parts.size() != 2) return st.Fail("expected two numbers");
        v = {parts[0], parts[1]};
        return true;
    }
};

namespace {

struct WithPair {
    Pair2 p;
    // Takes whatever JSON stands there, without a fixed type.
    json::Value extra;
    static constexpr auto JsonFields() {
        return std::make_tuple(json::Field("p", &WithPair::p), json::Field("extra", &WithPair::extra));
    }
};

// Compares bit patterns because == calls 0.0 and -0.0 equal and would miss a lost sign.
uint32_t Bits(float f) {
    return std::bit_cast<uint32_t>(f);
}
uint64_t Bits(double d) {
    return std::bit_cast<uint64_t>(d);
}

TEST(JsonFloats, RoundTripBitForBit) {
    // Covers both zeros, denormals, the limits of the range and values with long fractions.
    // Reading a float's text as a double and then narrowing it rounds twice, which can end on the
    // neighbouring float; 7.038531e-26 is such a value.
    const float floats[] = {0.0f,
                            -0.0f,
                            1.0f,
                            -1.5f,
                            0.1f,
                            1.0f / 3.0f,
                            1e-45f,  // smallest denormal
                            std::numeric_limits<float>::denorm_min() * 12345,
                            1.1754942e-38f,  // largest denormal
                            std::numeric_limits<float>::min(),
                            3.4028235e38f,
                            -3.4028235e38f,
                            7.038531e-26f,  // its shortest text rounds wrongly through double
                            -7.038531e-26f,
                            16777216.0f,
                            123456792.0f,
                            1e10f,
                            2.5e-7f,
                            90.0f};
    const double doubles[] = {0.0,
                              -0.0,
                              0.1,
                              1.0 / 3.0,
                              5e-324,
                              std::numeric_limits<double>::max(),
                              std::numeric_limits<double>::min(),
                              -123456789.125,
                              1e300,
                              2.0};
    // Indentation must not affect the numbers, so both layouts are checked.
    for (bool pretty : {false, true}) {
        for (float f : floats) {
            Floats in;
            in.f = f;
            std::string text = json::ToJson(in, pretty);
            auto out = json::Read<Floats>(text);
            ASSERT_TRUE(out.ok()) << text << ": " << out.error();
            EXPECT_EQ(Bits(out.value().f), Bits(f)) << text;
        }
        for (double d : doubles) {
            Floats in;
            in.d = d;
            std::string text = json::ToJson(in, pretty);
            auto out = json::Read<Floats>(text);
            ASSERT_TRUE(out.ok()) << text << ": " << out.error();
            EXPECT_EQ(Bits(out.value().d), Bits(d)) << text;
        }
    }
}

TEST(JsonFloats, TextForm) {
    // Whole values keep a ".0" so that they still look like floating-point numbers. JSON has no
    // spelling for NaN or infinity: NaN is written as 0.0 and an infinity as the largest finite
    // float with the same sign.
    const std::pair<float, const char*> cases[] = {
        {0.0f, "0.0"},
        {-0.0f, "-0.0"},
        {1.0f, "1.0"},
        {0.5f, "0.5"},
        {0.1f, "0.1"},
        {-90.0f, "-90.0"},
        {1e10f, "1e+10"},
        {std::numeric_limits<float>::quiet_NaN(), "0.0"},
        {std::numeric_limits<float>::infinity(), "3.4028235e+38"},
        {-std::numeric_limits<float>::infinity(), "-3.4028235e+38"},
    };
    for (auto [value, text] : cases) EXPECT_EQ(json::ToJson(value), text);
    // A double gets its own shortest text, not the digits of a nearby float.
    EXPECT_EQ(json::ToJson(0.1), "0.1");
    EXPECT_EQ(json::ToJson(std::numeric_limits<double>::quiet_NaN()), "0.0");
}

// Unknown members are skipped with everything nested in them, and members absent from the text
// keep the defaults of the struct.
TEST(JsonRead, UnknownMembersDefaultsAndOrder) {
    auto r = json::Read<Everything>(
        R"({"u8": 7, "unknown": {"deep": [1, {"x": null}]}, "name": "Stone", "flag": true, "extra": 5})");
    ASSERT_TRUE(r.ok()) << r.error();
    const Everything& e = r.value();
    EXPECT_TRUE(e.flag);
    EXPECT_EQ(e.u8, 7);
    EXPECT_EQ(e.name, "Stone");
    EXPECT_EQ(e.i32, 0);
    EXPECT_EQ(e.layer, Layer::Common);
    EXPECT_FALSE(e.maybe.has_value());
    EXPECT_FALSE(e.maybeBlock.has_value());

    // Reversed member order and a repeated member (the later one wins).
    auto b = json::Read<Block>(R"({"z": 3, "y": 2, "x": 1, "id": 9, "x": -4})");
    ASSERT_TRUE(b.ok()) << b.error();
    // In order id, x, y, z: x was first read as 1 and then replaced by the later -4.
    EXPECT_EQ(b.value(), (Block{9, -4, 2, 3}));

    auto defaults = json::Read<Everything>("{}");
    ASSERT_TRUE(defaults.ok());
    EXPECT_EQ(defaults.value().name, "Block");
}

TEST(JsonRead, AllSupportedTypesRoundTrip) {
    Everything e;
    e.flag = true;
    // Most integers here sit at an end of their range, where a wrong width or sign would show.
    e.i8 = -128;
    e.u8 = 255;
    e.i16 = -32768;
    e.u16 = 65535;
    e.i32 = std::numeric_limits<int32_t>::min();
    e.u32 = std::numeric_limits<uint32_t>::max();
    e.i64 = std::numeric_limits<int64_t>::min();
    // This value has no exact double, so it survives only if integers are not passed through
    // floating point.
    e.u64 = std::numeric_limits<uint64_t>::max();
    e.f = -2.75f;
    e.d = 1e-300;
    e.name = "a \"quoted\" name";
    e.layer = Layer::Finish;
    e.grid = {{1, 2}, {}, {-3}};
    e.bits = {true, false, true};
    // Zero, to check that a set optional is told apart from an unset one by its state and not by
    // its value.
    e.maybe = 0;
    e.maybeBlock = Block{1, 2, 3, 4};
    for (bool pretty : {false, true}) {
        std::string text = json::ToJson(e, pretty);
        auto r = json::Read<Everything>(text);
        ASSERT_TRUE(r.ok()) << r.error() << "\n" << text;
        const Everything& o = r.value();
        EXPECT_EQ(o.flag, e.flag);
        EXPECT_EQ(o.i8, e.i8);
        EXPECT_EQ(o.u8, e.u8);
        EXPECT_EQ(o.i16, e.i16);
        EXPECT_EQ(o.u16, e.u16);
        EXPECT_EQ(o.i32, e.i32);
        EXPECT_EQ(o.u32, e.u32);
        EXPECT_EQ(o.i64, e.i64);
        EXPECT_EQ(o.u64, e.u64);
        EXPECT_EQ(o.f, e.f);
        EXPECT_EQ(o.d, e.d);
        EXPECT_EQ(o.name, e.name);
        EXPECT_EQ(o.layer, e.layer);
        EXPECT_EQ(o.grid, e.grid);
        EXPECT_EQ(o.bits, e.bits);
        EXPECT_EQ(o.maybe, e.maybe);
        EXPECT_EQ(o.maybeBlock, e.maybeBlock);
    }
}

TEST(JsonRead, OptionalWrittenOnlyWhenSet) {
    Everything e;
    std::string text = json::ToJson(e);
    // The search also covers maybeBlock, whose name begins the same way.
    EXPECT_EQ(text.find("maybe"), std::string::npos) << text;
    e.maybe = 5;
    EXPECT_NE(json::ToJson(e).find("\"maybe\":5"), std::string::npos);
    auto r = json::Read<Everything>(R"({"maybe": null})");
    ASSERT_TRUE(r.ok());
    EXPECT_FALSE(r.value().maybe.has_value());
}

TEST(JsonRead, Errors) {
    struct Case {
        const char* text;
        const char* messagePart;
    };
    // The first group is not valid JSON at all, the next is valid but not an object, and the rest
    // have a wrong type or range. 1.0000001 must appear in full, since a rounded "1" would make
    // the message contradict itself. 2147483648 is one above the largest int32_t and -2147483649
    // one below the smallest.
    const Case cases[] = {
        {"", "malformed JSON"},
        {"{", "malformed JSON"},
        {R"({"id": 1,})", "malformed JSON"},
        {R"({'id': 1})", "malformed JSON"},
        {R"({"id": 1} x)", "malformed JSON"},
        {R"({"id": tru})", "malformed JSON"},
        {"{\"s\": \"\xff\xfe\"}", "malformed JSON"},  // not UTF-8
        {R"({"s": "\ud800"})", "malformed JSON"},     // lone surrogate
        {"[1, 2]", "expected an object, got an array"},
        {"5", "expected an object, got an integer"},
        {R"({"id": "5"})", "at id: expected an integer, got a string"},
        {R"({"id": 1.5})", "at id: expected an integer, got the number 1.5"},
        {R"({"id": 1e10})", "at id: the number 1e+10 is out of range -32768..32767"},
        {R"({"id": 1.0000001})", "at id: expected an integer, got the number 1.0000001"},
        {R"({"id": null})", "at id: expected an integer, got null"},
        {R"({"id": 40000})", "at id: integer 40000 is out of range -32768..32767"},
        {R"({"x": 2147483648})", "at x: integer 2147483648 is out of range"},
        {R"({"x": -2147483649})", "at x: integer -2147483649 is out of range"},
        {R"({"x": 18446744073709551615})", "at x: integer 18446744073709551615 is out of range"},
    };
    for (const Case& c : cases) {
        auto r = json::Read<Block>(c.text);
        ASSERT_FALSE(r.ok()) << c.text;
        // Looks for a part of the message, so wording around it may change without breaking the
        // case.
        EXPECT_NE(r.error().find(c.messagePart), std::string::npos) << c.text << " -> " << r.error();
    }

    // The path joins member names with dots and puts array indices, counted from 0, in brackets.
    // 1e39 is a fine double but is larger than the greatest float, about 3.4e38, so it is refused
    // and not turned into infinity.
    const Case nested[] = {
        {R"({"Common": [{"id": 1}, {"id": "x"}]})", "at Common[1].id: expected an integer, got a string"},
        {R"({"Common": {}})", "at Common: expected an array, got an object"},
        {R"({"StartAt": {"posX": "1"}})", "at StartAt.posX: expected a number, got a string"},
        {R"({"StartAt": {"rotY": 1e39}})",
         "at StartAt.rotY: number 1e+39 is beyond the range of a 32-bit float"},
    };
    for (const Case& c : nested) {
        auto r = json::Read<Level>(c.text);
        ASSERT_FALSE(r.ok()) << c.text;
        EXPECT_NE(r.error().find(c.messagePart), std::string::npos) << c.text << " -> " << r.error();
    }

    // These need member types that Block lacks: unsigned, bool, string, enum and nested arrays.
    // There is no conversion between kinds, so 1 is not taken for true.
    const Case others[] = {
        {R"({"u8": -1})", "at u8: integer -1 is out of range 0..255"},
        {R"({"u64": -1})", "at u64: integer -1 is out of range 0..18446744073709551615"},
        {R"({"flag": 1})", "at flag: expected true or false, got an integer"},
        {R"({"name": 5})", "at name: expected a string, got an integer"},
        {R"({"layer": "Hurt"})", "at layer: expected an integer, got a string"},
        {R"({"grid": [[1], [2, "3"]]})", "at grid[1][1]: expected an integer"},
    };
    for (const Case& c : others) {
        auto r = json::Read<Everything>(c.text);
        ASSERT_FALSE(r.ok()) << c.text;
        EXPECT_NE(r.error().find(c.messagePart), std::string::npos) << c.text << " -> " << r.error();
    }
}

// Other tools write whole numbers as 1.0 or 1e2; an integer member takes them when the value fits.
TEST(JsonRead, WholeNumbersReadAsIntegers) {
    struct Case {
        const char* text;
        Everything expected;
    };
    // Builds the expected struct from defaults with a single member changed, so a case also fails
    // if the reader touches another member.
    auto with = [](auto member, auto value) {
        Everything e;
        e.*member = value;
        return e;
    };
    // The u64 number reads as 2^64 - 2048, the largest double below 2^64, and -2^63 is exactly the
    // lowest int64_t. Negative zero becomes plain 0.
    const Case cases[] = {
        {R"({"i32": 1.0})", with(&Everything::i32, 1)},
        {R"({"i32": -7.0})", with(&Everything::i32, -7)},
        {R"({"i32": -0.0})", with(&Everything::i32, 0)},
        {R"({"i16": 1e2})", with(&Everything::i16, int16_t{100})},
        {R"({"u8": 255.0})", with(&Everything::u8, uint8_t{255})},
        {R"({"i32": 2147483647.0})", with(&Everything::i32, 2147483647)},
        {R"({"i64": -9223372036854775808.0})", with(&Everything::i64, std::numeric_limits<int64_t>::min())},
        {R"({"u64": 1.8446744073709550e19})", with(&Everything::u64, uint64_t{18446744073709549568u})},
        {R"({"layer": 2.0})", with(&Everything::layer, Layer(2))},
    };
    for (const Case& c : cases) {
        auto r = json::Read<Everything>(c.text);
        ASSERT_TRUE(r.ok()) << c.text << " -> " << r.error();
        // Compares the JSON texts, as Everything has no operator==.
        EXPECT_EQ(json::ToJson(r.value()), json::ToJson(c.expected)) << c.text;
    }
    // Just past the limits: 2^63 for int64_t and, after rounding to a double, 2^64 for uint64_t.
    // Both limits must be tested before converting, because an out-of-range conversion from
    // floating point is undefined in C++. The expected value stays empty, as only the refusal is
    // checked.
    const Case refused[] = {
        {R"({"u8": 256.0})", {}},
        {R"({"u8": -1.0})", {}},
        {R"({"i32": 2147483648.0})", {}},
        {R"({"i64": 9223372036854775808.0})", {}},
        {R"({"u64": 1.8446744073709552e19})", {}},
        {R"({"i32": 0.5})", {}},
        {R"({"i32": 1e400})", {}},
    };
    for (const Case& c : refused) EXPECT_FALSE(json::Read<Everything>(c.text).ok()) << c.text;
}

TEST(JsonRead, ReadOrThrowRaisesJsonError) {
    EXPECT_EQ(json::ReadOrThrow<Block>(R"({"id": 3})").id, 3);
    try {
        json::ReadOrThrow<Block>(R"({"id": "3"})");
        // Reached only if nothing was thrown.
        FAIL() << "no exception";
    } catch (const json::JsonError& e) {
        EXPECT_NE(std::string(e.what()).find("at id: expected an integer"), std::string::npos) << e.what();
    }
    // Caught here by its standard base type, so callers need not name JsonError.
    EXPECT_THROW(json::ReadOrThrow<Level>("not json"), std::runtime_error);
}

TEST(JsonWrite, PrettyAndCompactExactText) {
    Level level;
    level.Common = {{1, 0, -1, 2}, {3, 10, 20, 30}};
    level.StartAt = {0.5f, 1.0f, -0.0f, 90.0f};
    // The lines below are the contents of a raw string, so their indentation is part of the
    // expected text and must not be reformatted. An empty array stays on one line, and no line
    // break follows the last brace.
    const char* pretty = R"({
    "Common": [
        {
            "id": 1,
            "x": 0,
            "y": -1,
            "z": 2
        },
        {
            "id": 3,
            "x": 10,
            "y": 20,
            "z": 30
        }
    ],
    "Hurt": [],
    "StartAt": {
        "posX": 0.5,
        "posY": 1.0,
        "posZ": -0.0,
        "rotY": 90.0
    }
})";
    EXPECT_EQ(json::ToJson(level, true), pretty);
    EXPECT_EQ(json::ToJson(level, false),
              R"({"Common":[{"id":1,"x":0,"y":-1,"z":2},{"id":3,"x":10,"y":20,"z":30}],"Hurt":[],)"
              R"("StartAt":{"posX":0.5,"posY":1.0,"posZ":-0.0,"rotY":90.0}})");

    // A struct may list no fields; even the pretty form then stays on one line.
    struct Empty {
        static constexpr auto JsonFields() { return std::tuple<>(); }
    };
    EXPECT_EQ(json::ToJson(Empty{}, true), "{}");
    EXPECT_EQ(json::ToJson(std::vector<int>{}, true), "[]");
    EXPECT_EQ(json::ToJson(std::vector<int>{1, 2}, true), "[\n    1,\n    2\n]");
}

TEST(JsonStrings, EscapingRoundTrip) {
    EXPECT_EQ(json::ToJson(std::string("a\"b\\c\n\t\x01\x1f/\x7f")), R"("a\"b\\c\n\t\u0001\u001f/)"
                                                                     "\x7f\"");
    std::string all;
    // Starts at 1; the NUL character has its own sample below, built with an explicit length of 3
    // + 1 + 6 = 10.
    for (int c = 1; c < 0x80; ++c) all.push_back(static_cast<char>(c));
    const std::string samples[] = {
        "", all, std::string("nul\0inside", 10), "Привет, мир № 5", "✓ 😀 漢字", "tab\there\r\n\b\f"};
    for (const std::string& s : samples) {
        std::string text = json::ToJson(Text{s});
        auto r = json::Read<Text>(text);
        ASSERT_TRUE(r.ok()) << r.error();
        EXPECT_EQ(r.value().s, s);
    }
    // UTF-8 is written as is, not as \u escapes.
    EXPECT_EQ(json::ToJson(std::string("№😀")), "\"№😀\"");

    // The reader accepts more escapes than the writer makes. The surrogate pair d83d, de00 joins
    // into the single character U+1F600, and an escaped slash is read as a plain one.
    auto decoded = json::Read<Text>(R"({"s": "\u00e9\u2116\ud83d\ude00\/\u0041"})");
    ASSERT_TRUE(decoded.ok()) << decoded.error();
    EXPECT_EQ(decoded.value().s, "é№😀/A");
}

TEST(JsonExtension, CustomCodecAndValueMember) {
    WithPair in;
    in.p = {1.5f, -0.0f};
    // Setting a member on a default Value turns it into an object.
    in.extra.Set("k", json::Value(3));
    std::string text = json::ToJson(in);
    EXPECT_EQ(text, R"({"p":[1.5,-0.0],"extra":{"k":3}})");
    auto out = json::Read<WithPair>(text);
    ASSERT_TRUE(out.ok()) << out.error();
    EXPECT_EQ(out.value().p.a, 1.5f);
    // -0.0 equals 0.0, so only the sign bit shows that the sign was kept.
    EXPECT_TRUE(std::signbit(out.value().p.b));
    EXPECT_EQ(out.value().extra, in.extra);

    auto bad = json::Read<WithPair>(R"({"p": [1, 2, 3]})");
    ASSERT_FALSE(bad.ok());
    // The whole message is compared here, which fixes how the path and the codec's own text are
    // joined.
    EXPECT_EQ(bad.error(), "at p: expected two numbers");
}

TEST(JsonValue, ParseKeepsOrderAndWritesBack) {
    const char* text =
        R"({"zeta": 1, "alpha": [true, null, 2.5, "s"], "mid": {"big": 18446744073709551615}})";
    auto r = json::Parse(text);
    ASSERT_TRUE(r.ok()) << r.error();
    const json::Value& v = r.value();
    ASSERT_TRUE(v.IsObject());
    ASSERT_EQ(v.Members().size(), 3u);
    // Members keep the order of the text; sorted by name, alpha would come first.
    EXPECT_EQ(v.Members()[0].first, "zeta");
    EXPECT_EQ(v.Members()[1].first, "alpha");
    EXPECT_TRUE(v.Find("zeta")->IsInteger());
    EXPECT_EQ(v.Find("zeta")->AsInt64(), 1);
    const json::Value& alpha = *v.Find("alpha");
    ASSERT_EQ(alpha.Size(), 4u);
    EXPECT_TRUE(alpha.Items()[0].AsBool());
    EXPECT_TRUE(alpha.Items()[1].IsNull());
    EXPECT_EQ(alpha.Items()[2].AsDouble(), 2.5);
    EXPECT_FALSE(alpha.Items()[2].IsInteger());
    EXPECT_EQ(alpha.Items()[3].AsString(), "s");
    // Too large for int64_t, so the Value holds it as a double, the nearest being 2^64. That is
    // why it is written back below as 18446744073709551616.0.
    EXPECT_EQ(v.Find("mid")->Find("big")->AsDouble(), 18446744073709551615.0);
    EXPECT_EQ(v.Find("missing"), nullptr);
    // Asking a number for its string gives an empty one and no error.
    EXPECT_EQ(v.Find("zeta")->AsString(), "");

    EXPECT_EQ(json::Write(v),
              R"({"zeta":1,"alpha":[true,null,2.5,"s"],"mid":{"big":18446744073709551616.0}})");
    EXPECT_EQ(json::Write(json::Value::MakeObject(), true), "{}");
    // The pretty text must parse to an equal Value, which also shows that the rounded number is
    // stable from here on.
    auto again = json::Parse(json::Write(v, true));
    ASSERT_TRUE(again.ok());
    EXPECT_EQ(again.value(), v);

    EXPECT_FALSE(json::Parse("{\"a\":}").ok());
    EXPECT_FALSE(json::Parse("").ok());
}

TEST(JsonValue, BuildAndEdit) {
    json::Value v;
    v.Set("name", "Skyhop");
    v.Set("count", 2);
    v.Set("name", "renamed");  // replaced in place, order kept
    // Indexing a missing name adds the member, and Push makes an array of it.
    v["list"].Push(1);
    v["list"].Push(json::Value(0.25));
    EXPECT_EQ(json::Write(v), R"({"name":"renamed","count":2,"list":[1,0.25]})");
    EXPECT_EQ(json::Write(v, true),
              "{\n    \"name\": \"renamed\",\n    \"count\": 2,\n    \"list\": [\n        1,\n"
              "        0.25\n    ]\n}");
    EXPECT_TRUE(v.Erase("count"));
    // The second call finds nothing to remove and says so.
    EXPECT_FALSE(v.Erase("count"));
    EXPECT_EQ(json::Write(v), R"({"name":"renamed","list":[1,0.25]})");
    // Reading a number as an integer cuts the fraction off, and 1e30 below is held at the largest
    // int64_t.
    EXPECT_EQ(json::Value(2.9).AsInt64(), 2);
    EXPECT_EQ(json::Value(-5LL).AsInt64(), -5);
    EXPECT_TRUE(json::Value(uint8_t(7)).IsInteger());
    // Above the int64_t range, so it no longer counts as an integer.
    EXPECT_FALSE(json::Value(18446744073709551615ULL).IsInteger());
    EXPECT_EQ(json::Value(1e30).AsInt64(), std::numeric_limits<int64_t>::max());

    auto dup = json::Parse(R"({"a": 1, "b": 2, "a": 3})");
    ASSERT_TRUE(dup.ok());
    // A repeated name takes the later value but keeps its first position, so a still comes before
    // b.
    EXPECT_EQ(json::Write(dup.value()), R"({"a":3,"b":2})");
}

// A member stored as JSON inside a string: its codec parses again while the outer document is open.
struct Embedded {
    Block block;
};

}  // namespace

template <>
struct engine::json::Codec<Embedded> {
    // The block becomes compact JSON, which String() then writes as a string value, with the inner
    // quotes escaped.
    static void Write(Writer& w, const Embedded& v) { w.String(ToJson(v.block)); }
    static bool Read(Node n, Embedded& v, ReadState& st) {
        Scalar s;
        // Load fills the scalar and returns its kind, so the text in s.s is used only after the
        // kind proved to be a string.
        if (n.Load(s) != Kind::String) return st.Fail("expected a string");
        // This starts a second parse before the outer one has finished, so the two must not share
        // parser state.
        auto inner = json::Read<Block>(s.s);
        // The inner error becomes the reason, and the outer reader adds its own path in front.
        if (!inner.ok()) return st.Fail(inner.error());
        v.block = inner.value();
        return true;
    }
};

namespace {

struct Outer {
    std::vector<Embedded> parts;
    // Comes after the array in the text, so it reads correctly only if the outer document is still
    // intact after all the inner parses.
    int after = 0;
    static constexpr auto JsonFields() {
        return std::make_tuple(json::Field("parts", &Outer::parts), json::Field("after", &Outer::after));
    }
};

TEST(JsonRead, NestedReadInsideCodecKeepsOuterDocument) {
    Outer in;
    // Many elements, so that the inner parses alternate with steps through the outer array. The
    // values differ from one element to the next, which would show a block read from the wrong
    // place.
    for (int i = 0; i < 50; ++i) in.parts.push_back({Block{int16_t(i), i, -i, 2 * i}});
    in.after = 77;
    auto r = json::Read<Outer>(json::ToJson(in, true));
    ASSERT_TRUE(r.ok()) << r.error();
    ASSERT_EQ(r.value().parts.size(), 50u);
    for (int i = 0; i < 50; ++i) EXPECT_EQ(r.value().parts[i].block, in.parts[i].block);
    EXPECT_EQ(r.value().after, 77);
}

TEST(JsonRead, LargeBlockArrayRoundTrip) {
    Level level;
    // Long enough that the buffers for text and elements have to grow. Coordinates reach 4999,
    // -4999 and 34993, and ids repeat every 300, so blocks are told apart by position and
    // coordinates, not by id.
    for (int i = 0; i < 5000; ++i) level.Common.push_back({int16_t(i % 300), i, -i, i * 7});
    std::string text = json::ToJson(level, true);
    auto r = json::Read<Level>(text);
    ASSERT_TRUE(r.ok());
    // Only Common was filled, and Level has no operator==, so the vector is compared alone.
    EXPECT_EQ(r.value().Common, level.Common);
}

}  // namespace
