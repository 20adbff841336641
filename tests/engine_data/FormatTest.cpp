/*
 * Checks how FormatPattern fills numbered placeholders and how FormatFixed rounds to a number of
 * decimals. The cases sit in tables; the results for good patterns are computed while the table is
 * built, those for bad patterns inside a LogCapture so that the logging can be checked too.
 */
#include <gtest/gtest.h>

#include "engine/data/Format.h"
#include "tests/engine_data/LogCapture.h"

namespace {

TEST(FormatPattern, Placeholders) {
    struct Case {
        std::string got, want;
    };
    const std::string name = "Sky";
    // Doubled braces stand for one brace, so {{{0}}} with 7 gives {7}. Exact ties round to the
    // even digit: 2.25 gives 2.2 and 2.5 gives 2.
    const Case cases[] = {
        {engine::FormatPattern("{0} {1}", "Level", 12), "Level 12"},
        {engine::FormatPattern("{0}: {1}", name, std::string_view("ok")), "Sky: ok"},
        {engine::FormatPattern("{0} : {1}%", "Done", 50), "Done : 50%"},
        {engine::FormatPattern("{1}{0}{1}", 'a', "-"), "-a-"},
        {engine::FormatPattern("{{{0}}} {{x}}", 7), "{7} {x}"},
        {engine::FormatPattern("no placeholders"), "no placeholders"},
        {engine::FormatPattern("{0} {1} {2} {3} {4} {5} {6} {7} {8} {9} {10}", 0, 1, 2, 3, 4, 5, 6, 7, 8, 9,
                               10),
         "0 1 2 3 4 5 6 7 8 9 10"},
        {engine::FormatPattern("{0}|{1}|{2}|{3}", 0.1f, 2.0, -7LL, 18446744073709551615ULL),
         "0.1|2|-7|18446744073709551615"},
        {engine::FormatPattern("{0:F2} {1:0.0} {2:F0} {3:f1}", 3.14159, 2.25f, 2.5, 7), "3.14 2.2 2 7.0"},
        {engine::FormatPattern("{0}", true), "true"},
        {engine::FormatPattern("Привет, {0}!", "мир"), "Привет, мир!"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.got, c.want);
}

TEST(FormatPattern, BadPatternsKeepTextAndLog) {
    struct Case {
        const char* pattern;
        const char* want;
    };
    const Case cases[] = {
        {"{2} of {0}", "{2} of a"},  // index without an argument
        {"{x} {0}", "{x} a"},       {"open {0", "open {0"}, {"{} {0}", "{} a"}, {"stray } {0}", "stray } a"},
    };
    for (const Case& c : cases) {
        LogCapture log;
        EXPECT_EQ(engine::FormatPattern(c.pattern, "a"), c.want) << c.pattern;
        // One bad pattern logs exactly one line, and its valid placeholders are still filled.
        ASSERT_EQ(log.lines.size(), 1u) << c.pattern;
        EXPECT_NE(log.lines[0].find("bad pattern"), std::string::npos);
    }
}

TEST(FormatFixed, Decimals) {
    // -1.25 is an exact tie and goes to the even -1.2, but 0.05 is stored slightly above its
    // decimal value and goes up to 0.1. Negative decimals act as 0.
    const std::tuple<double, int, const char*> cases[] = {
        {3.14159, 2, "3.14"},        {2.0, 2, "2.00"}, {0.05, 1, "0.1"},      {-1.25, 1, "-1.2"},
        {1234567.891, 0, "1234568"}, {0.0, 1, "0.0"},  {99.999, 2, "100.00"}, {5, -3, "5"},
    };
    for (auto [v, decimals, want] : cases) EXPECT_EQ(engine::FormatFixed(v, decimals), want) << v;
}

}  // namespace
