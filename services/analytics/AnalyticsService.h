#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <variant>
#include <vector>

// The analytics service as the game sees it: the standard level-complete event. The desktop build plugs
// in a sink that writes JSON lines; tests plug in a recording one.

namespace Skyhop {

using AnalyticsValue = std::variant<std::int64_t, double, bool, std::string>;
// Event data in the order the caller gave it.
using AnalyticsEventData = std::vector<std::pair<std::string, AnalyticsValue>>;

class IAnalyticsService {
public:
    virtual ~IAnalyticsService() = default;
    // The standard level-complete event for a level name with its event data.
    virtual void LevelComplete(const std::string& levelName, const AnalyticsEventData& eventData) = 0;
};

// Appends one JSON line per event to a file and, with an address, posts the same line there. Failures
// are logged; the game never hears of them.
class JsonLinesAnalyticsSink : public IAnalyticsService {
public:
    JsonLinesAnalyticsSink(std::filesystem::path file, std::string postUrl);
    void LevelComplete(const std::string& levelName, const AnalyticsEventData& eventData) override;

    // The line written for an event (no line feed), for tests and the post body.
    static std::string FormatLine(const std::string& levelName, const AnalyticsEventData& eventData);
    const std::filesystem::path& file() const { return mFile; }

private:
    std::mutex mMutex;
    std::filesystem::path mFile;
    std::string mPostUrl;
};

// The analytics service in use by this process.
class Analytics {
public:
    // The installed service; the first call without one installs the JSON-lines sink writing
    // "analytics.jsonl" in the persistent data folder and posting to the AnalyticsPostUrl setting.
    static IAnalyticsService& Get();
    // Installs a service (tests install recording ones).
    static void Install(std::shared_ptr<IAnalyticsService> service);
    // Drops the installed service (the test reset point).
    static void Reset();
};

}  // namespace Skyhop
