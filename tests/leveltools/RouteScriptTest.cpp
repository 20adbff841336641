/*
 * Checks route scripts in both directions: text is parsed into timed commands and expanded into
 * one StepInput per fixed step, and steps are compressed back into commands and written as text.
 * Times in the text have three decimals, yet each must land on its exact step at 120 steps a
 * second. Keys, headings and the analogue stick are covered, as are the messages for bad lines.
 * The random sequences are seeded, so a failing one can be run again.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

#include "leveltools/Random.h"
#include "leveltools/RouteScript.h"

using namespace Skyhop::LevelTools;

namespace {

// The steps a script gives once it is written out and read back.
std::vector<StepInput> ThroughTheText(const RouteScript& script) {
    // Going through the text, and not straight from the commands, means that any rounding of times
    // or values in the written form shows up as a different step.
    engine::Result<RouteScript> back = ParseRouteScript(FormatRouteScript(script));
    EXPECT_TRUE(back.ok()) << back.error();
    // After a parse failure the result is empty, so a caller's size assertion stops it before it
    // indexes into missing steps.
    return back.ok() ? ExpandRoute(back.value(), 0) : std::vector<StepInput>{};
}

}  // namespace

TEST(RouteScript, ReadsEveryCommandWithItsTime) {
    // Mixes the forms the parser has to accept: a comment line, a blank line, a comment after a
    // command, a CRLF ending and a last line without a newline.
    const char* text =
        "# a run\n"
        "\n"
        "at 0.000 yaw 90\n"
        "at 0 hold forward   # go\n"
        "wait 0.25\n"
        "hold run\n"
        "at 0.45 press jump\n"
        "look -12.5\n"
        "at 1.5 release forward\n"
        "click Canvas/Pause Panel/Resume\n"
        "background\n"
        "wait 0.5\r\n"
        "foreground\n"
        "screenshot shots/end.png\n"
        "at 3.1 end";
    engine::Result<RouteScript> r = ParseRouteScript(text);
    ASSERT_TRUE(r.ok()) << r.error();
    const auto& c = r.value().commands;
    // Fifteen lines give eleven commands: the comment, the blank line and the two waits produce
    // none. A wait only moves the current time forward.
    ASSERT_EQ(c.size(), 11u);
    EXPECT_EQ(c[0].kind, RouteCommandKind::Yaw);
    EXPECT_EQ(c[0].value, 90.0f);
    EXPECT_EQ(c[1].kind, RouteCommandKind::Hold);
    EXPECT_EQ(c[1].key, RouteKey::Forward);
    EXPECT_DOUBLE_EQ(c[2].time, 0.25);  // after the wait
    EXPECT_EQ(c[2].key, RouteKey::Run);
    EXPECT_EQ(c[3].kind, RouteCommandKind::Press);
    EXPECT_DOUBLE_EQ(c[3].time, 0.45);
    EXPECT_EQ(c[4].kind, RouteCommandKind::Look);
    EXPECT_EQ(c[4].value, -12.5f);
    EXPECT_EQ(c[6].kind, RouteCommandKind::Click);
    // The path has a space in it, so the rest of the line is taken as one text and not split into
    // words.
    EXPECT_EQ(c[6].text, "Canvas/Pause Panel/Resume");
    EXPECT_EQ(c[7].kind, RouteCommandKind::Background);
    // The release at 1.5 sets the current time, click and background share it, and the wait of 0.5
    // brings foreground to 2.0.
    EXPECT_DOUBLE_EQ(c[8].time, 2.0);
    EXPECT_EQ(c[9].text, "shots/end.png");
    EXPECT_EQ(c[10].kind, RouteCommandKind::End);
    EXPECT_DOUBLE_EQ(r.value().Duration(), 3.1);

    // The written form reads back as the same script.
    engine::Result<RouteScript> again = ParseRouteScript(FormatRouteScript(r.value()));
    ASSERT_TRUE(again.ok()) << again.error();
    EXPECT_EQ(again.value(), r.value());
}

TEST(RouteScript, BadLinesAreNamed) {
    struct Case {
        const char* text;
        const char* message;
    };
    const Case cases[] = {
        {"at", "line 1: 'at' needs a number"},
        {"hold forward\nat soon hold run", "line 2: 'at' needs a number"},
        {"at -1 hold forward", "line 1: a time can't be negative"},
        {"at 2 hold forward\nat 1 release forward", "line 2: time goes backwards"},
        {"wait", "line 1: 'wait' needs a number"},
        {"hold", "line 1: 'hold' needs one key"},
        {"hold sideways", "line 1: 'hold' needs one key"},
        {"press all", "line 1: 'press' needs one key"},
        {"release", "line 1: 'release' needs one key"},
        {"\n\nyaw", "line 3: 'yaw' needs one angle"},
        {"yaw north", "line 1: 'yaw' needs one angle"},
        {"yaw 1 2", "line 1: 'yaw' needs one angle"},
        {"end now", "line 1: 'end' takes nothing"},
        {"click", "line 1: 'click' needs a path"},
        {"jump", "line 1: unknown command 'jump'"},
        {"stick", "line 1: 'stick' needs two numbers"},
        {"at 1 stick 0.5", "line 1: 'stick' needs two numbers"},
        {"stick 0.5 0.5 0.5", "line 1: 'stick' needs two numbers"},
        {"hold forward\nstick right 0.5", "line 2: 'stick' needs two numbers: 'right' is not one"},
        {"stick 0.5 0.5x", "line 1: 'stick' needs two numbers: '0.5x' is not one"},
        {"stick nan 0", "line 1: 'stick' needs two numbers: 'nan' is not one"},
        {"stick 0 -inf", "line 1: 'stick' needs two numbers: '-inf' is not one"},
        {"stick 0 1e99", "line 1: 'stick' value 1e99 is too small or too large"},
        {"stick 1.5 0", "line 1: 'stick' values go from -1 to 1, not 1.5"},
        {"\nstick 0 -1.0000001", "line 2: 'stick' values go from -1 to 1, not -1.0000001"},
    };
    for (const Case& c : cases) {
        engine::Result<RouteScript> r = ParseRouteScript(c.text);
        ASSERT_FALSE(r.ok()) << c.text;
        // Matches a part of the error, so text after the listed message is free to vary.
        EXPECT_NE(r.error().find(c.message), std::string::npos) << c.text << " -> " << r.error();
    }
}

TEST(RouteScript, ExpandsToTheInputOfEachFixedStep) {
    engine::Result<RouteScript> r = ParseRouteScript(
        "at 0.05 hold forward\n"
        "at 0.1 yaw 45\n"
        "at 0.1 hold left\n"
        "at 0.1 press jump\n"
        "look 30\n"
        "screenshot a.png\n"
        "at 0.2 release all\n"
        "at 0.25 hold back\n"
        "at 0.3 end\n");
    ASSERT_TRUE(r.ok()) << r.error();
    // 180 is the heading the route starts with. It holds until the first yaw command, at 0.1 s or
    // step 12, which is why step 6 still expects 180.
    std::vector<StepInput> steps = ExpandRoute(r.value(), 180);
    ASSERT_EQ(steps.size(), 36u);  // 0.3 s at 120 steps a second
    EXPECT_EQ(steps[5].moveZ, 0);
    EXPECT_EQ(steps[6].moveZ, 1);  // 0.05 s is step 6
    EXPECT_EQ(steps[6].yaw, 180.0f);
    // The look of 30 comes at the same time as the yaw of 45 and leaves the step's heading at 45,
    // here and at step 35.
    EXPECT_EQ(steps[12].yaw, 45.0f);
    EXPECT_EQ(steps[12].moveX, -1);
    EXPECT_TRUE(steps[12].jump);
    EXPECT_FALSE(steps[13].jump) << "a press lasts one step";
    // The release at 0.2 s takes effect on step 24, so 23 is the last step with left held. "all"
    // lets go of forward and left together.
    EXPECT_EQ(steps[23].moveX, -1);
    EXPECT_EQ(steps[24].moveX, 0);
    EXPECT_EQ(steps[24].moveZ, 0);
    EXPECT_EQ(steps[30].moveZ, -1);
    EXPECT_EQ(steps[35].yaw, 45.0f);
}

TEST(RouteScript, AStickMovesInsteadOfTheKeysUntilItLetsGo) {
    engine::Result<RouteScript> r = ParseRouteScript(
        "at 0 hold forward\n"
        "at 0 hold run\n"
        "at 0.1 stick 0.5 -0.25\n"
        "at 0.2 stick 0 0\n"
        "at 0.3 stick -0.3 0.3\n"
        "at 0.4 release all\n"
        "at 0.45 hold left\n"
        "at 0.5 end\n");
    ASSERT_TRUE(r.ok()) << r.error();
    std::vector<StepInput> steps = ExpandRoute(r.value(), 0);
    ASSERT_EQ(steps.size(), 60u);
    struct Case {
        std::size_t step;
        float x, z;
        bool stick, run;
    };
    // The steps sit on both sides of each change: 0.1 s is step 12, 0.2 s is 24, 0.3 s is 36, 0.4
    // s is 48 and 0.45 s is 54. At 24 a stick of 0 0 hands control back to the forward key, which
    // was held throughout. At 48 "release all" drops the stick, forward and run, so nothing moves
    // until left at 54. Run is still read while the stick is pushed.
    const Case cases[] = {
        {11, 0, 1, false, true},  {12, 0.5f, -0.25f, true, true}, {23, 0.5f, -0.25f, true, true},
        {24, 0, 1, false, true},  {36, -0.3f, 0.3f, true, true},  {47, -0.3f, 0.3f, true, true},
        {48, 0, 0, false, false}, {54, -1, 0, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step);
        const engine::MovementInput in = steps[c.step].ToMovementInput();
        EXPECT_EQ(in.move.x, c.x);
        EXPECT_EQ(in.move.z, c.z);
        EXPECT_EQ(steps[c.step].stick, c.stick);
        EXPECT_EQ(in.run, c.run);
        if (c.stick) {
            EXPECT_EQ(steps[c.step].moveZ, 0) << "the forward key is not read meanwhile";
        }
    }
}

TEST(RouteScript, StickValuesReadBackBitForBit) {
    // Chosen to strain the decimal form: values with no exact decimal, a tiny one, negative zero,
    // both ends of the range, the float just below 1 and the smallest normal float.
    const float values[] = {0.5f,
                            -0.3333f,
                            1e-7f,
                            0.70710677f,
                            0.6f,
                            -0.0f,
                            1.0f,
                            -1.0f,
                            0.1f,
                            0.3f,
                            std::nextafter(1.0f, 0.0f),
                            -std::numeric_limits<float>::min(),
                            0.123456789f};
    for (float x : values)
        for (float z : {0.25f, x}) {
            // Negative zero compares equal to 0, so the pair of two negative zeros is skipped
            // here, while negative zero paired with 0.25 is still tested.
            if (x == 0 && z == 0) continue;  // that is no stick: it lets go
            RouteCommand c;
            c.time = 0.5;
            c.kind = RouteCommandKind::Stick;
            c.value = x;
            c.valueZ = z;
            const std::string text = FormatRouteScript({{c}});
            engine::Result<RouteScript> back = ParseRouteScript(text);
            ASSERT_TRUE(back.ok()) << text << back.error();
            ASSERT_EQ(back.value().commands.size(), 1u);
            const RouteCommand& b = back.value().commands[0];
            EXPECT_EQ(b.kind, RouteCommandKind::Stick);
            // Compares bit patterns because an ordinary float comparison treats -0.0 and 0.0 as
            // equal and would miss a lost sign.
            EXPECT_EQ(std::bit_cast<std::uint32_t>(b.value), std::bit_cast<std::uint32_t>(x)) << text;
            EXPECT_EQ(std::bit_cast<std::uint32_t>(b.valueZ), std::bit_cast<std::uint32_t>(z)) << text;
        }
}

TEST(RouteScript, TimesPinEveryStep) {
    // StepIndex has to undo StepTime for long runs too: 200000 steps are about 27 minutes at 120 a
    // second. The stride of 7 shares no factor with 120, so every position within a second is
    // visited.
    for (long n = 0; n < 200000; n += 7) ASSERT_EQ(StepIndex(StepTime(n)), n) << n;
}

TEST(RouteScript, CompressedScriptGivesTheSameMotion) {
    // Seeded step sequences of held keys, headings and jumps.
    for (std::uint64_t seed = 1; seed <= 20; ++seed) {
        // One generator per seed, drawn from in a fixed order. Adding or moving a draw changes all
        // the sequences that follow.
        Random rng(seed);
        std::vector<StepInput> steps;
        StepInput s;
        for (int i = 0; i < 900; ++i) {
            if (rng.Chance(0.05)) s.moveZ = std::int8_t(rng.Range(-1, 1));
            if (rng.Chance(0.03)) s.moveX = std::int8_t(rng.Range(-1, 1));
            if (rng.Chance(0.02)) s.run = !s.run;
            if (rng.Chance(0.04)) s.yaw = float(rng.Range(0, 719)) * 0.5f;
            // A jump starts with a chance of 3 in 100 and, once down, carries on with at least an
            // even chance. That yields both one-step presses and longer holds, which are written
            // differently.
            s.jump = rng.Chance(0.03) || (s.jump && rng.Chance(0.5));
            steps.push_back(s);
        }
        RouteScript script = CompressRoute(steps);
        std::vector<StepInput> again = ThroughTheText(script);
        // Has to come before the loop, which indexes both lists by the same i. It also proves that
        // trailing idle steps survive, since the script keeps the full length.
        ASSERT_EQ(again.size(), steps.size());
        for (std::size_t i = 0; i < steps.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(again[i].moveX, steps[i].moveX);
            EXPECT_EQ(again[i].moveZ, steps[i].moveZ);
            EXPECT_EQ(again[i].jump, steps[i].jump);
            // Heading and run only steer a body that is asked to move.
            if (steps[i].moveX || steps[i].moveZ) {
                // While no movement key is down the compressed script may leave out a change of
                // heading or run, so those steps are not compared.
                EXPECT_EQ(again[i].yaw, steps[i].yaw);
                EXPECT_EQ(again[i].run, steps[i].run);
            }
        }
        // Guards the size: 900 steps have to fit in fewer than 300 commands, so writing out each
        // step would fail even though the motion matched.
        EXPECT_LT(script.commands.size(), steps.size() / 3);
    }
}

TEST(RouteScript, CompressedSticksGiveTheSameMotionAndCostOnlyTheirChanges) {
    const float pushes[] = {0.5f, -0.3333f, 1e-7f, 0.70710677f, 0.6f, -1.0f, 0.25f};
    for (std::uint64_t seed = 1; seed <= 20; ++seed) {
        Random rng(seed);
        std::vector<StepInput> steps;
        StepInput s;
        long changes = 0;
        for (int i = 0; i < 900; ++i) {
            const StepInput before = s;
            if (rng.Chance(0.04)) {
                // A toggle clears the keys as well, so keys and stick are never both set in a
                // step. The values go back to 0 when the stick lets go.
                s.stick = !s.stick;
                s.stickX = s.stick ? pushes[rng.Range(0, 6)] : 0;
                s.stickZ = s.stick ? pushes[rng.Range(0, 6)] : 0;
                s.moveX = s.moveZ = 0;
            }
            // Changes one axis alone. It may draw the value already set, and then the step counts
            // as unchanged.
            if (s.stick && rng.Chance(0.03)) s.stickZ = pushes[rng.Range(0, 6)];
            if (!s.stick && rng.Chance(0.05)) s.moveZ = std::int8_t(rng.Range(-1, 1));
            if (rng.Chance(0.02)) s.run = !s.run;
            if (rng.Chance(0.04)) s.yaw = float(rng.Range(0, 719)) * 0.5f;
            s.jump = rng.Chance(0.03) || (s.jump && rng.Chance(0.5));
            const bool stickChanged = s.stick != before.stick ||
                                      (s.stick && (s.stickX != before.stickX || s.stickZ != before.stickZ));
            // Pushing the stick, changing its values and letting it go count as one change each. A
            // stick pushed at step 10, moved at 20 and let go at 40 makes three, however many
            // steps lie between.
            if (stickChanged && (s.stick || i > 0)) ++changes;
            steps.push_back(s);
        }
        RouteScript script = CompressRoute(steps);
        std::vector<StepInput> again = ThroughTheText(script);
        ASSERT_EQ(again.size(), steps.size());
        for (std::size_t i = 0; i < steps.size(); ++i) {
            SCOPED_TRACE(i);
            const engine::MovementInput want = steps[i].ToMovementInput(), got = again[i].ToMovementInput();
            // Compares the movement input the model receives, bit for bit, so it does not matter
            // whether a step's motion came from the keys or the stick.
            EXPECT_EQ(std::bit_cast<std::uint32_t>(got.move.x), std::bit_cast<std::uint32_t>(want.move.x));
            EXPECT_EQ(std::bit_cast<std::uint32_t>(got.move.z), std::bit_cast<std::uint32_t>(want.move.z));
            EXPECT_EQ(got.jump, want.jump);
            if (want.move.x != 0 || want.move.z != 0) {
                EXPECT_EQ(again[i].yaw, steps[i].yaw);
                EXPECT_EQ(got.run, want.run);
            }
        }
        const long written =
            std::count_if(script.commands.begin(), script.commands.end(),
                          [](const RouteCommand& c) { return c.kind == RouteCommandKind::Stick; });
        EXPECT_EQ(written, changes) << "one command per change of the stick";
    }
}

// Runs on keys write the very text they always have: stored best runs and solver routes stay as they are.
TEST(RouteScript, AKeyRunIsWrittenAsBefore) {
    std::vector<StepInput> steps;
    // Appends n equal steps, so each call below stands for one stretch of the run.
    auto add = [&](int n, float yaw, int x, int z, bool run, bool jump) {
        StepInput s;
        s.yaw = yaw;
        s.moveX = std::int8_t(x);
        s.moveZ = std::int8_t(z);
        s.run = run;
        s.jump = jump;
        steps.insert(steps.end(), std::size_t(n), s);
    };
    // The stretches begin at steps 0, 3, 63, 64, 84, 87, 107, 117 and 122, and the run ends at
    // 126. Divided by 120 these give the times in the text: 63 is 0.525, 107 is 0.8917 written as
    // 0.892, and 126 is 1.050.
    add(3, 0, 0, 0, false, false);
    add(60, 0, 0, 1, true, false);
    add(1, 0, 0, 1, true, true);
    add(20, 0, 0, 1, true, false);
    add(3, 0, 0, 1, true, true);
    add(20, 0, 1, 1, false, false);
    add(10, 90.5f, 0, -1, false, false);
    add(5, 90.5f, 0, 0, false, false);
    add(4, 12.25f, -1, 0, true, false);
    // The one-step jump is written as a press and the three-step one as a hold with a release. The
    // idle start produces no command, and the heading 0 is written only when movement begins. The
    // order of commands within one time is part of the fixed text.
    EXPECT_EQ(FormatRouteScript(CompressRoute(steps)),
              "at 0.025 yaw 0\n"
              "at 0.025 hold forward\n"
              "at 0.025 hold run\n"
              "at 0.525 press jump\n"
              "at 0.700 hold jump\n"
              "at 0.725 hold right\n"
              "at 0.725 release run\n"
              "at 0.725 release jump\n"
              "at 0.892 yaw 90.5\n"
              "at 0.892 release forward\n"
              "at 0.892 hold back\n"
              "at 0.892 release right\n"
              "at 0.975 release back\n"
              "at 1.017 yaw 12.25\n"
              "at 1.017 hold left\n"
              "at 1.017 hold run\n"
              "at 1.050 end\n");
}

TEST(RouteScript, SceneYawIsTheHeadingReadBack) {
    // Replays in these tests pass SceneYaw of a step's heading to the movement code, not the raw
    // number. Negative headings come back in the range from 0 to 360, so -90 is 270, and the
    // tolerance allows for float rounding.
    EXPECT_NEAR(SceneYaw(90), 90.0f, 1e-3f);
    EXPECT_NEAR(SceneYaw(-90), 270.0f, 1e-3f);
    EXPECT_NEAR(SceneYaw(0), 0.0f, 1e-4f);
    EXPECT_NEAR(SceneYaw(359.5f), 359.5f, 1e-3f);
}
