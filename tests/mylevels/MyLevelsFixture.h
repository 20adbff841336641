/*
 * Gives the my-levels tests a running screen, level files for it to list and a local server to
 * upload to. Tests that need levels mostly write them to disk first and then call Open; after that
 * they act through the UI driver, and the click helpers step a frame so that a press takes effect.
 * Uploads cross threads: the server's handler records them under a lock, while the Wait helpers
 * keep stepping frames until the record or the screen shows the expected state. The constructor
 * sets the global resource root, settings and configuration for each test.
 */
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tests/services/FixedRemoteConfig.h"
#include "builder/BuildingGameMyLevelsSceneController.h"
#include "builder/BuildingLevelUtils.h"
#include "builder/MyLevelsUtils.h"
#include "engine/core/Scene.h"
#include "engine/data/Files.h"
#include "engine/data/Json.h"
#include "engine/data/Prefs.h"
#include "engine/data/Resources.h"
#include "testing/TestHarness.h"
#include "engine/render/Texture2D.h"
#include "engine/ui/InputField.h"
#include "testing/UiTesting.h"
#include "game/SceneUtils.h"
#include "game/StringsManager.h"
#include "services/remoteconfig/RemoteConfigService.h"
#include "scenes/SceneRegistry.h"
#include "services/common/PlatformSettings.h"
#include "services/common/ServiceStrings.h"
#include "tests/services/LocalHttpServer.h"
#include "voxel/MapFile.h"

namespace mylevelstest {

namespace fs = std::filesystem;
using Skyhop::BuildingGame::MyLevelInfo;
using Skyhop::BuildingGame::MyLevelsUtils;

// Remote configuration with a fixed document and no fetch.
using FixedRemoteConfig = servicestest::FixedConfig;

// What an upload server saw of one upload.
struct Received {
    std::string map, fileName, nickName, levelName, description, folder;
};

// The upload endpoint of the content server, as a small local stand-in whose answer the test sets.
class UploadServer {
public:
    UploadServer() {
        http.server.Post("/api/uploads", [this](const httplib::Request& req, httplib::Response& res) {
            // Each part is looked up by its form field name. A part that was not sent reads as an
            // empty string, so an absent field and an empty one look alike in the record.
            Received r{req.get_file_value("map").content,         req.get_file_value("fileName").content,
                       req.get_file_value("nickName").content,    req.get_file_value("levelName").content,
                       req.get_file_value("description").content, req.get_file_value("folder").content};
            {
                // The lock ends with this block, before the wait below. Held longer, it would
                // block Seen() for the whole delay, and the test could not step frames or set
                // `released` meanwhile.
                std::lock_guard lock(mutex);
                received.push_back(r);
            }
            // Sleeps in slices of 5 ms so that `released` can cut the wait short: a delay of 1500
            // means up to 300 slices, and 0 answers at once.
            for (int waited = 0; waited < delayMs && !released; waited += 5)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            // The status is read again for the body and its type, so a test sets it before the
            // request goes out. 201 brings JSON with an id, other values plain text.
            res.status = status;
            res.set_content(status == 201 ? R"({"id": 7})" : "refused",
                            status == 201 ? "application/json" : "text/plain");
        });
    }
    // Returns a copy made under the lock, so the test can walk it while the handler adds further
    // uploads.
    std::vector<Received> Seen() {
        std::lock_guard lock(mutex);
        return received;
    }
    std::string Url() const { return http.Url("/api/uploads"); }

    std::atomic<int> status{201};
    std::atomic<int> delayMs{0};
    // Stays true once set: later requests on the same server are then answered without delay too.
    std::atomic<bool> released{false};

private:
    // Guards `received` alone; the three settings above are atomics because the test thread writes
    // them while a handler may be reading them.
    std::mutex mutex;
    std::vector<Received> received;

public:
    // Last, so it stops before what its handler touches goes away.
    servicestest::LocalHttpServer http;
};

// The my-levels screen on the build's shipped resources, with fresh folders, a scripted pointer on a
// 1280 x 720 screen and remote configuration pointing uploads at `uploadUrl`.
class MyLevelsTest : public ::testing::Test {
protected:
    MyLevelsTest() {
        engine::Resources::SetRoot(fs::path(SKYHOP_BUILD_DIR) / "assets");
        ui.SetScreenSize(1280, 720);
        Skyhop::RegisterAllScenes();
        Skyhop::ServiceStrings::SetLookup(
            [](const std::string& key) { return Skyhop::StringsManager::Instance().GetString(key); });
        auto settings = Skyhop::PlatformSettings::Current();
        // Shorter than the fifteen seconds the Wait helpers allow, so an upload that gets no
        // answer ends by its own limit before the test gives up.
        settings.UploadTimeoutSeconds = 10;
        Skyhop::PlatformSettings::Set(settings);
        UseUploadAddress(upload.Url());
        // Keeps the requested scene names in order, so a test can check both the target and that
        // it was asked for just once.
        Skyhop::SceneUtils::SceneLoadRequested().Subscribe(
            [this](const std::string& name) { requested.push_back(name); });
    }
    ~MyLevelsTest() override { engine::Resources::SetRoot({}); }

