/*
 * Checks the remote config document from both sides: as the record that tools write and as the
 * JSON the game looks keys up in. The first test writes a filled record and reads it through the
 * record reader and the game's service. The others open stored text as a generic document and take
 * a record from it, which separates broken JSON from a key of the wrong type. Edits go to the
 * document and not the record, so keys unknown to the record survive.
 */
#include <gtest/gtest.h>

#include "content/RemoteConfigKeys.h"
#include "services/remoteconfig/RemoteConfigService.h"

namespace contenttest {
namespace {

// What a content root starts with reads back as written, and the game's own reader takes it with every key
// where the game looks for it.
TEST(RemoteConfigDocument, WhatInitWritesTheGameReads) {
    Skyhop::RemoteConfigDocument written;
    written.LevelPacksPath = "https://example.test/packs/catalogue.json";
    // The largest signed 32-bit value, so a narrower number anywhere on the way would show.
    written.ActualPacksVersion = 2147483647;
    written.PrivacyPolicyAndroid = "https://example.test/privacy";
    written.LevelUploadFolderName = "2.1.0";
    written.LevelUploadUrl = "https://example.test/api/uploads";
    written.LevelRunsUrl = "https://example.test/api/runs";
    const std::string text = engine::json::ToJson(written, true);

    // Only two fields are compared here; the remaining ones are checked through the game's reader
    // below.
    auto back = engine::json::Read<Skyhop::RemoteConfigDocument>(text);
    ASSERT_TRUE(back) << back.error();
    EXPECT_EQ(back.value().ActualPacksVersion, written.ActualPacksVersion);
    EXPECT_EQ(back.value().LevelRunsUrl, written.LevelRunsUrl);

    auto doc = Skyhop::HttpRemoteConfigService::ParseDocument(text);
    ASSERT_TRUE(doc) << doc.error();
    namespace Keys = Skyhop::RemoteConfigKeys;
    // Each key constant is paired with the field it must carry. The names need not match:
    // PrivacyPolicy finds what was written as PrivacyPolicyAndroid.
    const std::pair<const char*, const std::string*> strings[] = {
        {Keys::LevelPacksPath, &written.LevelPacksPath},
        {Keys::PrivacyPolicy, &written.PrivacyPolicyAndroid},
        {Keys::LevelUploadFolderName, &written.LevelUploadFolderName},
        {Keys::LevelUploadUrl, &written.LevelUploadUrl},
        {Keys::LevelRunsUrl, &written.LevelRunsUrl}};
    for (const auto& [key, value] : strings) {
        // Find gives null for an absent key, hence the ASSERT before the value is used.
        const engine::json::Value* v = doc.value().Find(key);
        ASSERT_NE(v, nullptr) << key;
        EXPECT_EQ(v->AsString(), *value) << key;
    }
    ASSERT_NE(doc.value().Find(Keys::ActualPacksVersion), nullptr);
    EXPECT_EQ(doc.value().Find(Keys::ActualPacksVersion)->AsInt64(), written.ActualPacksVersion);
}

// Publishing raises ActualPacksVersion in the stored document: the record reads the keys it knows, the
// raise changes that one key, and whatever else the operator put there stays.
TEST(RemoteConfigDocument, AnOpenedDocumentRaisesTheVersionAndKeepsTheRest) {
    // Motd stands for a key the record has no field for.
    auto opened = Skyhop::ReadRemoteConfigDocument(
        R"({"LevelPacksPath":"https://example.test/packs/catalogue.json","ActualPacksVersion":6,"Motd":"hi"})");
    ASSERT_TRUE(opened) << opened.error();
    auto record = Skyhop::ReadRemoteConfigRecord(opened.value());
    ASSERT_TRUE(record) << record.error();
    EXPECT_EQ(record.value().ActualPacksVersion, 6);
    EXPECT_EQ(record.value().LevelPacksPath, "https://example.test/packs/catalogue.json");
    EXPECT_EQ(record.value().LevelUploadFolderName, "");  // absent: the record's default

    // The change is made in the opened document itself. Writing the record out instead would lose
    // Motd and add the fields that were absent.
    Skyhop::SetActualPacksVersion(opened.value(), 7);
    // Going through text again proves that the raise is in what would be stored, not just in
    // memory.
    auto back = Skyhop::ReadRemoteConfigDocument(Skyhop::WriteRemoteConfigDocument(opened.value()));
    ASSERT_TRUE(back) << back.error();
    EXPECT_EQ(back.value().Find("Motd")->AsString(), "hi");
    EXPECT_EQ(back.value().Find(Skyhop::RemoteConfigKeys::ActualPacksVersion)->AsInt64(), 7);
    // Nothing the document lacked was added.
    EXPECT_EQ(back.value().Find(Skyhop::RemoteConfigKeys::LevelUploadFolderName), nullptr);
    // Still three keys, so the version was replaced and not added a second time.
    EXPECT_EQ(back.value().Members().size(), 3u);
}

TEST(RemoteConfigDocument, AKeyOfTheWrongTypeIsNamed) {
    struct Case {
        const char* text;
        const char* errorHas;
    };
    // A string, a fraction and a number for a path have the wrong kind. 9223372036854775807 is a
    // whole number, the largest signed 64-bit one, and is refused for its size.
    for (const Case& c : {Case{R"({"ActualPacksVersion":"abc"})", "ActualPacksVersion"},
                          Case{R"({"ActualPacksVersion":9223372036854775807})", "ActualPacksVersion"},
                          Case{R"({"ActualPacksVersion":1.5})", "ActualPacksVersion"},
                          Case{R"({"LevelPacksPath":3})", "LevelPacksPath"}}) {
        // Opening succeeds for all four texts, because types are checked only when the record is
        // read.
        auto opened = Skyhop::ReadRemoteConfigDocument(c.text);
        ASSERT_TRUE(opened) << c.text;
        auto r = Skyhop::ReadRemoteConfigRecord(opened.value());
        ASSERT_FALSE(r) << c.text;
        EXPECT_NE(r.error().find(c.errorHas), std::string::npos) << c.text << ": " << r.error();
    }
    // These fail one step earlier: "{" is broken JSON, while the other two are valid JSON but no
    // object.
    for (const char* text : {"[1]", "{", "\"text\""})
        EXPECT_FALSE(Skyhop::ReadRemoteConfigDocument(text)) << text;
}

}  // namespace
}  // namespace contenttest
