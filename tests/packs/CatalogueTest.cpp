/*
 * Checks how the list of level packs is fetched, parsed, filtered and cached. The repository
 * fetches and reads the catalogue from a local test server, while the storage keeps the last
 * catalogue and its version in the player preferences. The interactor sits above both and picks
 * one of them by comparing the stored version with the remote one. Tests of parsing and filtering
 * call the repository directly, so the cache plays no part in them. The preferences outlive a
 * single call, so whatever one call stored decides what the next one does.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "engine/data/Prefs.h"
#include "packs/LevelPacksListInteractor.h"
#include "packs/LevelPacksRepository.h"
#include "packs/LocalPacksDataStorage.h"
#include "tests/packs/PacksFixture.h"

namespace {

using packstest::Await;
using Skyhop::PackInfo;
using Skyhop::PacksWrapper;

PackInfo Item(const std::string& id, int version = 1) {
    PackInfo p;
    p.id = id;
    p.name = "Pack " + id;
    p.androidPath = p.iOSPath = "http://127.0.0.1:1/" + id + ".zip";
    p.version = version;
    p.initialLevelId = id + "_1";
    return p;
}

std::vector<std::string> Ids(const PacksWrapper& packs) {
    std::vector<std::string> ids;
    for (const PackInfo& p : packs.Items) ids.push_back(p.id);
    return ids;
}

class CatalogueTest : public packstest::PacksTest {
protected:
    Skyhop::LocalPacksDataStorage storage;
    Skyhop::LevelPacksRepository repository{&config};
    // Holds plain pointers to the two members above and to the fixture's config, so those must be
    // declared first and outlive it.
    Skyhop::LevelPacksListInteractor interactor{&repository, &config, &storage};
};

// The cache rule: (stored catalogue?, stored version, remote version, server up?) -> what is emitted,
// whether a request went out and the version stored afterwards.
TEST_F(CatalogueTest, ChoosesBetweenCacheAndServer) {
    struct Case {
        const char* name;
        bool cached;
        int storedVersion;
        int remoteVersion;
        bool serverUp;
        const char* expected;  // "cached", "fresh" or "error"
        bool requested;
        int versionAfter;
    };
    const Case cases[] = {
        {"first run without network", false, 0, 0, false, "error", true, 0},
        {"first run", false, 0, 0, true, "fresh", true, 0},
        {"same version: no request", true, 3, 3, true, "cached", false, 3},
        {"remote lower: cache", true, 3, 2, true, "cached", false, 3},
        {"remote higher, fetch fails: cache, version stays", true, 3, 4, false, "cached", true, 3},
        {"remote higher: new catalogue stored", true, 3, 4, true, "fresh", true, 4},
        {"default remote version uses any cache", true, 0, 0, true, "cached", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row has to start without a catalogue or version, or it would inherit what the row
        // before it stored.
        engine::PlayerPrefs::DeleteAll();
        if (c.cached) {
            storage.SetLoadedPack(PacksWrapper{{Item("old")}});
            storage.SetVersion(c.storedVersion);
        }
        PutCatalogue({Item("new1"), Item("new2")}, c.remoteVersion);
        // "Server down" is played by an address the server has no file for. This must follow
        // PutCatalogue, and the next row relies on PutCatalogue to point the config back at the
        // real catalogue.
        if (!c.serverUp) config.levelPacksPath = server.Url("/packs/missing.json");
        // The counters run on across rows and a row may ask for either address, so the difference
        // of the two sums tells whether this row sent a request.
        const int before = server.Requests("/packs/catalogue.json") + server.Requests("/packs/missing.json");
        auto outcome = Await(interactor.GetPacks());
        const int after = server.Requests("/packs/catalogue.json") + server.Requests("/packs/missing.json");
        const std::string expected = c.expected;
        if (expected == "error") {
            EXPECT_TRUE(outcome.error.has_value());
        } else {
            ASSERT_TRUE(outcome.value.has_value()) << (outcome.error ? outcome.error->message : "");
            const std::vector<std::string> cachedIds{"old"}, freshIds{"new1", "new2"};
            EXPECT_EQ(Ids(*outcome.value), expected == "cached" ? cachedIds : freshIds);
        }
        EXPECT_EQ(after > before, c.requested);
        // With 3 stored, 4 remote and a failed fetch, the old catalogue is emitted and the version
        // stays 3, so 4 still counts as newer on the next call.
        EXPECT_EQ(storage.Version(), c.versionAfter);
        if (expected == "fresh") {
            EXPECT_EQ(Ids(*storage.LoadedPack()), (std::vector<std::string>{"new1", "new2"}));
        }
    }
}

TEST_F(CatalogueTest, StoresTheCatalogueBeforeEmittingIt) {
    // The item has version 5 and the catalogue version 4, so mixing up the two would show in the
    // checks below.
    PutCatalogue({Item("a", 5)}, 4);
    std::optional<int> versionSeen;
    std::optional<std::string> textSeen;
    interactor.GetPacks().Subscribe([&](PacksWrapper) {
        // Both values are read inside the callback. Read after it, they would also pass if the
        // catalogue were stored too late.
        versionSeen = storage.Version();
        textSeen = engine::PlayerPrefs::GetString("current_packs_data");
    });
    ASSERT_TRUE(packstest::PumpUntil([&] { return versionSeen.has_value(); }));
    EXPECT_EQ(*versionSeen, 4);
    EXPECT_EQ(engine::PlayerPrefs::GetInt("current_packs_version"), 4);
    auto stored = engine::json::Read<PacksWrapper>(*textSeen);
    ASSERT_TRUE(stored.ok());
    ASSERT_EQ(stored.value().Items.size(), 1u);
    EXPECT_EQ(stored.value().Items[0].version, 5);
}

TEST_F(CatalogueTest, ReadsTheCatalogueForm) {
    // Unknown keys are ignored, an absent version reads 0, "sha256" is kept when present.
    server.Put("packs/catalogue.json",
               R"({"Items":[{"id":"a","name":"A","androidPath":"http://x/a.zip","iOSPath":"http://x/a.zip",)"
               R"("initialLevelId":"a_1","extra":true},{"id":"b","version":2,"sha256":"00ff"}],"Other":1})");
    config.levelPacksPath = server.Url("/packs/catalogue.json");
    auto outcome = Await(repository.GetPacks());
    ASSERT_TRUE(outcome.value.has_value());
    ASSERT_EQ(outcome.value->Items.size(), 2u);
    EXPECT_EQ(outcome.value->Items[0].version, 0);
    EXPECT_EQ(outcome.value->Items[0].initialLevelId, "a_1");
    EXPECT_FALSE(outcome.value->Items[0].sha256.has_value());
    EXPECT_EQ(outcome.value->Items[1].sha256.value_or(""), "00ff");
    EXPECT_EQ(outcome.value->Items[1].name, "");
}

TEST_F(CatalogueTest, RefusesItemsWhoseIdsCannotNameAFolder) {
    const std::string longId(300, 'a');
    server.Put("packs/catalogue.json",
               std::string(R"({"Items":[{"id":"../x"},{"id":"/etc"},{"id":"a\u0000b"},)") +
                   R"({"id":""},{"id":")" + longId + R"("},{"id":"ok-pack_1"},)" + R"({"id":")" +
                   std::string(64, 'b') + R"("}]})");
    config.levelPacksPath = server.Url("/packs/catalogue.json");
    auto outcome = Await(repository.GetPacks());
    ASSERT_TRUE(outcome.value.has_value());
    // An id of 64 characters passes and one of 300 does not. The exact limit in between is not
    // pinned here.
    EXPECT_EQ(Ids(*outcome.value), (std::vector<std::string>{"ok-pack_1", std::string(64, 'b')}));
}

TEST_F(CatalogueTest, AnItemWithABadVersionCostsOnlyItself) {
    // Each bad version on its own item, between good ones: only those items go.
    server.Put("packs/catalogue.json",
               R"({"Items":[{"id":"good1","version":1},{"id":"big","version":2147483648},)"
               R"({"id":"half","version":1.5},{"id":"text","version":"3"},{"id":"none","version":null},)"
               R"({"id":"huge","version":1e30},{"id":"odd","name":7},"not an item",)"
               R"({"id":"good2","version":2147483647}]})");
    config.levelPacksPath = server.Url("/packs/catalogue.json");
    auto outcome = Await(repository.GetPacks());
    ASSERT_TRUE(outcome.value.has_value()) << (outcome.error ? outcome.error->message : "");
    // 2147483648 is one more than an int holds and costs its item, while 2147483647 just fits. A
    // null version is refused too, although an absent one reads 0.
    EXPECT_EQ(Ids(*outcome.value), (std::vector<std::string>{"good1", "good2"}));
    EXPECT_EQ(outcome.value->Items[1].version, 2147483647);
}

TEST_F(CatalogueTest, MalformedOrMissingCatalogueFails) {
    struct Case {
        const char* body;
        const char* path;
    };
    const Case cases[] = {{"not json", "/packs/catalogue.json"},
                          {R"({"Items":{"id":"a"}})", "/packs/catalogue.json"},
                          {"", "/packs/absent.json"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        server.Put("packs/catalogue.json", c.body);
        config.levelPacksPath = server.Url(c.path);
        EXPECT_TRUE(Await(repository.GetPacks()).error.has_value());
    }
    config.levelPacksPath = "";
    // This goes through the interactor: with nothing cached to fall back on, the error must reach
    // the subscriber and no catalogue may be stored.
    auto outcome = Await(interactor.GetPacks());
    ASSERT_TRUE(outcome.error.has_value());
    EXPECT_FALSE(storage.LoadedPack().has_value());
}

TEST_F(CatalogueTest, UnreadableStoredCatalogueCountsAsAbsent) {
    engine::PlayerPrefs::SetString("current_packs_data", "{broken");
    // The stored 9 is higher than the remote 1, so the version rule alone would choose the cache.
    // The unreadable text must outweigh it, and the version then goes down to 1.
    engine::PlayerPrefs::SetInt("current_packs_version", 9);
    PutCatalogue({Item("a")}, 1);
    auto outcome = Await(interactor.GetPacks());
    ASSERT_TRUE(outcome.value.has_value());
    EXPECT_EQ(Ids(*outcome.value), std::vector<std::string>{"a"});
    EXPECT_EQ(storage.Version(), 1);
}

}  // namespace
