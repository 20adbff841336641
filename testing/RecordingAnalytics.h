#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "services/analytics/AnalyticsService.h"
#include "testing/CallRecord.h"

namespace Skyhop::Testing {

// The analytics service as a record: each level-complete event is an "analytics" entry with the level
// as its value and the "Through" value as its number (-1 without one). Sends nothing anywhere.
class RecordingAnalytics : public Skyhop::IAnalyticsService {
public:
    struct Event {
        std::string level;
        std::int64_t through = 0;
    };

    explicit RecordingAnalytics(std::shared_ptr<CallRecord> record = std::make_shared<CallRecord>())
        : mRecord(std::move(record)) {}
    void LevelComplete(const std::string& levelName, const Skyhop::AnalyticsEventData& eventData) override;
    // The events so far, in order.
    std::vector<Event> events() const;

private:
    std::shared_ptr<CallRecord> mRecord;
};

}  // namespace Skyhop::Testing
