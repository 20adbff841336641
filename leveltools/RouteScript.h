#pragma once

// Route scripts: timed inputs for the player, as text, one command per line. The solver writes them, the
// replay here runs them through the movement rules, and the level scene's scripted runs read the same
// text. Form:
//
//   # comment (also after a command); blank lines are ignored
//   at 0.000 yaw 90          heading, degrees about the vertical axis (the player's euler y)
//   at 0.000 hold forward    keys: forward back left right run jump (and up down place destroy)
//   at 0.450 press jump      held for exactly one fixed step, then let go
//   at 1.200 release forward ("release all" lets go of every key, and of the stick)
//   at 1.500 stick 0.3 0.6   an analog stick: right, forward, each from -1 to 1; "stick 0 0" lets go
//   wait 0.5                 moves the clock on by 0.5 s (the next commands happen then)
//   at 3.100 end             the run is over
//
// While the stick is set it gives the move and the movement keys are not read (run and jump still are).
// Its values are written in the shortest form that reads back as the same float, so a recorded stick
// replays bit for bit.
// `yaw` turns the player object to that euler y through its transform, as the teleport does; the
// movement then steers by the euler y it reads back (SceneYaw), and so do the solver and the replay.
// "at T" puts the clock at T seconds (never backwards) and may be followed by a command on the same
// line; a command without "at" happens at the current clock. Time 0 is the first step the player's body
// makes from the start, at rest. Commands take effect from fixed step round(T * 120) on,
// so times written with three decimals pin every step exactly. Reserved for the level scene's runner,
// read here and ignored by the movement replay: `look DEG` (camera pitch), `click PATH` (a widget),
// `background`, `foreground` (application pause), `screenshot FILE`, `key NAME` (a keyboard key tapped
// by its name: R, Escape, Return, F11).

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/data/Result.h"
#include "engine/kit/MovementModel.h"

namespace Skyhop::LevelTools {

// Every command word of the format.
enum class RouteCommandKind : std::uint8_t {
    Yaw,
    Hold,
    Release,
    Press,
    End,
    Look,
    Click,
    Background,
    Foreground,
    Screenshot,
    Key,
    Stick
};

// The keys a route holds.
// Up, Down, Place and Destroy are the builder's flight and editing buttons: the level scene's runner
// presses them, the movement replay has no use for them.
enum class RouteKey : std::uint8_t { Forward, Back, Left, Right, Run, Jump, Up, Down, Place, Destroy, All };

// One command at one time.
struct RouteCommand {
    double time = 0;  // seconds from the start
    RouteCommandKind kind = RouteCommandKind::End;
    RouteKey key = RouteKey::Forward;  // Hold, Release, Press
    float value = 0;                   // Yaw, Look: degrees; Stick: right
    float valueZ = 0;                  // Stick: forward
    std::string text;                  // Click: widget path; Screenshot: file; Key: key name
    bool operator==(const RouteCommand&) const = default;
};

// A whole script: commands in time order.
struct RouteScript {
    std::vector<RouteCommand> commands;

    // The script's end: the time of its `end`, else of its last command.
    double Duration() const;
    bool operator==(const RouteScript&) const = default;
};

// What the movement receives during one fixed step.
struct StepInput {
    float yaw = 0;          // as written in the script (SceneYaw gives what the movement uses)
    std::int8_t moveX = 0;  // -1 left, +1 right
    std::int8_t moveZ = 0;  // -1 back, +1 forward
    bool run = false;
    bool jump = false;
    // A stick pushed part way: its vector is the move, and moveX / moveZ are 0.
    bool stick = false;
    float stickX = 0;
    float stickZ = 0;
    bool operator==(const StepInput&) const = default;
    // The movement input of this step (the heading goes separately).
    engine::MovementInput ToMovementInput() const;
};

// The heading the movement steers by once the player is turned to `degrees`: the euler y read back from
// the rotation (a hair off the written value, and in [0, 360)).
float SceneYaw(float degrees);
// The fixed step a time falls on.
long StepIndex(double seconds);
// The time of a fixed step, rounded to the milliseconds the text carries.
double StepTime(long step);

// Parses the text form; the error names the line and what is wrong with it.
engine::Result<RouteScript> ParseRouteScript(std::string_view text);
// The text form, one command per line, every line with its "at" time, ending in a line feed.
std::string FormatRouteScript(const RouteScript& script);

// The input of every fixed step from 0 to the script's end (exclusive), starting from `startYaw` with no
// key held. Reserved commands change nothing here.
std::vector<StepInput> ExpandRoute(const RouteScript& script, float startYaw);
// The shortest script that gives the movement exactly these step inputs: yaw and run are only written
// where they can matter (while moving), a one-step jump is a press, a stick is written when its value
// changes. Ends with `end` after the last step.
RouteScript CompressRoute(const std::vector<StepInput>& steps);

}  // namespace Skyhop::LevelTools
