/*
 * Registers the map command, whose two subcommands pass a file name to the map tool and return its
 * result as the exit code.
 */
#include <iostream>
#include <memory>
#include <optional>
#include <string>

#include "app/Commands.h"
#include "voxel/MapTool.h"

namespace {

// `skyhop map check FILE` and `skyhop map fmt FILE [-o OUT]` for level makers.
const bool registered = Skyhop::Cli::RegisterCommand("map", "Level map tools", [](CLI::App& map) {
    map.require_subcommand(1);
    // Shared with the returned function because the parser writes the name only after this
    // function has ended.
    auto checkFile = std::make_shared<std::string>();
    auto* check = map.add_subcommand("check", "Parses a map and prints what it holds");
    check->add_option("FILE", *checkFile, "Map file")->required();

    auto fmtFile = std::make_shared<std::string>();
    auto fmtOut = std::make_shared<std::string>();
    auto* fmt = map.add_subcommand("fmt", "Rewrites a map in the game's own form");
    fmt->add_option("FILE", *fmtFile, "Map file")->required();
    fmt->add_option("-o,--output", *fmtOut,
                    "Where to write it ('-' for standard output; default: FILE itself)");

    return [=]() -> int {
        // The block catalogue is loaded here and not at registration, so only a check pays for it.
        if (check->parsed())
            return Cubist::MapTool::Check(*checkFile, Cubist::MapTool::LoadDefaultCatalogue(), std::cout,
                                          std::cerr);
        if (fmt->parsed()) {
            std::optional<std::string> out;
            // Asks whether the option was given, not what it holds: without it out stays empty,
            // which Format can tell apart from a named target.
            if (fmt->count("--output")) out = *fmtOut;
            return Cubist::MapTool::Format(*fmtFile, out, std::cout, std::cerr);
        }
        return 2;
    };
});

}  // namespace
