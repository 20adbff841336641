#pragma once

namespace Skyhop::BuildingGame {

// The bridge to the makers' level upload plug-in. Start-up calls Init once; the upload itself is added
// with the my-levels screen.
class FirebaseAndroidUtils {
public:
    // Calls the plug-in's "init" with the current activity; a failure is logged and otherwise ignored.
    static void Init();
};

// A front that forwards to FirebaseAndroidUtils.
class FirebaseUtils {
public:
    // Forwards to FirebaseAndroidUtils::Init.
    static void Init();
};

}  // namespace Skyhop::BuildingGame
