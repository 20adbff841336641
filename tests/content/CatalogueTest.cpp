#include <gtest/gtest.h>

#include "content/Catalogue.h"
#include "engine/data/Json.h"

namespace contenttest {
namespace {

using Skyhop::PackInfo;

PackInfo Pack(const std::string& id, int version, std::optional<std::string> sha256) {
    PackInfo p;
    p.id = id;
    p.name = "Pack \xe2\x98\x81 " + id;
    p.androidPath = p.iOSPath = "https://example.test/packs/" + id + "-" + std::to_string(version) + ".zip";
    p.version = version;
    p.initialLevelId = id + "_1";
    p.sha256 = std::move(sha256);
    return p;
}

void ExpectSame(const PackInfo& a, const PackInfo& b) {
    EXPECT_EQ(a.id, b.id);
    EXPECT_EQ(a.name, b.name);
    EXPECT_EQ(a.androidPath, b.androidPath);
    EXPECT_EQ(a.iOSPath, b.iOSPath);
    EXPECT_EQ(a.version, b.version);
    EXPECT_EQ(a.initialLevelId, b.initialLevelId);
    EXPECT_EQ(a.sha256, b.sha256);
}

TEST(Catalogue, WhatIsWrittenReadsBack) {
    Skyhop::PacksWrapper written;
    written.Items = {Pack("hills", 3, std::string(64, 'a')), Pack("dunes", 2147483647, std::nullopt)};
    auto back = Skyhop::ParsePacksWrapper(engine::json::ToJson(written, true));
    ASSERT_TRUE(back) << back.error();
    ASSERT_EQ(back.value().Items.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) ExpectSame(back.value().Items[i], written.Items[i]);
}

// The publisher edits the catalogue in place: the record's members are replaced, a member it does not know
// stays, and the item reads back as the record.
TEST(Catalogue, WritingAnItemKeepsWhatTheRecordDoesNotKnow) {
    auto item = engine::json::Parse(R"({"id":"hills","version":1,"sha256":"00","note":"by hand"})");
    ASSERT_TRUE(item);
    const PackInfo published = Pack("hills", 2, std::string(64, 'b'));
    Skyhop::WriteCatalogueItem(published, item.value());
    ASSERT_NE(item.value().Find("note"), nullptr);
    EXPECT_EQ(item.value().Find("note")->AsString(), "by hand");
    EXPECT_EQ(item.value().Find(Skyhop::CatalogueKeys::Version)->AsInt64(), 2);
    engine::json::Value catalogue = engine::json::Value::MakeObject();
    catalogue[Skyhop::CatalogueKeys::Items].Push(item.value());
    auto back = Skyhop::ParsePacksWrapper(engine::json::Write(catalogue));
    ASSERT_TRUE(back) << back.error();
    ASSERT_EQ(back.value().Items.size(), 1u);
    ExpectSame(back.value().Items[0], published);

    engine::json::Value fresh;  // not an object yet: it becomes one
    Skyhop::WriteCatalogueItem(Pack("dunes", 1, std::nullopt), fresh);
    ASSERT_TRUE(fresh.IsObject());
    EXPECT_EQ(fresh.Find(Skyhop::CatalogueKeys::Id)->AsString(), "dunes");
}

// Publishing opens the stored catalogue, puts one pack's record over its item (or after the others) and
// writes the document back: the other items and the members no record knows come back as they were.
TEST(Catalogue, AnOpenedCatalogueTakesARecordAndKeepsTheRest) {
    auto opened = Skyhop::ReadCatalogueDocument(
        R"({"Items":[{"id":"hills","version":1,"note":"by hand"},{"id":"dunes","version":"odd"}],"owner":"us"})");
    ASSERT_TRUE(opened) << opened.error();
    engine::json::Value& document = opened.value();
    ASSERT_NE(Skyhop::FindCatalogueItem(document, "dunes"), nullptr);
    EXPECT_EQ(Skyhop::FindCatalogueItem(document, "meadow"), nullptr);

    Skyhop::PutCatalogueItem(document, Pack("hills", 2, std::string(64, 'c')));
    Skyhop::PutCatalogueItem(document, Pack("meadow", 1, std::nullopt));
    auto back = Skyhop::ReadCatalogueDocument(Skyhop::WriteCatalogueDocument(document));
    ASSERT_TRUE(back) << back.error();
    EXPECT_EQ(back.value().Find("owner")->AsString(), "us");
    const engine::json::Value& items = *back.value().Find(Skyhop::CatalogueKeys::Items);
    ASSERT_EQ(items.Size(), 3u);
    const std::string order[] = {"hills", "dunes", "meadow"};
    for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(items.Items()[i].Find("id")->AsString(), order[i]);
    EXPECT_EQ(items.Items()[0].Find("note")->AsString(), "by hand");
    EXPECT_EQ(items.Items()[1].Find("version")->AsString(), "odd");  // not its pack: left alone
    auto hills = Skyhop::ReadCatalogueItem(items.Items()[0]);
    ASSERT_TRUE(hills) << hills.error();
    ExpectSame(hills.value(), Pack("hills", 2, std::string(64, 'c')));
    auto meadow = Skyhop::ReadCatalogueItem(items.Items()[2]);
    ASSERT_TRUE(meadow) << meadow.error();
    ExpectSame(meadow.value(), Pack("meadow", 1, std::nullopt));

    // A stored catalogue without items opens as one with none.
    auto empty = Skyhop::ReadCatalogueDocument("{}");
    ASSERT_TRUE(empty) << empty.error();
    ASSERT_NE(empty.value().Find(Skyhop::CatalogueKeys::Items), nullptr);
    EXPECT_TRUE(empty.value().Find(Skyhop::CatalogueKeys::Items)->IsArray());
}

TEST(Catalogue, WhatCannotBeEditedSaysWhy) {
    struct Case {
        const char* text;
        const char* errorHas;
    };
    for (const Case& c : {Case{"{\"Items\":[", "not JSON"}, Case{"[]", "not a JSON object"},
                          Case{R"({"Items":{"id":"hills"}})", "\"Items\" is not an array"}}) {
        auto r = Skyhop::ReadCatalogueDocument(c.text);
        ASSERT_FALSE(r) << c.text;
        EXPECT_NE(r.error().find(c.errorHas), std::string::npos) << c.text << ": " << r.error();
    }
    // An item is a record only when every member it knows has its type, the version an int.
    for (const char* item : {R"({"id":"hills","version":"abc"})", R"({"id":"hills","version":2.5})",
                             R"({"id":"hills","version":1e300})", R"({"id":"hills","version":2147483648})",
                             R"({"id":"hills","name":7})"}) {
        auto parsed = engine::json::Parse(item);
        ASSERT_TRUE(parsed) << item;
        auto r = Skyhop::ReadCatalogueItem(parsed.value());
        EXPECT_FALSE(r) << item;
        if (!r) {
            EXPECT_EQ(r.error().rfind("at ", 0), 0u) << item << ": " << r.error();
        }
    }
}

}  // namespace
}  // namespace contenttest
