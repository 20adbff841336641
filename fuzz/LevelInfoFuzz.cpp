// A community level's info file (the pack screens read these from shipped and downloaded packs).
#include <string>

#include "fuzz/FuzzInput.h"
#include "game/CommunityLevelInfo.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string error;
    auto info = Skyhop::CommunityLevelInfo::FromJson(fuzzing::Text(data, size), error);
    if (info) {
        (void)info->levelName();
        (void)info->levelData();
    }
    return 0;
}
