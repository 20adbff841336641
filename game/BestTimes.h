#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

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
    // True when the player has finished the level (it has a best time); a video skip is no pass.
    static bool Passed(const std::string& levelId) { return Get(levelId).has_value(); }
    // How many of `levels` the player has finished (null entries count as not passed).
    template <class Level>
    static int PassedCount(const std::vector<std::shared_ptr<Level>>& levels) {
        int passed = 0;
        for (const auto& level : levels)
            if (level && Passed(level->id())) ++passed;
        return passed;
    }
    // "{0} / {1} passed" of the localised "passed_of_total" filled in ("3 / 10 passed").
    static std::string PassedOfTotal(int passed, int total);
    // The time as the player reads it: "m:ss.cc" ("0:07.25", "12:03.40"); negatives read as 0.
    static std::string Format(float seconds);
};

}  // namespace Skyhop
