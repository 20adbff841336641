#pragma once

#include <optional>
#include <string>

namespace Skyhop {

// The player's best finishing time per level, in seconds: one preferences entry "best_time_" + level id
// (a float), apart from the progress entries. A level with a best time has been passed by the player.
class BestTimes {
public:
    // The prefix of every best-time key.
    static constexpr const char* KeyPrefix = "best_time_";

    // The preferences key of a level's best time.
    static std::string Key(const std::string& levelId);
    // The best time of the level, or nullopt when it was never finished (or the entry is unusable).
    static std::optional<float> Get(const std::string& levelId);
    // Records a finish in `seconds`; stores it only when there was no best or it is faster. True when stored.
    static bool Record(const std::string& levelId, float seconds);
    // The time as the player reads it: "m:ss.cc" ("0:07.25", "12:03.40"); negatives read as 0.
    static std::string Format(float seconds);
};

}  // namespace Skyhop
