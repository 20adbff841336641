/*
 * Adds the config subcommand, which prints the remote configuration report and returns its exit
 * code.
 */
#include <chrono>
#include <iostream>
#include <memory>
#include <string>

#include "app/Commands.h"
#include "engine/net/WebRequest.h"
#include "services/common/PlatformSettings.h"
#include "services/remoteconfig/RemoteConfigReport.h"

namespace {

const bool registered = Skyhop::Cli::RegisterCommand(
    "config", "Fetches the remote configuration and prints what the game reads", [](CLI::App& sub) {
        // Shared because the setup returns before the parse fills the string; the run function
        // keeps it alive.
        auto url = std::make_shared<std::string>();
        sub.add_option("--remote-config-url", *url,
                       "Address of the remote configuration (default: the setting)");
        return [url]() -> int {
            float seconds = Skyhop::PlatformSettings::Current().RemoteConfigTimeoutSeconds;
            auto timeout = engine::TimeoutFromSeconds(seconds);
            // A setting that converts to zero gets ten seconds instead.
            if (timeout.count() == 0) timeout = std::chrono::seconds(10);
            return Skyhop::PrintRemoteConfig(*url, timeout, std::cout);
        };
    });

}  // namespace
