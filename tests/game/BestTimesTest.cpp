/*
 * Checks how a level's best finish time is kept, refused and shown. The record tests run on a
 * fixture with a clean engine and go through the preferences store, so they can also read or
 * damage the raw "best_time_" entry behind Record and Get. The format test needs no fixture,
 * because it compares plain text.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/data/Prefs.h"
#include "game/BestTimes.h"
#include "game/LevelsManagerUtils.h"
#include "tests/game/GameFixture.h"

namespace {

using Skyhop::BestTimes;

class BestTimesTest : public gametest::ResourcesTest {};

TEST_F(BestTimesTest, KeepsTheFastestFinishUnderItsOwnKey) {
    EXPECT_FALSE(BestTimes::Get("2018_3"));
    EXPECT_TRUE(BestTimes::Record("2018_3", 12.5f));
    EXPECT_EQ(BestTimes::Get("2018_3"), 12.5f);
    // Slower and equal finishes keep the record; a faster one replaces it.
    EXPECT_FALSE(BestTimes::Record("2018_3", 14.0f));
    EXPECT_FALSE(BestTimes::Record("2018_3", 12.5f));
    EXPECT_EQ(BestTimes::Get("2018_3"), 12.5f);
    EXPECT_TRUE(BestTimes::Record("2018_3", 9.75f));
    EXPECT_EQ(engine::PlayerPrefs::GetFloat("best_time_2018_3", -1), 9.75f);
    // Other levels, and the progress entries, are untouched.
    EXPECT_FALSE(BestTimes::Get("2018_4"));
    EXPECT_FALSE(Skyhop::LevelsManagerUtils::HasAvailable("2018_3"));
}

TEST_F(BestTimesTest, UnusableTimesAndEntriesAreNoRecord) {
    // NaN compares false with every number, so a bare "not above zero" test written as "<= 0"
    // would let it through; infinity would be a record no finish could be worse than.
    for (float bad : {0.0f, -3.0f, std::numeric_limits<float>::infinity(), std::nanf("")})
        EXPECT_FALSE(BestTimes::Record("2018_5", bad)) << bad;
    EXPECT_FALSE(BestTimes::Get("2018_5"));
    EXPECT_FALSE(BestTimes::Record("", 3.0f));

    // A damaged entry reads as none and the next finish writes over it.
    engine::PlayerPrefs::SetString("best_time_2018_6", "quick");
    EXPECT_FALSE(BestTimes::Get("2018_6"));
    EXPECT_TRUE(BestTimes::Record("2018_6", 20.0f));
    EXPECT_EQ(BestTimes::Get("2018_6"), 20.0f);
}

TEST(BestTimesFormat, MinutesSecondsAndHundredths) {
    // Rounding has to carry into the minutes: 59.999 rounds to 60.00 and reads "1:00.00", not
    // "0:60.00". Negative times read as zero.
    const struct {
        float seconds;
        const char* text;
    } cases[] = {{0, "0:00.00"},      {7.25f, "0:07.25"},   {59.999f, "1:00.00"},
                 {61.5f, "1:01.50"},  {723.4f, "12:03.40"}, {-2, "0:00.00"}};
    for (const auto& c : cases) EXPECT_EQ(BestTimes::Format(c.seconds), c.text) << c.seconds;
}

}  // namespace
