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
    written.ActualPacksVersion = 2147483647;
    written.PrivacyPolicyAndroid = "https://example.test/privacy";
    written.LevelUploadFolderName = "2.1.0";
    written.LevelUploadUrl = "https://example.test/api/uploads";
    written.LevelRunsUrl = "https://example.test/api/runs";
    const std::string text = engine::json::ToJson(written, true);

    auto back = engine::json::Read<Skyhop::RemoteConfigDocument>(text);
    ASSERT_TRUE(back) << back.error();
    EXPECT_EQ(back.value().ActualPacksVersion, written.ActualPacksVersion);
    EXPECT_EQ(back.value().LevelRunsUrl, written.LevelRunsUrl);

    auto doc = Skyhop::HttpRemoteConfigService::ParseDocument(text);
    ASSERT_TRUE(doc) << doc.error();
    namespace Keys = Skyhop::RemoteConfigKeys;
    const std::pair<const char*, const std::string*> strings[] = {
        {Keys::LevelPacksPath, &written.LevelPacksPath},
        {Keys::PrivacyPolicy, &written.PrivacyPolicyAndroid},
        {Keys::LevelUploadFolderName, &written.LevelUploadFolderName},
        {Keys::LevelUploadUrl, &written.LevelUploadUrl},
        {Keys::LevelRunsUrl, &written.LevelRunsUrl}};
    for (const auto& [key, value] : strings) {
        const engine::json::Value* v = doc.value().Find(key);
        ASSERT_NE(v, nullptr) << key;
        EXPECT_EQ(v->AsString(), *value) << key;
    }
    ASSERT_NE(doc.value().Find(Keys::ActualPacksVersion), nullptr);
    EXPECT_EQ(doc.value().Find(Keys::ActualPacksVersion)->AsInt64(), written.ActualPacksVersion);
}

}  // namespace
}  // namespace contenttest
