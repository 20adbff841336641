#pragma once

#include <chrono>
#include <cstdint>
#include <ostream>
#include <string>

namespace Skyhop::BuildingGame {

// What `skyhop mylevels upload` was asked.
struct MyLevelUploadOptions {
    std::int32_t levelNumber = 0;
    std::string levelName;
    std::string nickName;
    std::string description;
    // Where remote configuration comes from (empty: the RemoteConfigUrl setting).
    std::string remoteConfigUrl;
    std::chrono::milliseconds configTimeout{10000};
};

// Sends the player's level numbered levelNumber for review the way the my-levels screen does: the same
// checks and size test, remote configuration fetched first (its folder name and upload address), the
// upload plug-in, and on success the level marked uploaded and the nickname kept. Returns 0 when the
// server took it; otherwise 1, with the screen's message on err.
int RunMyLevelUpload(const MyLevelUploadOptions& options, std::ostream& out, std::ostream& err);

}  // namespace Skyhop::BuildingGame
