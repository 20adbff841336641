#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "builder/MyLevelInfo.h"
#include "engine/data/Result.h"

namespace Skyhop::BuildingGame {

// The player's levels as files in the my-levels folder: per level a map file and an info file beside it.
// A LevelFileName becomes a path only when it is 32 lowercase hex digits + ".map": info files are player
// data that could be edited to point anywhere.
class MyLevelsUtils {
public:
    using LevelPtr = std::shared_ptr<MyLevelInfo>;

    // The text asset every new level's map starts from.
    static constexpr const char* DefaultLevelResource = "default_level";
    // Suffix of an info file after the map file's name.
    static constexpr const char* InfoSuffix = ".info";

    // Info files past this size are not read (one is about 200 bytes).
    static constexpr std::uint64_t MaxInfoFileBytes = 64 * 1024;

    // Makes a level: a fresh file name, its map (a copy of "default_level"), then its info file; success
    // with it, or error() when a step failed (files already written stay).
    static void CreateLevel(std::int32_t levelNumber, const std::function<void(LevelPtr)>& success,
                            const std::function<void()>& error);
    // Every readable level of the folder by ascending LevelNumber; unreadable info files (not regular
    // files, too large, not an info) and ones with a file name that is not a level's are skipped (logged).
    // error() when the folder can't be read.
    static void MyLevels(const std::function<void(std::vector<LevelPtr>)>& success,
                         const std::function<void()>& error);
    // At start-up: removes temp files that killed saves left in the my-levels and previews folders, each
    // only when last changed at least minAge ago (never one a live save writes). Returns how many went.
    static std::size_t RemoveLeftovers(std::chrono::seconds minAge = std::chrono::seconds(60));
    // True when nothing is at the level's map file (a damaged level: only Delete helps).
    static bool MapIsMissing(const MyLevelInfo& info);
    // Writes the info file (replacing it at once); false (logged) when it could not be written.
    static bool CreateLevelInfoFile(const MyLevelInfo& info);
    // The same as CreateLevelInfoFile.
    static bool UpdateLevelInfo(const MyLevelInfo& info);
    // Deletes the info file, the map file and then the preview when there is one; false (logged) when
    // something could not be deleted.
    static bool DeleteLevel(const MyLevelInfo& info);
    // Writes the text of "default_level" as the map file `levelFileName`; false (logged) when the asset is
    // missing or the file could not be written.
    static bool CreateLevelFile(const std::string& levelFileName);

    // True for 32 lowercase hex digits followed by ".map".
    static bool IsLevelFileName(std::string_view name);
    // A new random level file name (a version-4 UUID as 32 hex digits, + ".map").
    static std::string NewLevelFileName();
    // The level's map file, or why its name can't be one.
    static engine::Result<std::filesystem::path> MapFilePath(const MyLevelInfo& info);
    // The level's info file, or why its name can't be one.
    static engine::Result<std::filesystem::path> InfoFilePath(const MyLevelInfo& info);
    // Parses an info file's text; fails for text that is not one.
    static engine::Result<MyLevelInfo> ReadInfo(std::string_view text);
};

}  // namespace Skyhop::BuildingGame
