/*
 * Registers the level command and its two subcommands from a static initialiser, so linking this
 * code in is enough to offer them. Parsing fills one option object per subcommand. The returned
 * function then looks at which subcommand was parsed and passes its options to the route check or
 * to the solver.
 */
#include <iostream>
#include <memory>

#include "app/Commands.h"
#include "app/RouteCheck.h"
#include "leveltools/SolveCommand.h"

namespace {

// `skyhop level solve FILE|ID [--route OUT] [--json]`: is the level passable, and how; `skyhop level check`:
// does the level scene agree, along the solver's route.
const bool registered = Skyhop::Cli::RegisterCommand("level", "Level tools", [](CLI::App& level) {
    // Exactly one subcommand is accepted; none, or both together, is a parse error.
    level.require_subcommand(1);
    // The parser keeps references to these fields and fills them after this function has returned,
    // so the options are shared with the function that runs later.
    auto options = std::make_shared<Skyhop::LevelTools::SolveCommandOptions>();
    auto* solve =
        level.add_subcommand("solve", "Finds a route from the start to a finish, or says there is none");
    solve->add_option("MAP", options->target, "Map file, or a level id such as 2018_12")->required();
    solve->add_option("--route", options->routeOut, "Write the route script to this file");
    solve->add_flag("--json", options->json, "Print the verdict and the route's metrics as JSON");
    auto check = std::make_shared<Skyhop::Cli::RouteCheckOptions>();
    auto* checkCmd = level.add_subcommand(
        "check", "Plays levels along the solver's routes through the level scene at several frame times and "
                 "names every one that does not reach Finish");
    checkCmd->add_option("LEVELS", check->levels, "Level ids or map files");
    checkCmd->add_flag("--all", check->all, "Every shipped level: the main series and the built-in packs");
    checkCmd->add_option("--packs", check->packs, "A folder of pack archives (*.zip): every level of each");
    checkCmd->add_option("--courses", check->courses, "Also this many small generated courses")
        ->check(CLI::NonNegativeNumber);
    checkCmd->add_option("--seed", check->seed, "The first generated course's seed")->capture_default_str();
    // The comma splits one argument into several entries: 1/60,~1/30 becomes "1/60" and "~1/30".
    checkCmd->add_option("--frame-times", check->frameTimes,
                         "Seconds per frame, as 0.0166 or 1/60; ~1/30: frames jittered from 1/240 s up to 1/30 s")
        ->delimiter(',')
        ->capture_default_str();
    // Copies the shared pointers, which keeps both option objects alive until the command runs.
    return [=]() -> int {
        if (checkCmd->parsed()) return Skyhop::Cli::RunRouteCheck(*check);
        return solve->parsed() ? Skyhop::LevelTools::RunSolveCommand(*options, std::cout, std::cerr) : 2;
    };
});

}  // namespace
