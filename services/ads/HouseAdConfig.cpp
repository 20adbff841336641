/*
 * Builds the desktop provider's configuration from the platform settings and the creatives
 * resource. Both error paths leave the creatives empty and still return a config, so Fill finds
 * nothing and loads end in "No fill".
 */
#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "engine/data/Resources.h"
#include "services/ads/HouseAdSdk.h"

namespace Skyhop::HouseAds {

HouseAdConfig DesktopHouseAdConfig() {
    HouseAdConfig config;
    config.timing = PlatformSettings::Current().HouseAds;
    if (config.timing.Creatives.empty()) {
        engine::Log::Error("House ads: no creatives list set (HouseAds.Creatives); every ad load fails");
    } else if (auto list = engine::Resources::LoadRecord<HouseCreativeList>(config.timing.Creatives)) {
        config.creatives = std::move(list->Creatives);
    } else {
        engine::Log::Error("House ads: creatives " + config.timing.Creatives +
                           " missing or broken; every ad load fails");
    }
    // Settings are read at tap time; an empty URL opens nothing.
    config.openStorePage = [](const std::string& package) {
        std::string url = PlatformSettings::Current().StorePageUrl(package);
        if (!url.empty()) engine::Application::OpenURL(url);
    };
    return config;
}

}  // namespace Skyhop::HouseAds
