#pragma once

#include <string>
#include <string_view>
#include <tuple>

#include "engine/data/Json.h"
#include "engine/data/Result.h"

// The remote configuration (remote-config.json): the game reads it, the content server's init writes it.

namespace Skyhop {

// The keys the game reads and the JSON they must hold; a document that gives one of them another type is
// refused whole.
namespace RemoteConfigKeys {
inline constexpr const char* LevelPacksPath = "LevelPacksPath";                // a string
inline constexpr const char* ActualPacksVersion = "ActualPacksVersion";        // a whole number, an int
inline constexpr const char* PrivacyPolicy = "PrivacyPolicyAndroid";           // a string
inline constexpr const char* LevelUploadFolderName = "LevelUploadFolderName";  // a string
inline constexpr const char* LevelUploadUrl = "LevelUploadUrl";                // a string (ours)
inline constexpr const char* LevelRunsUrl = "LevelRunsUrl";                    // a string (ours)
}  // namespace RemoteConfigKeys

// The keys a content root's remote configuration starts with, as one record: what `skyhop-server init`
// writes. The game reads the document as a whole (other keys may be there) through RemoteConfigKeys.
struct RemoteConfigDocument {
    std::string LevelPacksPath;
    int ActualPacksVersion = 0;
    std::string PrivacyPolicyAndroid;
    std::string LevelUploadFolderName;
    std::string LevelUploadUrl;
    std::string LevelRunsUrl;

    static constexpr auto JsonFields() {
        namespace K = RemoteConfigKeys;
        using engine::json::Field;
        using D = RemoteConfigDocument;
        return std::make_tuple(Field(K::LevelPacksPath, &D::LevelPacksPath),
                               Field(K::ActualPacksVersion, &D::ActualPacksVersion),
                               Field(K::PrivacyPolicy, &D::PrivacyPolicyAndroid),
                               Field(K::LevelUploadFolderName, &D::LevelUploadFolderName),
                               Field(K::LevelUploadUrl, &D::LevelUploadUrl),
                               Field(K::LevelRunsUrl, &D::LevelRunsUrl));
    }
};

// A content root's remote configuration opened for editing: the whole document (keys no record knows
// stay when it is written back). Fails on text that is no JSON object.
engine::Result<engine::json::Value> ReadRemoteConfigDocument(std::string_view text);
// The record of an opened document's keys, strictly: a key of the wrong type (a version that is no int)
// fails, naming the key; absent keys keep the record's defaults.
engine::Result<RemoteConfigDocument> ReadRemoteConfigRecord(const engine::json::Value& document);
// Sets ActualPacksVersion in an opened document, every other key kept as it is.
void SetActualPacksVersion(engine::json::Value& document, int version);
// The text a remote configuration is stored as (pretty, one final newline).
std::string WriteRemoteConfigDocument(const engine::json::Value& document);
std::string WriteRemoteConfigDocument(const RemoteConfigDocument& record);

}  // namespace Skyhop
