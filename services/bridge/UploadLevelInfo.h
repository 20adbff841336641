#pragma once

#include <string>

namespace Skyhop::BuildingGame {

// The texts the player gives an upload.
class UploadLevelInfo {
public:
    std::string NickName;
    std::string LevelName;
    std::string ShortDescription;
};

}  // namespace Skyhop::BuildingGame
