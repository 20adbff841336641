/*
 * Checks the platform settings in two ways. The shipped assets are loaded as the game would load
 * them and must be complete and log no errors, while small hand-made texts and settings objects
 * pin down parsing, the store and promotion addresses, and what follows when the remote
 * configuration moves to another server.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/core/Application.h"
#include "engine/data/Resources.h"
#include "services/ads/AdPresenter.h"
#include "services/ads/HouseAdSdk.h"
#include "services/common/PlatformSettings.h"
#include "ServicesFixture.h"

namespace {

using Skyhop::PlatformSettings;

// Reads the real asset folder of the source tree, so a bad edit to a shipped file fails here.
class ShippedSettingsTest : public ::testing::Test {
protected:
    ShippedSettingsTest() { engine::Resources::SetRoot(std::string(SKYHOP_SOURCE_DIR) + "/assets"); }
    // The root is global, so it is put back to empty for the tests that follow in the same
    // process.
    ~ShippedSettingsTest() override { engine::Resources::SetRoot({}); }
    engine::TestHarness harness;
};

TEST_F(ShippedSettingsTest, ThePlatformFileGivesEveryIdentifierTheServicesNeed) {
    const PlatformSettings& s = PlatformSettings::Current();
    // Checked after Current(), so that an error logged while reading the settings is seen.
    EXPECT_TRUE(harness.errors().empty());
    // Covers the Android and the iOS identifiers together, whatever platform the test runs on. A
    // new required setting has to be added to this list by hand.
    for (const std::string* value : {&s.AppPackage, &s.StorePagePattern, &s.MyAppsAdsHost, &s.AndroidBannerUnitId,
                                     &s.AndroidInterstitialUnitId, &s.AndroidAdNetworkAppId,
                                     &s.AndroidRewardedVideoGameId, &s.IosBannerUnitId, &s.IosInterstitialUnitId,
                                     &s.IosAdNetworkAppId, &s.IosRewardedVideoGameId, &s.PlayerClass,
                                     &s.UtilsPluginClass, &s.SharePluginClass, &s.UploadPluginClass,
                                     &s.PrivacyPolicyUrl, &s.HouseAds.Creatives})
        EXPECT_FALSE(value->empty());
    // The link must contain the package name, which shows that the pattern has a place for it and
    // that it was filled in.
    EXPECT_NE(s.StorePageLink().find(s.AppPackage), std::string::npos);
    EXPECT_GT(s.HouseAds.VideoSeconds, 0);
    EXPECT_GT(s.RemoteConfigTimeoutSeconds, 0);
}

TEST_F(ShippedSettingsTest, TheHouseCreativesLoad) {
    auto config = Skyhop::HouseAds::DesktopHouseAdConfig();
    // An empty list would also load without an error, so both checks are needed.
    EXPECT_FALSE(config.creatives.empty());
    EXPECT_TRUE(harness.errors().empty());
}

TEST(PlatformSettingsParse, BrokenTextIsAClearError) {
    struct Case {
        const char* text;
        bool ok;
    };
    // An empty object is fine, so no key is required at this level. A wrong type is refused, as
    // with the number given for AppPackage, and so is "[]", which is valid JSON but not an object.
    for (Case c : {Case{"{}", true}, Case{R"({"FillRate": 1})", true}, Case{R"({"HouseAds": {"FillRate": 1}})", true},
                   Case{"{", false}, Case{R"({"AppPackage": 5})", false}, Case{"[]", false}}) {
        auto parsed = PlatformSettings::Parse(c.text);
        EXPECT_EQ(parsed.ok(), c.ok) << c.text;
        if (!parsed.ok()) {
            // A failed parse must also say why; the text is read only when there is an error to
            // read.
            EXPECT_FALSE(parsed.error().empty());
        }
    }
}

TEST(PlatformSettingsDerived, StoreAndPromotionAddresses) {
    PlatformSettings s;
    // With nothing configured the result is an empty string, not a half-built address.
    EXPECT_EQ(s.StorePageUrl("a.b"), "") << "no pattern, no address";
    EXPECT_EQ(s.MyAppsAdsUrl(), "");
    s.StorePagePattern = "https://store.test/details?id={0}";
    // The host ends in a slash, and the result must still have just one before "ad".
    s.MyAppsAdsHost = "https://promo.test/";
    EXPECT_EQ(s.StorePageUrl("a.b"), "https://store.test/details?id=a.b");
    EXPECT_EQ(s.MyAppsAdsUrl(), "https://promo.test/ad/ads/compatibility/sky_hop.txt");
}

// A game sent to another server asks that server for everything the default one served.
TEST(PlatformSettingsDerived, MovingTheRemoteConfigurationMovesTheServicesBesideIt) {
    struct Case {
        const char* name;
        std::string adsHost, newConfig, wantAds;
    };
    const std::vector<Case> cases = {
        {"same origin", "http://127.0.0.1:8780", "http://10.0.0.5:9000/cfg/remote.json", "http://10.0.0.5:9000"},
        {"same origin, a path kept", "http://127.0.0.1:8780/promo/", "https://cdn.test/r.json", "https://cdn.test/promo/"},
        {"a host of its own stays", "https://promo.test", "http://10.0.0.5:9000/r.json", "https://promo.test"},
        {"another port is another origin", "http://127.0.0.1:8781", "http://10.0.0.5/r.json", "http://127.0.0.1:8781"},
        {"a new address without a scheme moves nothing", "http://127.0.0.1:8780", "remote.json", "http://127.0.0.1:8780"},
        {"no promotion host", "", "http://10.0.0.5/r.json", ""},
    };
    for (const Case& c : cases) {
        PlatformSettings s;
        // Must be set before the move, because the promotion host is compared with this old
        // address.
        s.RemoteConfigUrl = "http://127.0.0.1:8780/remote-config.json";
        s.MyAppsAdsHost = c.adsHost;
        s.MoveRemoteConfigTo(c.newConfig);
        // The configuration address is taken over as given in every case, even "remote.json",
        // which has no origin to move the promotion host to.
        EXPECT_EQ(s.RemoteConfigUrl, c.newConfig) << c.name;
        EXPECT_EQ(s.MyAppsAdsHost, c.wantAds) << c.name;
    }
}

}  // namespace