    // Can be called again in the middle of a test to redirect later uploads. The address goes into
    // the JSON text unescaped, so it must hold no quote or backslash.
    void UseUploadAddress(const std::string& url) {
        Skyhop::RemoteConfigService::Install(
            std::make_shared<FixedRemoteConfig>(R"({"LevelUploadUrl": ")" + url + "\"}"));
    }
    static std::string L(const std::string& key) { return Skyhop::StringsManager::Instance().GetString(key); }

    fs::path MyLevels() const { return fs::path(harness.dataDir()) / "MyLevels"; }
    fs::path Previews() const { return fs::path(harness.cacheDir()) / "MyLevelsPreviews"; }

    // A level made on disk as the storage makes it (before the screen opens).
    MyLevelInfo MakeLevel(int number, bool uploaded = false) {
        MyLevelInfo made;
        // The result is read straight after the call, so this counts on the callback having run by
        // then. On failure `made` keeps its empty file name, which the check below reports.
        MyLevelsUtils::CreateLevel(
            number, [&](MyLevelsUtils::LevelPtr l) { made = *l; }, [] {});
        // EXPECT, because ASSERT needs a function that returns void.
        EXPECT_FALSE(made.LevelFileName.empty());
        if (uploaded) {
            // Changing the copy in memory is not enough: the screen reads levels from disk, so the
            // info file is written again with the flag.
            made.Uploaded = true;
            MyLevelsUtils::CreateLevelInfoFile(made);
        }
        return made;
    }
    // Gives the level a map of `blocks` blocks; returns its bytes.
    std::string BuildBlocks(const MyLevelInfo& level, int blocks) {
        Cubist::MapFileObject map;
        // Fills layers of 40 by 40 row by row, so no two blocks share a place. Block 419 becomes
        // {6, 19, 0, 10}; the third value first rises to 1 at block 1600.
        for (int i = 0; i < blocks; ++i)
            map.CommonBlocks.push_back({std::int16_t(i % 7), i % 40, i / 1600, (i / 40) % 40});
        // The content server refuses a map without any finish block.
        map.FinishBlocks.push_back({7, 39, 5, 39});
        map.StartPositionInfo = {0.5f, 2, 0.5f, 90};
        // The same string is written and returned, newline included, so an upload can be compared
        // with the file byte by byte.
        std::string text = map.ToJson() + "\n";
        EXPECT_TRUE(engine::Files::WriteFileAtomic(MyLevels() / level.LevelFileName, text));
        return text;
    }
    // A plain-coloured preview picture for the level, as the builder's screenshot leaves it.
    void MakePreview(const MyLevelInfo& level, engine::Color32 color) {
        engine::Texture2D texture(200, 126, color);
        for (int x = 0; x < 200; ++x)
            for (int y = 0; y < 40; ++y) texture.SetPixel(x, y, engine::Color(0.3f, 0.7f, 0.3f, 1));
        std::vector<std::uint8_t> jpg = texture.EncodeToJPG(100);
        ASSERT_FALSE(jpg.empty());
        // The previews folder may not exist yet, and the write below needs it.
        fs::create_directories(Previews());
        ASSERT_TRUE(engine::Files::WriteFileAtomic(Previews() / (level.LevelFileName + ".jpg"), jpg));
    }
    // Reads the levels through the storage code and copies each one, so the result stays as it was
    // when the screen changes them later. A failed listing gives an empty vector.
    std::vector<MyLevelInfo> OnDisk() {
        std::vector<MyLevelInfo> out;
        MyLevelsUtils::MyLevels(
            [&](std::vector<MyLevelsUtils::LevelPtr> l) {
                for (auto& p : l) out.push_back(*p);
            },
            [] {});
        return out;
    }

