#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace engine {

// What a preferences listener is told about.
enum class PrefsChange { Set, Delete, DeleteAll };

// The preferences store: typed key/value pairs in an SQLite file (prefs.sqlite) in a folder, by default the
// persistent data folder. Every change is committed at once. A damaged file is moved aside
// (prefs.sqlite.corrupt-<time>) and a fresh one started with the entries that still read, with a warning.
// A file or folder the game may not write (read-only, no permission, a path too long, a WAL that is a
// folder) is never touched: what it holds is read into a store in memory for this run, and the error logged
// says what is wrong. Nothing here throws.
class PlayerPrefs {
public:
    static constexpr const char* FileName = "prefs.sqlite";

    // Opens folder/prefs.sqlite (creating folder and file as needed), closing any store open before.
    // False when the file could not be used for saving and the store fell back to memory.
    static bool Open(const std::filesystem::path& folder);
    // Closes the store; the next use opens the one in the persistent data folder again.
    static void Close();
    // True while a store is open.
    static bool IsOpen();
    // The file in use (empty when closed or in memory).
    static std::filesystem::path FilePath();

    // True when the key holds a value of any type.
    static bool HasKey(std::string_view key);
    // The int under key, or defaultValue when it is absent or holds another type.
    static int GetInt(std::string_view key, int defaultValue = 0);
    // The float under key, or defaultValue when it is absent or holds another type.
    static float GetFloat(std::string_view key, float defaultValue = 0.0f);
    // The string under key, or defaultValue when it is absent or holds another type.
    static std::string GetString(std::string_view key, std::string_view defaultValue = "");
    // Stores an int under key (replacing a value of any type) and commits.
    static void SetInt(std::string_view key, int value);
    // Stores a float under key and commits.
    static void SetFloat(std::string_view key, float value);
    // Stores a string under key and commits.
    static void SetString(std::string_view key, std::string_view value);
    // Removes key and commits.
    static void DeleteKey(std::string_view key);
    // Removes every key and commits.
    static void DeleteAll();
    // True when the latest SetInt/SetFloat/SetString reached the file; false when it failed or the store is
    // only in memory this run (the value then holds until the end of the run and is lost after it).
    static bool LastSetSaved();
    // Kept for callers that save explicitly: every change is already committed.
    static void Save();

    // Called after each change (key is empty for DeleteAll), outside the store's lock; returns a token.
    using Listener = std::function<void(PrefsChange change, const std::string& key)>;
    static int AddListener(Listener listener);
    // Removes a listener by its token.
    static void RemoveListener(int token);

    // Closes the store and drops every listener; also run by StaticReset::ResetAll once the store was used.
    static void ResetForTests();
};

}  // namespace engine
