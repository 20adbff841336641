/*
 * Forwards both calls to static methods of the platform class named in the settings, with the
 * current activity as first argument; the class name is read from the settings on each call.
 */
#include "services/bridge/SharePlugin.h"

#include "services/bridge/AndroidUtils.h"
#include "services/common/PlatformSettings.h"

namespace Skyhop {

bool SharePlugin::IsSocialAvailable(const std::string& packageName) {
    return NativeClass(PlatformSettings::Current().SharePluginClass)
        .CallStatic<bool>("isSocialAvailable", CurrentActivity(), packageName);
}

void SharePlugin::Share(const std::string& text, const std::optional<std::string>& packageName) {
    NativeClass(PlatformSettings::Current().SharePluginClass)
        .CallStatic("Share", CurrentActivity(), text, packageName);
}

}  // namespace Skyhop
