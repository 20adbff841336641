#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "builder/MyLevelInfo.h"

namespace Skyhop::BuildingGame {

// The size test a level passes before it may go up for review, and the estimate of its chance there.
// Both look only at the size of the level's map file. Every call answers through exactly one callback
// before it returns.
class LevelValidationUtils {
public:
    // Map files smaller than this are refused for upload.
    static constexpr std::int64_t MinimumUploadSize = 21504;  // 21 KiB
    // Where the estimate rises from 0 to 10, and from 50 to 80.
    static constexpr std::int64_t LowBandStart = 11264;   // 11 KiB
    static constexpr std::int64_t HighBandStart = 31744;  // 31 KiB

    // CheckSize through the same callbacks.
    static void Validate(const MyLevelInfo& info, const std::function<void()>& success,
                         const std::function<void(const std::string&)>& error);
    // success(0, 10, 50 or 80) by the map file's size; error() when the size can't be read.
    static void VerifyProbability(const MyLevelInfo& info, const std::function<void(int)>& success,
                                  const std::function<void()>& error);
    // The estimate for a map file of `size` bytes.
    static int ProbabilityForSize(std::int64_t size);
    // How far a map of `size` bytes is from the upload minimum, for the maker: "Upload size: 12 of 21 KB".
    static std::string UploadSizeText(std::int64_t size);
    // The size of the level's map file, or nothing when it can't be read.
    static std::optional<std::int64_t> MapFileSize(const MyLevelInfo& info);

private:
    static void CheckSize(const MyLevelInfo& info, const std::function<void()>& success,
                          const std::function<void(const std::string&)>& error);
};

}  // namespace Skyhop::BuildingGame
