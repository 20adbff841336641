/*
 * Looks up the size of a level's map file on disk and turns it into a verdict on uploading or an
 * estimate of its chance. Both routes go through MapFileSize, so an unreadable file ends in the
 * error callback whichever was asked. Nothing is cached, so a map saved between two calls is
 * measured anew.
 */
#include "builder/LevelValidationUtils.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <system_error>

#include "builder/MyLevelsUtils.h"
#include "engine/data/Format.h"
#include "game/StringsManager.h"

namespace Skyhop::BuildingGame {

void LevelValidationUtils::Validate(const MyLevelInfo& info, const std::function<void()>& success,
                                    const std::function<void(const std::string&)>& error) {
    CheckSize(info, success, error);
}

std::optional<std::int64_t> LevelValidationUtils::MapFileSize(const MyLevelInfo& info) {
    engine::Result<std::filesystem::path> path = MyLevelsUtils::MapFilePath(info);
    if (!path.ok()) return std::nullopt;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path.value(), ec)) return std::nullopt;
    const std::uintmax_t size = std::filesystem::file_size(path.value(), ec);
    // The file can vanish after the check above; file_size then sets ec and returns the largest
    // uintmax_t, which the cast would turn into -1.
    if (ec) return std::nullopt;
    return std::int64_t(size);
}

// A size equal to a bound belongs to the band above it: 21503 gives 10, 21504 gives 50, and 31744
// gives 80.
int LevelValidationUtils::ProbabilityForSize(std::int64_t size) {
    if (size < LowBandStart) return 0;
    if (size < MinimumUploadSize) return 10;
    if (size < HighBandStart) return 50;
    return 80;
}

std::string LevelValidationUtils::UploadSizeText(std::int64_t size) {
    // Rounded down, so a map just short of the minimum never reads as having reached it.
    return engine::FormatPattern(StringsManager::Instance().GetString("level_upload_size"),
                                 std::to_string(std::max<std::int64_t>(size, 0) / 1024),
                                 std::to_string(MinimumUploadSize / 1024));
}

void LevelValidationUtils::CheckSize(const MyLevelInfo& info, const std::function<void()>& success,
                                     const std::function<void(const std::string&)>& error) {
    const StringsManager& strings = StringsManager::Instance();
    const std::optional<std::int64_t> size = MapFileSize(info);
    if (!size) {
        if (error) error(strings.GetString("error_has_occurred"));
        return;
    }
    // A map of exactly 21504 bytes passes. The estimate shares this bound, so a level that gets
    // through rates at least 50.
    if (*size < MinimumUploadSize) {
        if (error)
            error(engine::FormatPattern("{0}. {1} {2}", strings.GetString("can_not_load_a_level"),
                                        strings.GetString("level_small"), UploadSizeText(*size)));
        return;
    }
    if (success) success();
}

void LevelValidationUtils::VerifyProbability(const MyLevelInfo& info, const std::function<void(int)>& success,
                                             const std::function<void()>& error) {
    const std::optional<std::int64_t> size = MapFileSize(info);
    if (!size) {
        if (error) error();
        return;
    }
    if (success) success(ProbabilityForSize(*size));
}

}  // namespace Skyhop::BuildingGame
