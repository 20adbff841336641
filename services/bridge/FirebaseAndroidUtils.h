#pragma once

#include <filesystem>
#include <functional>
#include <string>

#include "services/bridge/UploadLevelInfo.h"

namespace Skyhop::BuildingGame {

// The bridge to the makers' level upload plug-in. Start-up calls Init once.
class FirebaseAndroidUtils {
public:
    using ErrorCallback = std::function<void(const std::string& message)>;
    using SuccessCallback = std::function<void()>;

    // Calls the plug-in's "init" with the current activity; a failure is logged and otherwise ignored.
    static void Init();
    // Hands the bytes of mapFile (the level's map file, named levelFileName in the my-levels folder) and
    // the texts to the plug-in's "UploadLevel". Exactly one callback runs, on the main thread: success
    // once the plug-in says so, else error with the text of "error_has_occurred". A file that cannot be
    // read or a failing call reports the error at once, without the plug-in.
    static void UploadLevel(const std::filesystem::path& mapFile, const std::string& levelFileName,
                            const UploadLevelInfo& uploadInfo, const std::string& folderName,
                            ErrorCallback error, SuccessCallback success);
};

// A front that forwards to FirebaseAndroidUtils.
class FirebaseUtils {
public:
    // Forwards to FirebaseAndroidUtils::Init.
    static void Init();
    // Forwards to FirebaseAndroidUtils::UploadLevel.
    static void UploadLevel(const std::filesystem::path& mapFile, const std::string& levelFileName,
                            const UploadLevelInfo& uploadInfo, const std::string& folderName,
                            FirebaseAndroidUtils::ErrorCallback error,
                            FirebaseAndroidUtils::SuccessCallback success);
};

}  // namespace Skyhop::BuildingGame
