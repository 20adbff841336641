/*
 * Stores level-complete events in a CallRecord and reads them back from it.
 */
#include "testing/RecordingAnalytics.h"

#include <variant>

namespace Skyhop::Testing {

void RecordingAnalytics::LevelComplete(const std::string& levelName,
                                       const Skyhop::AnalyticsEventData& eventData) {
    std::int64_t through = -1;
    // A "Through" value of a type other than int64 is passed over, leaving -1.
    for (const auto& [key, value] : eventData)
        if (key == "Through" && std::holds_alternative<std::int64_t>(value))
            through = std::get<std::int64_t>(value);
    mRecord->AddNumber("analytics", levelName, through);
}

std::vector<RecordingAnalytics::Event> RecordingAnalytics::events() const {
    std::vector<Event> out;
    // The record may be shared with other doubles, so their entries are filtered out by kind.
    for (const CallRecord::Entry& e : mRecord->entries())
        if (e.kind == "analytics") out.push_back({e.value, e.number});
    return out;
}

}  // namespace Skyhop::Testing
