/*
 * Turns plain C++ calls into static calls on platform classes whose names come from the settings.
 * The class is looked up by name on every call and nothing is kept here, so a changed setting
 * counts from the next call on. CompatUtils adds no bridge calls of its own and goes through
 * AndroidUtils.
 */
#include "services/bridge/AndroidUtils.h"

#include "services/common/PlatformSettings.h"

namespace Skyhop {

namespace {
NativeClass UtilsPlugin() {
    return NativeClass(PlatformSettings::Current().UtilsPluginClass);
}
}  // namespace

NativeObjectPtr CurrentActivity() {
    return NativeClass(PlatformSettings::Current().PlayerClass).GetStatic<NativeObjectPtr>("currentActivity");
}

bool AndroidUtils::IsInstalledApplication(const std::string& package) {
    return UtilsPlugin().CallStatic<bool>("isInstalledApplication", package);
}

void AndroidUtils::OpenInGooglePlay(const std::string& package) {
    UtilsPlugin().CallStatic("openInGooglePlay", package);
}

void AndroidUtils::StartAdsMyAppsRequest(const std::string& url) {
    // The plug-in's method name is spelled differently from this function's, and the string must
    // match the plug-in.
    UtilsPlugin().CallStatic("startAdMyAppsRequest", url);
}

std::string AndroidUtils::GetLanguage() {
    return UtilsPlugin().CallStatic<std::string>("getLanguage");
}

std::string CompatUtils::GetLanguage() {
    return AndroidUtils::GetLanguage();
}

void CompatUtils::RateApp() {
    AndroidUtils::OpenInGooglePlay(PlatformSettings::Current().AppPackage);
}

}  // namespace Skyhop
