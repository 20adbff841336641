// `skyhop mylevels upload N --name NAME --nickname NICK [--description TEXT] [--remote-config-url URL]`.
#include <iostream>
#include <memory>

#include "app/Commands.h"
#include "builder/MyLevelUploadCommand.h"
#include "services/common/PlatformSettings.h"

namespace {

// Registration only describes the options; the upload starts when the returned function is called.
const bool registered = Skyhop::Cli::RegisterCommand(
    "mylevels upload", "Sends one of your levels for review, as the my-levels screen does",
    [](CLI::App& sub) {
        // The parser fills these fields after this function returns, so the returned function
        // shares ownership of them.
        auto options = std::make_shared<Skyhop::BuildingGame::MyLevelUploadOptions>();
        sub.add_option("N", options->levelNumber, "The level's number (as in \"My level N\")")->required();
        sub.add_option("--name", options->levelName, "The level's name")->required();
        sub.add_option("--nickname", options->nickName, "Your nickname")->required();
        sub.add_option("--description", options->description, "A short description");
        sub.add_option("--remote-config-url", options->remoteConfigUrl,
                       "Address of the remote configuration (default: the setting)");
        return [options]() -> int {
            // Read when the command runs, not while static objects are being set up, so it takes
            // the settings in force then.
            float seconds = Skyhop::PlatformSettings::Current().RemoteConfigTimeoutSeconds;
            // A timeout of zero or less counts as unset and becomes 10 seconds: 2.5 gives 2500 ms,
            // 0 gives 10000 ms. The cast drops any part of a millisecond.
            options->configTimeout =
                std::chrono::milliseconds(static_cast<long long>((seconds > 0 ? seconds : 10) * 1000));
            return Skyhop::BuildingGame::RunMyLevelUpload(*options, std::cout, std::cerr);
        };
    });

}  // namespace
