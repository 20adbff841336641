/*
 * Registers the packs command with list, download and delete. The subcommands fill one shared set
 * of options and one shared pack id, and the returned function works out the timeout, then calls
 * the runner for the subcommand that was parsed.
 */
#include <chrono>
#include <iostream>
#include <memory>
#include <string>

#include "app/Commands.h"
#include "packs/PacksCommandLine.h"
#include "services/common/PlatformSettings.h"

namespace {

// `skyhop packs list|download ID|delete ID [--remote-config-url URL]`.
const bool registered =
    Skyhop::Cli::RegisterCommand("packs", "Downloadable level packs", [](CLI::App& packs) {
        // Exactly one subcommand runs, which is why download and delete can write to the same id.
        packs.require_subcommand(1);
        auto options = std::make_shared<Skyhop::PacksCommandOptions>();
        auto id = std::make_shared<std::string>();
        // Holds the options by shared pointer, so each subcommand given this option writes to the
        // same field.
        auto addUrl = [options](CLI::App* sub) {
            sub->add_option("--remote-config-url", options->remoteConfigUrl,
                            "Address of the remote configuration (default: the setting)");
        };
        auto* list = packs.add_subcommand("list", "Lists the catalogue with each pack's stored state");
        addUrl(list);
        auto* download = packs.add_subcommand("download", "Downloads and stores a pack of the catalogue");
        download->add_option("ID", *id, "Pack id")->required();
        addUrl(download);
        auto* remove = packs.add_subcommand("delete", "Deletes a stored pack");
        remove->add_option("ID", *id, "Pack id")->required();
        addUrl(remove);
        return [=]() -> int {
            const float seconds = Skyhop::PlatformSettings::Current().RemoteConfigTimeoutSeconds;
            // Zero or a negative setting falls back to 10 seconds: 1.5 gives 1500 ms, -1 gives
            // 10000 ms. The setting is read at run time, after parsing.
            options->timeout =
                std::chrono::milliseconds(static_cast<long long>((seconds > 0 ? seconds : 10) * 1000));
            if (list->parsed()) return Skyhop::RunPacksList(*options, std::cout, std::cerr);
            if (download->parsed()) return Skyhop::RunPacksDownload(*options, *id, std::cout, std::cerr);
            if (remove->parsed()) return Skyhop::RunPacksDelete(*id, std::cout, std::cerr);
            // Reached only if none of the three was parsed, which the parser's own rule already
            // refuses.
            return 2;
        };
    });

}  // namespace
