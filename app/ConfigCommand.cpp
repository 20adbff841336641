#include <chrono>
#include <iostream>
#include <memory>
#include <string>

#include "app/Commands.h"
#include "services/common/PlatformSettings.h"
#include "services/remoteconfig/RemoteConfigReport.h"

namespace {

const bool registered = skyhop::cli::RegisterCommand(
    "config", "Fetches the remote configuration and prints what the game reads", [](CLI::App& sub) {
        auto url = std::make_shared<std::string>();
        sub.add_option("--remote-config-url", *url,
                       "Address of the remote configuration (default: the setting)");
        return [url]() -> int {
            float seconds = Skyhop::PlatformSettings::Current().RemoteConfigTimeoutSeconds;
            auto timeout =
                std::chrono::milliseconds(static_cast<long long>((seconds > 0 ? seconds : 10) * 1000));
            return Skyhop::PrintRemoteConfig(*url, timeout, std::cout);
        };
    });

}  // namespace
