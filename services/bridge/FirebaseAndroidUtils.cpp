#include "services/bridge/FirebaseAndroidUtils.h"

#include <exception>

#include "engine/core/Log.h"
#include "services/bridge/AndroidUtils.h"
#include "services/common/PlatformSettings.h"

namespace Skyhop::BuildingGame {

void FirebaseAndroidUtils::Init() {
    try {
        NativeClass(PlatformSettings::Current().UploadPluginClass).CallStatic("init", CurrentActivity());
    } catch (const std::exception& e) {
        engine::Log::Warning(std::string("Upload plug-in init failed: ") + e.what());
    }
}

void FirebaseUtils::Init() {
    FirebaseAndroidUtils::Init();
}

}  // namespace Skyhop::BuildingGame
