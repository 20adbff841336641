#pragma once

#include <concepts>
#include <string>

namespace Skyhop {

// Anything that names a level the way ILevelInfo does: info.id(), or through a pointer.
template <class T>
concept LevelIdSource = requires(const T& info) {
    { info.id() } -> std::convertible_to<std::string>;
}
|| requires(const T& info) {
    { info->id() } -> std::convertible_to<std::string>;
};

// Reports passed levels to the analytics service, on mobile platforms only.
class AnalyticsUtils {
public:
    // The "Through" values: how the level was passed.
    static constexpr int Himself = 1;
    static constexpr int RewardedVideoFromGame = 2;
    static constexpr int RewardedVideoFromMenu = 3;

    // Himself when the player played it through, else RewardedVideoFromGame.
    template <LevelIdSource Info>
    static void TrackLevelComplete(const Info& info, bool himself) {
        TrackLevelComplete(info, himself ? Himself : RewardedVideoFromGame);
    }
    // Sends the level-complete event of info.id() with the one entry "Through" = through.
    template <LevelIdSource Info>
    static void TrackLevelComplete(const Info& info, int through) {
        if constexpr (requires { info.id(); })
            TrackLevelCompleteById(std::string(info.id()), through);
        else
            TrackLevelCompleteById(std::string(info->id()), through);
    }
    // The same for a level id; nothing off a mobile platform.
    static void TrackLevelCompleteById(const std::string& levelId, int through);
};

}  // namespace Skyhop