    // The half second of frames lets the screen finish its start before the test looks at it. A
    // failed ASSERT in this and the other void helpers leaves the helper, not the test.
    void Open() {
        ASSERT_TRUE(harness.LoadScene("BuildingGameMyLevelsScene"));
        harness.StepSeconds(0.5);
    }
    Skyhop::BuildingGame::BuildingGameMyLevelsSceneController* Screen() {
        return harness.FindObjectOfType<Skyhop::BuildingGame::BuildingGameMyLevelsSceneController>();
    }
    // Leaves out items already marked destroyed, so the count is right in the frame of a delete.
    // Fetch the pointers again after a step that may rebuild the list.
    std::vector<Skyhop::BuildingGame::MyLevelItem*> Items() {
        std::vector<Skyhop::BuildingGame::MyLevelItem*> out;
        for (auto* item : harness.scene()->FindObjectsOfType<Skyhop::BuildingGame::MyLevelItem>())
            if (!item->sceneObject()->IsDestroyed()) out.push_back(item);
        return out;
    }
    std::vector<std::string> Titles() {
        std::vector<std::string> out;
        for (auto* item : Items()) out.push_back(item->TitleText ? item->TitleText->text() : "");
        return out;
    }
    // The message of the alert on screen, or "<none>".
    std::string Alert() {
        // The marker tells a missing alert from one whose text is empty.
        return ui.Shown("Canvas/MessageAlert") ? ui.TextAt("Canvas/MessageAlert/Panel/MessageText")
                                               : "<none>";
    }
    void CloseAlert() {
        ASSERT_TRUE(ui.Click("MessageAlert/Panel/OkButton"));
        harness.Step();
    }
    void Click(std::string_view path) {
        ASSERT_TRUE(ui.Click(path)) << path;
        harness.Step();
    }
    void ClickItem(int index) {
        auto items = Items();
        // A negative index turns into a huge unsigned number here and fails the check as well.
        ASSERT_LT(std::size_t(index), items.size());
        ASSERT_TRUE(ui.Click(items[std::size_t(index)]->sceneObject()));
        harness.Step();
    }
    void ClickItemTitled(const std::string& title) {
        for (auto* item : Items())
            if (item->TitleText && item->TitleText->text() == title) {
                ASSERT_TRUE(ui.Click(item->sceneObject()));
                harness.Step();
                // Returns at once, since the step may have changed the list this loop was walking.
                return;
            }
        FAIL() << "no item " << title;
    }
    // Finds a field even while the form is hidden, which the test of cleared fields relies on.
    // Gives null when the widget or its input component is not there.
    engine::InputField* Input(const char* name) {
        engine::SceneObject* o = engine::ui::FindWidget(std::string("UploadLevelPanel/Panel/") + name);
        return o ? o->GetComponent<engine::InputField>() : nullptr;
    }
    // Uses the three fields unchecked, so the form must exist in the current scene.
    void Fill(const std::string& levelName, const std::string& description, const std::string& nickName) {
        Input("LevelNameInputField")->SetText(levelName);
        Input("ShortDescriptionInputField")->SetText(description);
        Input("YourNameInputField")->SetText(nickName);
    }
    // Sets the upload plug-in's time limit.
    void UploadTimeout(float seconds) {
        // Starts from the current settings so that the others keep their values.
        auto settings = Skyhop::PlatformSettings::Current();
        settings.UploadTimeoutSeconds = seconds;
        Skyhop::PlatformSettings::Set(settings);
    }
    // Steps frames until the stand-in server has seen `count` uploads; false after fifteen seconds.
    bool WaitForUploads(std::size_t count) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
        // More uploads than asked for also end the wait, so a test that needs an exact number
        // checks Seen() afterwards.
        while (upload.Seen().size() < count) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            // The screen's side of the upload moves on with the frames; the short sleep after it
            // leaves time to the server's thread.
            harness.Step();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }
    // Steps frames until the busy overlay is gone (the answer came); false after fifteen seconds.
    bool WaitForAnswer() {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
        // Both must be over: the overlay is already up in the short wait before the upload starts.
        // Screen() is used unchecked, so the my-levels scene must still be loaded.
        while (ui.Shown("UploadLevelPanel/LevelUploadingPanel") || Screen()->uploading()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            harness.Step();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        // One more frame, so that what the answer brings up, such as an alert, is on screen for
        // the caller.
        harness.Step();
        return true;
    }

    // The order matters: `ui` keeps hold of the harness and is built after it. Destruction runs
    // backwards, so the server stops while the harness still exists.
    engine::TestHarness harness;
    engine::ui::UiTestDriver ui{harness};
    UploadServer upload;
    std::vector<std::string> requested;
};

}  // namespace mylevelstest
