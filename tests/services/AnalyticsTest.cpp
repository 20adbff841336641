/*
 * Checks how a finished level becomes an analytics event and where that event goes. AnalyticsUtils
 * passes the level's id and data to whichever service is installed. The fixture installs a
 * recorder and poses as Android, since desktop and web platforms send nothing; some tests then
 * swap in the JSON lines sink or go back to the default one. That sink has written its file by the
 * time the call returns but posts in the background, so tests read the file at once and pump until
 * the posts arrive.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "LocalHttpServer.h"
#include "ServicesFixture.h"
#include "engine/core/Application.h"
#include "engine/data/Files.h"
#include "engine/data/Json.h"
#include "services/analytics/AnalyticsService.h"
#include "services/analytics/AnalyticsUtils.h"

namespace {

using Skyhop::AnalyticsUtils;

struct Sent {
    std::string level;
    Skyhop::AnalyticsEventData data;
};

class RecordingAnalytics : public Skyhop::IAnalyticsService {
public:
    void LevelComplete(const std::string& levelName, const Skyhop::AnalyticsEventData& eventData) override {
        sent.push_back({levelName, eventData});
    }
    std::vector<Sent> sent;
};

// Stands in for ILevelInfo: anything with id() will do.
struct FakeLevel {
    std::string levelId;
    std::string id() const { return levelId; }
};

class AnalyticsTest : public servicestest::ServicesTest {
protected:
    AnalyticsTest() {
        Skyhop::Analytics::Install(recorder);
        // Without the override the machine running the tests would count as a desktop, and nothing
        // would reach the recorder.
        engine::Application::SetPlatformOverride(engine::RuntimePlatform::Android);
    }
    std::shared_ptr<RecordingAnalytics> recorder = std::make_shared<RecordingAnalytics>();
};

TEST_F(AnalyticsTest, ThroughTellsHowTheLevelWasPassed) {
    FakeLevel level{"2018_12"};
    // Levels may be passed as an object or as a pointer, and the third call below takes the
    // pointer way.
    const FakeLevel* pointer = &level;
    AnalyticsUtils::TrackLevelComplete(level, true);
    AnalyticsUtils::TrackLevelComplete(level, false);
    AnalyticsUtils::TrackLevelComplete(pointer, AnalyticsUtils::RewardedVideoFromMenu);
    ASSERT_EQ(recorder->sent.size(), 3u);
    std::vector<std::int64_t> through;
    for (const Sent& s : recorder->sent) {
        EXPECT_EQ(s.level, "2018_12");
        ASSERT_EQ(s.data.size(), 1u);
        EXPECT_EQ(s.data[0].first, "Through");
        // std::get throws if the number is held as another type, so this also fixes the value as a
        // 64-bit integer.
        through.push_back(std::get<std::int64_t>(s.data[0].second));
    }
    // In call order: true sends 1, false sends 2 and RewardedVideoFromMenu sends 3.
    EXPECT_EQ(through, (std::vector<std::int64_t>{1, 2, 3}));
}

TEST_F(AnalyticsTest, NothingIsSentOffAMobilePlatform) {
    struct Case {
        engine::RuntimePlatform platform;
        bool sends;
    };
    for (Case c :
         {Case{engine::RuntimePlatform::LinuxPlayer, false},
          Case{engine::RuntimePlatform::WindowsPlayer, false},
          Case{engine::RuntimePlatform::OSXPlayer, false}, Case{engine::RuntimePlatform::WebGLPlayer, false},
          Case{engine::RuntimePlatform::Android, true}, Case{engine::RuntimePlatform::IPhonePlayer, true}}) {
        // One recorder serves all the rows, so events from the row before must go first or the
        // count would add up.
        recorder->sent.clear();
        engine::Application::SetPlatformOverride(c.platform);
        AnalyticsUtils::TrackLevelComplete(FakeLevel{"2018_1"}, true);
        EXPECT_EQ(recorder->sent.size(), c.sends ? 1u : 0u) << int(c.platform);
    }
}

TEST_F(AnalyticsTest, TheSinkAppendsOneJsonLinePerEventAndPostsIt) {
    servicestest::LocalHttpServer server;
    // The handler runs on the server's thread while the test reads the list, so both sides take
    // this lock.
    std::mutex m;
    std::vector<std::string> posted;
    server.server.Post("/events", [&](const httplib::Request& req, httplib::Response& res) {
        std::lock_guard lock(m);
        posted.push_back(req.get_header_value("Content-Type") + " " + req.body);
        res.status = 204;
    });
    auto file = engine::Files::DataDir() / "analytics.jsonl";
    Skyhop::Analytics::Install(std::make_shared<Skyhop::JsonLinesAnalyticsSink>(file, server.Url("/events")));
    AnalyticsUtils::TrackLevelComplete(FakeLevel{"2018_3"}, true);
    AnalyticsUtils::TrackLevelComplete(FakeLevel{"Community_4"}, false);

    // No pumping is needed before reading: both lines must already be in the file.
    std::ifstream in(file);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    ASSERT_EQ(lines.size(), 2u);
    auto first = engine::json::Parse(lines[0]);
    ASSERT_TRUE(first.ok()) << lines[0];
    EXPECT_EQ(first.value().Find("event")->AsString(), "level_complete");
    EXPECT_EQ(first.value().Find("level")->AsString(), "2018_3");
    EXPECT_EQ(first.value().Find("data")->Find("Through")->AsInt64(), 1);
    auto second = engine::json::Parse(lines[1]);
    ASSERT_TRUE(second.ok());
    EXPECT_EQ(second.value().Find("data")->Find("Through")->AsInt64(), 2);

    ASSERT_TRUE(servicestest::PumpUntil([&] {
        // The lock is taken afresh for each look and let go between looks, otherwise the handler
        // could not add its entry.
        std::lock_guard lock(m);
        return posted.size() == 2;
    }));
    // The posts go out on parallel workers, so their order is free.
    std::lock_guard lock(m);
    std::sort(posted.begin(), posted.end());
    // A posted body must be the same text as its line in the file, without the line break.
    std::vector<std::string> expected{"application/json " + lines[0], "application/json " + lines[1]};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(posted, expected);
}

TEST_F(AnalyticsTest, AFailingPostOrFileIsLoggedAndTheGameGoesOn) {
    auto folder = engine::Files::DataDir() / "blocked";
    // A file where the sink wants a folder: the append cannot happen.
    ASSERT_TRUE(engine::Files::WriteFileAtomic(folder, "x"));
    Skyhop::Analytics::Install(std::make_shared<Skyhop::JsonLinesAnalyticsSink>(
        folder / "analytics.jsonl", servicestest::RefusedUrl("/events")));
    // Both ways out are blocked here. The file error is logged during this call, while the refused
    // post shows up later as a warning, which proves that the failed append did not stop the post.
    AnalyticsUtils::TrackLevelComplete(FakeLevel{"2018_3"}, true);
    EXPECT_TRUE(harness.HasError("analytics.jsonl"));
    ASSERT_TRUE(servicestest::PumpUntil([&] { return !harness.warnings().empty(); }));
}

TEST_F(AnalyticsTest, TheDefaultSinkWritesInTheDataFolder) {
    // Takes the recorder out, so the next event goes to the default sink. The Android override
    // stays, or nothing would be written.
    Skyhop::Analytics::Reset();
    AnalyticsUtils::TrackLevelComplete(FakeLevel{"2018_9"}, true);
    auto text = engine::Files::ReadText(engine::Files::DataDir() / "analytics.jsonl");
    ASSERT_TRUE(text.ok());
    EXPECT_NE(text.value().find("\"2018_9\""), std::string::npos);
}

}  // namespace
