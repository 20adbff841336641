/*
 * Registers the level command, whose solve subcommand fills one options object and hands it to the
 * route solver.
 */
#include <iostream>
#include <memory>

#include "app/Commands.h"
#include "levels/SolveCommand.h"

namespace {

// `skyhop level solve FILE|ID [--route OUT] [--json]`: is the level passable, and how.
const bool registered = skyhop::cli::RegisterCommand("level", "Level tools", [](CLI::App& level) {
    level.require_subcommand(1);
    // The parser writes into these options after this function has returned, so the returned
    // lambda shares ownership and keeps them alive until the command runs.
    auto options = std::make_shared<Skyhop::Levels::SolveCommandOptions>();
    auto* solve =
        level.add_subcommand("solve", "Finds a route from the start to a finish, or says there is none");
    solve->add_option("MAP", options->target, "Map file, or a level id such as 2018_12")->required();
    solve->add_option("--route", options->routeOut, "Write the route script to this file");
    solve->add_flag("--json", options->json, "Print the verdict and the route's metrics as JSON");
    return [=]() -> int {
        return solve->parsed() ? Skyhop::Levels::RunSolveCommand(*options, std::cout, std::cerr) : 2;
    };
});

}  // namespace
