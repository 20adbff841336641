/*
 * Pins down the text form of a route and its conversions to and from fixed steps. ParseRouteScript
 * turns lines into commands with absolute times, FormatRouteScript writes them back, ExpandRoute
 * plays them into one StepInput per step at 120 steps a second, and CompressRoute goes from steps
 * to commands. The tests check each stage by hand-counted values and then run the whole circle on
 * seeded random input. StepIndex and StepTime tie the two time scales together, so a rounding
 * change there would shift all of it.
 */
#include <gtest/gtest.h>

#include "levels/Random.h"
#include "levels/RouteScript.h"

using namespace Skyhop::Levels;

TEST(RouteScript, ReadsEveryCommandWithItsTime) {
    // The text mixes comments, a blank line, a carriage return and a last line without a line
    // feed. A line without 'at' happens at the time reached so far, so 'hold run' lands on 0.25.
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
    // Fifteen lines give eleven commands: the comment, the blank line and the two waits leave none
    // behind, as waits only move the clock.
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
    EXPECT_EQ(c[6].text, "Canvas/Pause Panel/Resume");
    EXPECT_EQ(c[7].kind, RouteCommandKind::Background);
    // The foreground command: 1.5 from the last 'at' plus the wait of 0.5. The carriage return
    // after that number must not spoil it.
    EXPECT_DOUBLE_EQ(c[8].time, 2.0);
    EXPECT_EQ(c[9].text, "shots/end.png");
    EXPECT_EQ(c[10].kind, RouteCommandKind::End);
    // The script lasts until its 'end' command.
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
    };
    for (const Case& c : cases) {
        engine::Result<RouteScript> r = ParseRouteScript(c.text);
        ASSERT_FALSE(r.ok()) << c.text;
        // Searching for the message leaves the parser free to put more text around it.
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
    // 180 is the heading before the script sets one; it holds until the yaw command at 0.1 s.
    std::vector<StepInput> steps = ExpandRoute(r.value(), 180);
    ASSERT_EQ(steps.size(), 36u);  // 0.3 s at 120 steps a second
    EXPECT_EQ(steps[5].moveZ, 0);
    EXPECT_EQ(steps[6].moveZ, 1);  // 0.05 s is step 6
    EXPECT_EQ(steps[6].yaw, 180.0f);
    // 0.1 s is step 12, and the yaw, the left key and the jump all take effect on it, as they
    // share one time.
    EXPECT_EQ(steps[12].yaw, 45.0f);
    EXPECT_EQ(steps[12].moveX, -1);
    EXPECT_TRUE(steps[12].jump);
    EXPECT_FALSE(steps[13].jump) << "a press lasts one step";
    // 'release all' comes at 0.2 s, which is step 24, so step 23 is the last with the keys held
    // and both axes drop to 0 on the next.
    EXPECT_EQ(steps[23].moveX, -1);
    EXPECT_EQ(steps[24].moveX, 0);
    EXPECT_EQ(steps[24].moveZ, 0);
    EXPECT_EQ(steps[30].moveZ, -1);
    // Neither 'look 30' nor the release changes the heading, so 45 lasts to the final step.
    EXPECT_EQ(steps[35].yaw, 45.0f);
}

TEST(RouteScript, TimesPinEveryStep) {
    // A time written for step n must come back as n and not as n - 1 through rounding down. At 120
    // steps a second the range covers nearly 28 minutes, and the stride of 7 keeps the loop short.
    for (long n = 0; n < 200000; n += 7) ASSERT_EQ(StepIndex(StepTime(n)), n) << n;
}

TEST(RouteScript, CompressedScriptGivesTheSameMotion) {
    // Seeded step sequences of held keys, headings and jumps.
    for (std::uint64_t seed = 1; seed <= 20; ++seed) {
        // A fixed seed for each round makes a failure repeatable.
        Random rng(seed);
        std::vector<StepInput> steps;
        StepInput s;
        for (int i = 0; i < 900; ++i) {
            if (rng.Chance(0.05)) s.moveZ = std::int8_t(rng.Range(-1, 1));
            if (rng.Chance(0.03)) s.moveX = std::int8_t(rng.Range(-1, 1));
            if (rng.Chance(0.02)) s.run = !s.run;
            // Half degrees are exact in a float, so the headings can be compared with plain
            // equality after the trip through text.
            if (rng.Chance(0.04)) s.yaw = float(rng.Range(0, 719)) * 0.5f;
            // A jump may stay held over several steps. As a press lasts one step, this checks that
            // runs of jump steps survive compression too.
            s.jump = rng.Chance(0.03) || (s.jump && rng.Chance(0.5));
            steps.push_back(s);
        }
        RouteScript script = CompressRoute(steps);
        const std::string text = FormatRouteScript(script);
        engine::Result<RouteScript> back = ParseRouteScript(text);
        ASSERT_TRUE(back.ok()) << back.error();
        std::vector<StepInput> again = ExpandRoute(back.value(), 0);
        ASSERT_EQ(again.size(), steps.size());
        for (std::size_t i = 0; i < steps.size(); ++i) {
            // Adds the step number to the failure message.
            SCOPED_TRACE(i);
            EXPECT_EQ(again[i].moveX, steps[i].moveX);
            EXPECT_EQ(again[i].moveZ, steps[i].moveZ);
            EXPECT_EQ(again[i].jump, steps[i].jump);
            // Heading and run only steer a body that is asked to move.
            if (steps[i].moveX || steps[i].moveZ) {
                EXPECT_EQ(again[i].yaw, steps[i].yaw);
                EXPECT_EQ(again[i].run, steps[i].run);
            }
        }
        // 900 steps must shrink to fewer than 300 commands; without this limit, a script that
        // repeats the whole input on each step would pass too.
        EXPECT_LT(script.commands.size(), steps.size() / 3);
    }
}

TEST(RouteScript, SceneYawIsTheHeadingReadBack) {
    EXPECT_NEAR(SceneYaw(90), 90.0f, 1e-3f);
    // A negative heading comes back within the positive turn: -90 + 360 = 270.
    EXPECT_NEAR(SceneYaw(-90), 270.0f, 1e-3f);
    EXPECT_NEAR(SceneYaw(0), 0.0f, 1e-4f);
    EXPECT_NEAR(SceneYaw(359.5f), 359.5f, 1e-3f);
}
