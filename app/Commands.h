#pragma once

#include <functional>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "game/SceneUtils.h"

// The `skyhop` command line. Adding a subcommand is one new file in app/ with one registration line:
//
//   static const bool registered = Skyhop::Cli::RegisterCommand("map", "Level map tools",
//       [](CLI::App& map) {
//           auto file = std::make_shared<std::string>();
//           auto* check = map.add_subcommand("check", "Checks a map file");
//           check->add_option("FILE", *file)->required();
//           return [file, check]() -> int { return check->parsed() ? CheckMap(*file) : 0; };
//       });
//
// The set-up adds its options to the subcommand and returns what to run when it is chosen (the exit
// code). It runs after the data and cache folders are set and the log file is open.
namespace Skyhop::Cli {

// What a subcommand runs once chosen; returns the process exit code.
using CommandRun = std::function<int()>;
// Adds a subcommand's options and sub-subcommands; returns its run function.
using CommandSetup = std::function<CommandRun(CLI::App& sub)>;

// Registers subcommand `name` (at static initialisation). Returns true so it can initialise a static.
// A name with a space, "mylevels upload", adds a subcommand to another file's command (made bare when
// nobody registers it), so one command's subcommands can live in files of their own.
bool RegisterCommand(std::string name, std::string description, CommandSetup setup);

// Options of the player (the run without a subcommand).
struct PlayerOptions {
    bool headless = false;
    std::string scene = Skyhop::SceneUtils::InitialScene;  // the start-up scene, which opens the main menu
    long frames = 180;     // 0: run until quit
    bool realtime = false;  // headless on the real clock, paced to the target frame rate
    bool framesGiven = false;  // --frames was on the command line (a window otherwise runs until closed)
    bool nullDevice = false;   // no GL at all: the null device
    double fixedDt = 0;        // seconds per frame on a fixed clock (in a window too); 0: the mode's clock
    std::string size = "1280x720";  // window or offscreen frame size, WxH
    std::string safeArea;           // "x,y,w,h" pixels from the bottom-left instead of the whole screen
    std::string input;    // a route script played into the scenes on the fixed clock (a scripted run)
    std::string summary;  // the scripted run's JSON summary: a file, or "-" for stdout
    double seconds = -1;  // a scripted run goes on this long after the script's end (default 0)
};

// The player (the platform layer registers one, for the window and headless GL); without it --headless
// runs the scene without pixels.
using PlayerRun = std::function<int(const PlayerOptions&)>;
bool RegisterWindowedPlayer(PlayerRun run);

// Builds the whole command line and runs it (main's body).
int RunCommandLine(int argc, char** argv);

// Runs a scene headless for the given frames and prints what it did; exit code 2 for an unknown scene.
int RunHeadless(const PlayerOptions& options);
// True when `scene` is registered; otherwise prints the registered names to stderr and returns false.
bool SceneKnown(const std::string& scene);
// Prints what a run did: frames, the active scene and its object tree.
void PrintRunSummary(long frames);

}  // namespace Skyhop::Cli
