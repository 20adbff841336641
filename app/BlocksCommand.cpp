#include <iostream>

#include "app/Commands.h"
#include "game/BlockCatalogue.h"

namespace {

// `skyhop blocks`: the shipped block catalogue, one kind a line (id, name, layer, transparent).
const bool registered =
    Skyhop::Cli::RegisterCommand("blocks", "Lists the shipped block catalogue", [](CLI::App&) {
        return []() -> int {
            auto dictionary = Skyhop::BlockCatalogue::LoadDefault();
            if (!dictionary.ok()) {
                std::cerr << "skyhop blocks: " << dictionary.error() << "\n";
                return 1;
            }
            for (const Cubist::BlockInfo& kind : dictionary.value().blocksInfo)
                std::cout << Skyhop::BlockCatalogue::ListLine(kind) << "\n";
            return 0;
        };
    });

}  // namespace
