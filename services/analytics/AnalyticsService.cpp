/*
 * Holds the one analytics service of the process and supplies its default, a sink that turns a
 * level-complete event into a JSON line, appends it to a file and may post it. Callers reach the
 * service through Get, which makes the sink under gMutex when nothing is installed. The sink has a
 * mutex of its own, so writing a line does not hold gMutex.
 */
#include "services/analytics/AnalyticsService.h"

#include <chrono>
#include <ctime>
#include <fstream>
#include <system_error>

#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "engine/core/StaticReset.h"
#include "engine/data/Files.h"
#include "engine/data/Json.h"
#include "engine/net/WebRequest.h"
#include "services/common/PlatformSettings.h"

namespace Skyhop {

namespace {

// Guards the gService pointer only; calls on the service run after Get has let go of it.
std::mutex gMutex;
std::shared_ptr<IAnalyticsService> gService;

void EnsureResetRegistered() {
    static const engine::ResetHook resetHook([] { Analytics::Reset(); });
}

std::string UtcNow() {
    std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm tm{};
    gmtime_r(&now, &tm);
    // The text takes 20 characters and a terminator, as in "2025-01-02T03:04:05Z", so 32 bytes are
    // enough.
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &tm);
    return text;
}

engine::json::Value ToValue(const AnalyticsValue& v) {
    return std::visit([](const auto& x) { return engine::json::Value(x); }, v);
}

}  // namespace

JsonLinesAnalyticsSink::JsonLinesAnalyticsSink(std::filesystem::path file, std::string postUrl)
    : mFile(std::move(file)), mPostUrl(std::move(postUrl)) {}

std::string JsonLinesAnalyticsSink::FormatLine(const std::string& levelName,
                                               const AnalyticsEventData& eventData) {
    engine::json::Value line = engine::json::Value::MakeObject();
    line.Set("event", "level_complete");
    line.Set("level", levelName);
    engine::json::Value data = engine::json::Value::MakeObject();
    for (const auto& [key, value] : eventData) data.Set(key, ToValue(value));
    line.Set("data", std::move(data));
    line.Set("platform", engine::Application::platformName());
    line.Set("version", engine::Application::version());
    line.Set("time", UtcNow());
    return engine::json::Write(line, false);
}

void JsonLinesAnalyticsSink::LevelComplete(const std::string& levelName,
                                           const AnalyticsEventData& eventData) {
    // Built before the lock, so the time in the line is not delayed by another thread's write.
    std::string line = FormatLine(levelName, eventData);
    {
        std::lock_guard lock(mMutex);
        if (mFile.empty()) {
            engine::Log::Warning("Analytics: no data folder, event of " + levelName + " not written");
        } else {
            // The error code is not looked at: if the folder can't be made, the open fails and the
            // check after the flush logs it.
            std::error_code ec;
            if (mFile.has_parent_path()) std::filesystem::create_directories(mFile.parent_path(), ec);
            // Appending leaves every earlier line as it was, whatever happens to this one.
            std::ofstream out(mFile, std::ios::app | std::ios::binary);
            out << line << '\n';
            // The stream buffers, so a full disk may show only once the line is flushed; the check
            // has to come after this.
            out.flush();
            if (!out) engine::Log::Error("Analytics: could not append to " + mFile.string());
        }
    }
    // Reached even when the file could not be written, and outside the lock, so the two outputs
    // don't depend on each other.
    if (mPostUrl.empty()) return;
    std::string url = mPostUrl;
    engine::WebRequest::Post(url, line, "application/json").Send([url](engine::WebResponse response) {
        if (!response.Ok()) engine::Log::Warning("Analytics: post failed: " + response.error);
    });
}

IAnalyticsService& Analytics::Get() {
    EnsureResetRegistered();
    std::lock_guard lock(gMutex);
    if (!gService) {
        gService = std::make_shared<JsonLinesAnalyticsSink>(engine::Files::DataDir() / "analytics.jsonl",
                                                            PlatformSettings::Current().AnalyticsPostUrl);
    }
    // The reference is good only while this service stays installed, so callers should fetch it
    // anew and not keep it.
    return *gService;
}

void Analytics::Install(std::shared_ptr<IAnalyticsService> service) {
    EnsureResetRegistered();
    std::lock_guard lock(gMutex);
    gService = std::move(service);
}

void Analytics::Reset() {
    // Declared before the lock so that it is destroyed after it: the service's destructor then
    // runs with gMutex free.
    std::shared_ptr<IAnalyticsService> old;
    std::lock_guard lock(gMutex);
    old = std::move(gService);
}

}  // namespace Skyhop
