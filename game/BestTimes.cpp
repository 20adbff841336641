/*
 * Stores one float per level in the preferences and formats times and pass counts for display. Get
 * alone decides what counts as a record; Record and the pass checks go through it, so an unusable
 * entry is no record for any of them.
 */
#include "game/BestTimes.h"

#include <cmath>
#include <cstdio>

#include "engine/core/Log.h"
#include "engine/data/Format.h"
#include "engine/data/Prefs.h"
#include "game/LevelInfoPanel.h"

namespace Skyhop {

std::string BestTimes::Key(const std::string& levelId) {
    return KeyPrefix + levelId;
}

std::optional<float> BestTimes::Get(const std::string& levelId) {
    const std::string key = Key(levelId);
    if (!engine::PlayerPrefs::HasKey(key)) return std::nullopt;
    // The default lies outside the valid range, so it is rejected by the check below.
    const float seconds = engine::PlayerPrefs::GetFloat(key, -1.0f);
    // A value of another type or a nonsense time is treated as no record, so the next finish mends it.
    if (!std::isfinite(seconds) || seconds <= 0) return std::nullopt;
    return seconds;
}

bool BestTimes::Record(const std::string& levelId, float seconds) {
    // NaN has to be stopped here: the comparison with the best time would be false and NaN would
    // be stored. An empty id would write to the bare prefix.
    if (levelId.empty() || !std::isfinite(seconds) || seconds <= 0) {
        engine::Log::Warning("BestTimes: ignoring a finish time of " + std::to_string(seconds) + " for '" +
                             levelId + "'");
        return false;
    }
    const std::optional<float> best = Get(levelId);
    // An equal time is not a new best.
    if (best && *best <= seconds) return false;
    engine::PlayerPrefs::SetFloat(Key(levelId), seconds);
    return true;
}

std::string BestTimes::PassedOfTotal(int passed, int total) {
    std::string pattern = LevelInfoPanel::Localised("passed_of_total");
    if (pattern.empty()) pattern = "{0} / {1}";
    return engine::FormatPattern(pattern, passed, total);
}

std::string BestTimes::Format(float seconds) {
    // NaN and infinities also read as 0.
    if (!std::isfinite(seconds) || seconds < 0) seconds = 0;
    // Rounding to whole hundredths before splitting lets the carry reach the minutes: 59.999
    // becomes 6000 and prints as 1:00.00.
    const long centis = std::lround(double(seconds) * 100.0);
    char text[32];
    std::snprintf(text, sizeof text, "%ld:%02ld.%02ld", centis / 6000, (centis / 100) % 60, centis % 100);
    return text;
}

}  // namespace Skyhop
