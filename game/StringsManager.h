#pragma once

#include <memory>
#include <string>
#include <unordered_map>

namespace Skyhop {

// The three texts the pack screens are given.
class IStringsManager {
public:
    virtual ~IStringsManager() = default;
    // Message when the pack list cannot be obtained.
    virtual std::string LevelsNotAvailable() const = 0;
    // Message while the pack list loads.
    virtual std::string Loading() const = 0;
    // Error when a pack cannot be downloaded or stored.
    virtual std::string ErrorDuringZipOperation() const = 0;
};

// The localised strings of the device language, read once per run from the "strings" XML resource:
//   <resources><en><string name="pause">Pause</string>...</en><ru>...</ru></resources>
// A language without a section falls back to the whole "en" section (never per key).
class StringsManager : public IStringsManager {
public:
    using StringMap = std::unordered_map<std::string, std::string>;

    // The language used when the device's has no section.
    static constexpr const char* DefautLanguage = "en";
    // The resource holding the strings.
    static constexpr const char* ResourcePath = "strings";

    // The single instance, created and filled on the first call. When the chosen section is broken (an
    // empty text, a repeated key, an entry without a name, XML that is not well-formed) that first call
    // throws std::runtime_error; the instance stays, empty, and later calls return it.
    static StringsManager& Instance();

    // The table of `language`, else of `defaultLanguage`, from the strings resource; empty when there is
    // no resource, no "resources" element or neither section. Throws std::runtime_error for a broken
    // section ("<key> value IsNullOrEmpty. language: <language>", "<key> exists in the dictionary.
    // language: <language>") or text that is not well-formed XML.
    static StringMap GetStringsOf(const std::string& language, const std::string& defaultLanguage);
    // GetStringsOf on a given XML text instead of the resource (the same rules).
    static StringMap ParseStrings(const std::string& xml, const std::string& language,
                                  const std::string& defaultLanguage);

    // Every way into the game (the start-up scene, a level played straight from the command line) runs
    // this before its first label: fills the table once, logging a broken one instead of raising, and
    // gives the services their text lookup (a text, else its key).
    static void PrepareForRun();

    // GetString(key, "").
    std::string GetString(const std::string& key) const { return GetString(key, ""); }
    // The text of key when it is present and not empty, else defValue.
    std::string GetString(const std::string& key, const std::string& defValue) const;

    // GetString("levels_not_available").
    std::string LevelsNotAvailable() const override { return GetString("levels_not_available"); }
    // GetString("loading").
    std::string Loading() const override { return GetString("loading"); }
    // GetString("error_during_zip_operation").
    std::string ErrorDuringZipOperation() const override { return GetString("error_during_zip_operation"); }

private:
    StringsManager() = default;
    // Empties the table, then fills it for the device language (CompatUtils::GetLanguage()).
    void Init();

    static std::unique_ptr<StringsManager> _instance;
    StringMap _strings;
};

}  // namespace Skyhop
