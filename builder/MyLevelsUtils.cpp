/*
 * Keeps the player's levels as pairs of map and info files whose shared name is random and whose
 * number lives inside the info file. Paths for both are built only after the name passes
 * IsLevelFileName, and the listing applies the same test to names read from disk. The info file is
 * what makes a level exist for the list, so creation writes it last and deletion removes it first.
 * Successful map and info writes are announced through BuildingLevelUtils::ReportWritten.
 */
#include "builder/MyLevelsUtils.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <exception>
#include <optional>
#include <random>
#include <utility>

#include "builder/BuildingLevelUtils.h"
#include "engine/core/Log.h"
#include "engine/data/Files.h"
#include "engine/data/Resources.h"

namespace Skyhop::BuildingGame {

namespace fs = std::filesystem;

namespace {
// The file stem a level's three files share.
engine::Result<fs::path> LevelPath(const MyLevelInfo& info, std::string_view suffix) {
    // The single gate for map and info paths: a name such as "../x" fails here and is never joined
    // to the folder.
    if (!MyLevelsUtils::IsLevelFileName(info.LevelFileName))
        return engine::Result<fs::path>::Failure("'" + info.LevelFileName + "' is not a level's file name");
    return BuildingLevelUtils::GetMyLevelsDirectoryInfo() / (info.LevelFileName + std::string(suffix));
}
}  // namespace

bool MyLevelsUtils::IsLevelFileName(std::string_view name) {
    constexpr std::string_view ext = ".map";
    // The length is compared first because substr(32) throws on a shorter string. A valid name has
    // exactly 36 characters.
    if (name.size() != 32 + ext.size() || name.substr(32) != ext) return false;
    for (char c : name.substr(0, 32))
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

std::string MyLevelsUtils::NewLevelFileName() {
    // One generator per thread, seeded on first use from two draws of the device, the first
    // forming the upper 32 bits.
    static thread_local std::mt19937_64 random{[] {
        std::random_device device;
        return (std::uint64_t(device()) << 32) ^ device();
    }()};
    std::array<std::uint8_t, 16> bytes{};
    // Two 64-bit draws fill the 16 bytes, eight from each, lowest byte first.
    for (std::size_t i = 0; i < bytes.size(); i += 8) {
        const std::uint64_t r = random();
        for (std::size_t k = 0; k < 8; ++k) bytes[i + k] = std::uint8_t(r >> (8 * k));
    }
    // The two masks overwrite only the fixed bits: 0xAB here becomes 0x4B, and 0xC5 in byte 8
    // becomes 0x85. The other 122 bits stay random.
    bytes[6] = std::uint8_t((bytes[6] & 0x0F) | 0x40);  // version 4
    bytes[8] = std::uint8_t((bytes[8] & 0x3F) | 0x80);  // RFC 4122 variant
    std::string name;
    name.reserve(36);
    char hex[3];
    for (std::uint8_t b : bytes) {
        // The padding keeps a byte of 7 as "07", so the digits always number 32, as
        // IsLevelFileName demands. The buffer holds two digits and the terminator.
        std::snprintf(hex, sizeof hex, "%02x", b);
        name += hex;
    }
    return name + ".map";
}

engine::Result<fs::path> MyLevelsUtils::MapFilePath(const MyLevelInfo& info) {
    return LevelPath(info, "");
}

engine::Result<fs::path> MyLevelsUtils::InfoFilePath(const MyLevelInfo& info) {
    return LevelPath(info, InfoSuffix);
}

engine::Result<MyLevelInfo> MyLevelsUtils::ReadInfo(std::string_view text) {
    return engine::json::Read<MyLevelInfo>(text);
}

// The number is stored as given; whether another level already has it is not checked here.
void MyLevelsUtils::CreateLevel(std::int32_t levelNumber, const std::function<void(LevelPtr)>& success,
                                const std::function<void()>& error) {
    auto info = std::make_shared<MyLevelInfo>();
    info->LevelFileName = NewLevelFileName();
    info->LevelNumber = levelNumber;
    // The map goes first: a kill between the two leaves a stray map, never an info file naming no map (a
    // listed level that could not open, holding one of the ten places).
    if (CreateLevelFile(info->LevelFileName) && CreateLevelInfoFile(*info)) {
        if (success) success(std::move(info));
        return;
    }
    if (error) error();
}

void MyLevelsUtils::MyLevels(const std::function<void(std::vector<LevelPtr>)>& success,
                             const std::function<void()>& error) {
    const fs::path folder = BuildingLevelUtils::GetMyLevelsDirectoryInfo();
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) {
        engine::Log::Error("MyLevelsUtils: the my-levels folder " + folder.string() + " can't be read");
        if (error) error();
        return;
    }
    // Names are random: the levels go out by their number (the name decides between equal numbers), so the
    // list reads 1, 2, 3 as the player made them.
    std::vector<LevelPtr> levels;
    for (const fs::path& file : engine::Files::ListFiles(folder, "*.info")) {
        engine::Result<std::string> text = engine::Files::ReadRegularFile(file, MaxInfoFileBytes);
        if (!text.ok()) {
            // A FIFO, a device or a huge file under an info name is no level: skipped, never read.
            std::error_code sizeError;
            // An ordinary file of permitted size that still failed to read is a real disk error,
            // so the whole listing fails instead of quietly lacking a level. If the size query
            // itself fails, the file is skipped.
            if (engine::Files::KindOf(file) == "a regular file" &&
                fs::file_size(file, sizeError) <= MaxInfoFileBytes && !sizeError) {
                engine::Log::Error("MyLevelsUtils: " + text.error());
                if (error) error();
                return;
            }
            engine::Log::Warning("MyLevelsUtils: skipping " + file.filename().string() + ": " + text.error());
            continue;
        }
        engine::Result<MyLevelInfo> info = ReadInfo(text.value());
        if (!info.ok()) {
            engine::Log::Warning("MyLevelsUtils: skipping " + file.filename().string() + ": " + info.error());
            continue;
        }
        // Checked here so that a listed level's name can always be turned into its map and info
        // paths.
        if (!IsLevelFileName(info.value().LevelFileName)) {
            engine::Log::Warning("MyLevelsUtils: skipping " + file.filename().string() +
                                 ": its level file name '" + info.value().LevelFileName +
                                 "' is not 32 hex digits and \".map\"");
            continue;
        }
        levels.push_back(std::make_shared<MyLevelInfo>(std::move(info).value()));
    }
    std::stable_sort(levels.begin(), levels.end(), [](const LevelPtr& a, const LevelPtr& b) {
        return a->LevelNumber < b->LevelNumber;
    });
    if (success) success(std::move(levels));
}

// The folders are named directly because the BuildingLevelUtils getters create missing ones, and a
// clean-up should not.
std::size_t MyLevelsUtils::RemoveLeftovers(std::chrono::seconds minAge) {
    // WriteFileAtomic's temp files are ".<name>.tmp-<pid>-<n>".
    const fs::path myLevels = engine::Files::DataDir() / "MyLevels";
    const fs::path previews = engine::Files::CacheDir() / "MyLevelsPreviews";
    return engine::Files::RemoveStale(myLevels, ".*.tmp-*", minAge) +
           engine::Files::RemoveStale(previews, ".*.tmp-*", minAge);
}

bool MyLevelsUtils::MapIsMissing(const MyLevelInfo& info) {
    engine::Result<fs::path> path = MapFilePath(info);
    // A name that is no level's counts as missing, while anything found at the path, even a
    // directory, does not.
    return !path.ok() || engine::Files::KindOf(path.value()) == "nothing";
}

bool MyLevelsUtils::CreateLevelInfoFile(const MyLevelInfo& info) {
    engine::Result<fs::path> path = InfoFilePath(info);
    if (!path.ok()) {
        engine::Log::Error("MyLevelsUtils: no info file written: " + path.error());
        return false;
    }
    // The report follows only a completed write, so listeners never hear of a file that failed to
    // be replaced.
    if (!engine::Files::WriteFileAtomic(path.value(), engine::json::ToJson(info, true))) return false;
    BuildingLevelUtils::ReportWritten(BuildingLevelUtils::GetMyLevelsDirectoryInfo(), path.value());
    return true;
}

bool MyLevelsUtils::UpdateLevelInfo(const MyLevelInfo& info) {
    return CreateLevelInfoFile(info);
}

bool MyLevelsUtils::DeleteLevel(const MyLevelInfo& info) {
    engine::Result<fs::path> infoFile = InfoFilePath(info);
    engine::Result<fs::path> mapFile = MapFilePath(info);
    // Both paths depend on the same name test, so they fail together and the info path's error is
    // there to log.
    if (!infoFile.ok() || !mapFile.ok()) {
        engine::Log::Error("MyLevelsUtils: nothing deleted: " + infoFile.error());
        return false;
    }
    // The info file goes first: a level whose map is left over is never listed again.
    if (!engine::Files::Delete(infoFile.value()) || !engine::Files::Delete(mapFile.value())) return false;
    const fs::path preview = BuildingLevelUtils::GetSpriteFile(info);
    if (engine::Files::Exists(preview)) return engine::Files::Delete(preview);
    return true;
}

bool MyLevelsUtils::CreateLevelFile(const std::string& levelFileName) {
    // This takes a bare name and builds the path itself, without LevelPath, so it has to repeat
    // the name test.
    if (!IsLevelFileName(levelFileName)) {
        engine::Log::Error("MyLevelsUtils: '" + levelFileName + "' is not a level's file name");
        return false;
    }
    // Loaded before the folder is touched, so a missing asset leaves no file behind.
    std::optional<std::string> text = engine::Resources::LoadText(DefaultLevelResource);
    if (!text) {
        engine::Log::Error(std::string("MyLevelsUtils: no text asset \"") + DefaultLevelResource + "\"");
        return false;
    }
    const fs::path folder = BuildingLevelUtils::GetMyLevelsDirectoryInfo();
    if (!engine::Files::WriteFileAtomic(folder / levelFileName, *text)) return false;
    BuildingLevelUtils::ReportWritten(folder, levelFileName);
    return true;
}

}  // namespace Skyhop::BuildingGame
