#pragma once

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

}  // namespace Skyhop
