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

}  // namespace
}  // namespace contenttest
