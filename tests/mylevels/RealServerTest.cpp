// A level sent for review from the my-levels screen (and the shell) to skyhop-server's review queue.
#include <sys/wait.h>

#include <cstdlib>
#include <sstream>

#include "builder/MyLevelUploadCommand.h"
#include "server/ContentServer.h"
#include "server/Publisher.h"
#include "server/SqliteReviewQueue.h"
#include "services/remoteconfig/RemoteConfig.h"
#include "tests/mylevels/MyLevelsFixture.h"

namespace {

using namespace mylevelstest;

// Runs level uploads end to end against a real ContentServer on its own thread. A level is made
// through the screen, the command function or the built binary, goes over loopback HTTP, and is
// read back from the queue object the test shares with the server. The server must bind first,
// because its port decides the base URL from which the client learns where to upload. The success
// tests compare the stored map bytes with the level's own and check the uploaded mark on disk. The
// refusal test checks that no record, mark or saved nickname is left.
constexpr const char* Actions = "Canvas/SafeArea/LevelActions";
constexpr const char* Form = "Canvas/SafeArea/UploadLevelPanel";

// skyhop-server on a free loopback port over a fresh root and review queue, and the game's remote
// configuration fetched from that root as at start-up.
class RealServerTest : public MyLevelsTest {
protected:
    RealServerTest() {
        serverDir = fs::path(harness.cacheDir()) / "server";
        fs::create_directories(serverDir / "root");
        auto opened = Skyhop::Server::SqliteReviewQueue::Open(serverDir / "review.db");
        EXPECT_TRUE(opened) << opened.error();
        queue = opened.value();
        Skyhop::Server::ServerOptions options;
        options.root = serverDir / "root";
        // Port 0 lets the system choose, so the real number is known only from Port() after Bind.
        options.port = 0;
        options.uploadsPerMinute = 0;
        options.logUploads = false;
        server = std::make_unique<Skyhop::Server::ContentServer>(options, queue);
        std::string error;
        EXPECT_TRUE(server->Bind(&error)) << error;
        base = "http://127.0.0.1:" + std::to_string(server->Port());
        // The root is filled after Bind, because it needs the chosen port in base, and before Run
        // starts serving it.
        auto init = Skyhop::Server::InitRoot(options.root, base, "https://policy.test/skyhop");
        EXPECT_TRUE(init) << init.error();
        // Run occupies its thread until Stop, and the loop below holds the constructor back until
        // the server reports that it is running, so the fetch that follows finds it serving.
        thread = std::thread([this] { server->Run(); });
        while (!server->Running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));

        auto service = std::make_shared<Skyhop::HttpRemoteConfigService>(base + "/remote-config.json",
                                                                         fs::path(), std::chrono::seconds(5));
        Skyhop::RemoteConfigService::Install(service);
        Skyhop::RemoteConfig::Initialize();
        // The fetch finishes while the test pumps. Without this wait a test could start before the
        // client knows this server's upload address.
        EXPECT_TRUE(servicestest::PumpUntil([&] { return service->fetchesDone() > 0; }));
    }
    // The join must come before the members are destroyed: destroying a joinable std::thread ends
    // the process, and the thread's lambda uses server through this.
    ~RealServerTest() override { StopServer(); }
    // The refusal test runs this twice, from its body and again from the destructor. After the
    // first join joinable() is false, so the thread is not joined again.
    void StopServer() {
        if (server) server->Stop();
        if (thread.joinable()) thread.join();
    }

    // Creates a level with the screen's button, gives it `blocks` blocks (the builder's save) and opens its
    // upload form; returns the level and its map bytes.
    std::pair<MyLevelInfo, std::string> CreateBuildAndOpenForm(int blocks) {
        // The new level is recognised by its number, one more than the count before the click:
        // with one level on disk it must be number 2. This needs a test's levels to be numbered
        // from 1 without gaps.
        const std::size_t before = OnDisk().size();
        Click("Canvas/SafeArea/CreateLevelButton");
        MyLevelInfo made;
        for (const MyLevelInfo& l : OnDisk())
            if (l.LevelNumber == int(before) + 1) made = l;
        // If no level matched, made is still default-built, which shows here as an empty file
        // name.
        EXPECT_FALSE(made.LevelFileName.empty());
        std::string map = BuildBlocks(made, blocks);
        ClickItemTitled(L("my_level") + " " + std::to_string(made.LevelNumber));
        Click(std::string(Actions) + "/UploadToServerButton");
        EXPECT_TRUE(ui.Shown(Form)) << Alert();
        return {made, map};
    }
    // Types into the form's fields as a player does (a press focuses a field), then sends.
    void Send(const std::string& name, const std::string& description, const std::string& nick) {
        for (auto [field, text] :
             {std::pair{"LevelNameInputField", name}, std::pair{"ShortDescriptionInputField", description},
              std::pair{"YourNameInputField", nick}}) {
            Click(std::string(Form) + "/Panel/" + field);
            // The nickname field can open already holding the last name used, so it is emptied
            // before typing.
            Input(field)->SetText("");
            ui.Type(text);
        }
        Click(std::string(Form) + "/Panel/UploadButton");
        // A fatal failure here leaves Send only; the calling test still goes on to its own checks.
        ASSERT_TRUE(WaitForAnswer());
    }
    // Reads the info files again, because the caller's copy dates from before the upload. A level
    // that is not on disk counts as not uploaded.
    bool UploadedOnDisk(const MyLevelInfo& level) {
        for (const MyLevelInfo& l : OnDisk())
            if (l.LevelFileName == level.LevelFileName) return l.Uploaded;
        return false;
    }

    fs::path serverDir;
    std::string base;
    // Held here as well as by the server, so a test can still query it after StopServer.
    std::shared_ptr<Skyhop::Server::SqliteReviewQueue> queue;
    std::unique_ptr<Skyhop::Server::ContentServer> server;
    std::thread thread;
};

TEST_F(RealServerTest, TheReviewQueueHoldsTheExactLevelAndTheScreenShowsItUploaded) {
    EXPECT_EQ(Skyhop::RemoteConfig::instance()->LevelUploadUrl(), base + "/api/uploads");
    Open();
    auto [level, map] = CreateBuildAndOpenForm(420);
    Send("Sky stairs", "Mind the gap", "Ann");
    EXPECT_EQ(Alert(), L("succesfull_uploading"));

    auto listed = queue->List(std::nullopt);
    ASSERT_EQ(listed.size(), 1u);
    auto record = queue->Get(listed[0].id);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->upload.map, map) << "the exact map bytes";
    EXPECT_EQ(record->upload.fileName, level.LevelFileName);
    EXPECT_EQ(record->upload.levelName, "Sky stairs");
    EXPECT_EQ(record->upload.description, "Mind the gap");
    EXPECT_EQ(record->upload.nickName, "Ann");
    // The folder name ends in the platform, so this expected value holds for a Linux run.
    EXPECT_EQ(record->upload.folder, "2.1.0_Linux");
    EXPECT_EQ(record->state, Skyhop::Server::UploadState::Pending);

    CloseAlert();
    EXPECT_TRUE(UploadedOnDisk(level));
    ClickItemTitled(L("my_level") + " 1");
    EXPECT_FALSE(ui.Shown(std::string(Actions) + "/UploadToServerButton")) << "no second upload";
    for (auto* item : Items()) EXPECT_TRUE(item->UploadedMark->activeSelf());
    Click(std::string(Actions) + "/CancelButton");

    CreateBuildAndOpenForm(420);
    EXPECT_EQ(Input("YourNameInputField")->text(), "Ann") << "the nickname comes back";
}

// Covers a refusal and then no answer at all, which the player sees as the same alert. The refusal
// has to come first, since nothing starts the server again.
TEST_F(RealServerTest, RefusedOrUnreachableUploadsLeaveTheFormOpenAndNothingMarked) {
    Open();
    // Past the server's 4 MiB: it refuses the upload.
    auto [big, bigMap] = CreateBuildAndOpenForm(70000);
    // Guards the test's own premise: 4194304 / 70000 is about 59.9, so the map must average about
    // 60 bytes a block to pass the limit.
    ASSERT_GT(bigMap.size(), 4u * 1024 * 1024);
    Send("Huge", "", "Ann");
    EXPECT_EQ(Alert(), L("error_has_occurred"));
    CloseAlert();
    EXPECT_TRUE(ui.Shown(Form));
    EXPECT_FALSE(UploadedOnDisk(big));
    Click(std::string(Form) + "/Panel/BackButton");

    StopServer();
    auto [small, smallMap] = CreateBuildAndOpenForm(420);
    Send("Closed", "", "Ann");
    EXPECT_EQ(Alert(), L("error_has_occurred")) << "the server is gone";
    CloseAlert();
    EXPECT_TRUE(ui.Shown(Form));
    EXPECT_FALSE(UploadedOnDisk(small));
    EXPECT_EQ(queue->Count(), 0);
    // The nickname was typed in both attempts, yet it is remembered only after a success.
    EXPECT_FALSE(engine::PlayerPrefs::HasKey("last_nick_name"));
}

TEST_F(RealServerTest, TheShellCommandSendsALevelToo) {
    // Number 5 is the only level on disk, so the command has to find it by its number and not by
    // its position.
    MyLevelInfo level = MakeLevel(5);
    std::string map = BuildBlocks(level, 420);
    Skyhop::BuildingGame::MyLevelUploadOptions o;
    o.levelNumber = 5;
    o.levelName = "From the shell";
    o.nickName = "Bo";
    o.remoteConfigUrl = base + "/remote-config.json";
    o.configTimeout = std::chrono::seconds(5);
    std::ostringstream out, err;
    ASSERT_EQ(Skyhop::BuildingGame::RunMyLevelUpload(o, out, err), 0) << err.str();
    auto listed = queue->List(std::nullopt);
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(queue->Get(listed[0].id)->upload.map, map);
    EXPECT_TRUE(UploadedOnDisk(level));
}

// The maker's loop from the shell, on the built binary: a map imported as a level, then sent for review.
TEST_F(RealServerTest, ImportThenUploadFromTheShell) {
    const std::string binary = std::string(SKYHOP_BUILD_DIR) + "/app/skyhop";
    ASSERT_TRUE(fs::exists(binary)) << "build the skyhop target";
    // Runs the binary on the harness's own folders, so both processes see the same level files.
    // Returns the exit code, or -1 if the shell did not exit normally, which matches neither
    // expected code.
    auto run = [&](const std::string& args) {
        const std::string cmd = "'" + binary + "' --data-dir '" + harness.dataDir() + "' --cache-dir '" +
                                harness.cacheDir() + "' " + args + " >/dev/null 2>&1";
        const int status = std::system(cmd.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };
    Cubist::MapFileObject map;
    // Lays a flat sheet of 21 rows of 20 with no position used twice: i = 419 gives 19 and 20.
    for (int i = 0; i < 420; ++i) map.CommonBlocks.push_back({1, i % 20, 0, i / 20});
    map.FinishBlocks.push_back({7, 0, 1, 25});
    const fs::path file = fs::path(harness.cacheDir()) / "tower.json";
    ASSERT_TRUE(engine::Files::WriteFileAtomic(file, map.ToJson() + "\n"));

    ASSERT_EQ(run("mylevels import '" + file.string() + "'"), 0);
    auto levels = OnDisk();
    ASSERT_EQ(levels.size(), 1u);
    const std::string number = std::to_string(levels[0].LevelNumber);
    EXPECT_EQ(run("mylevels upload " + number + " --name Tower --nickname Cy --remote-config-url " + base +
                  "/remote-config.json"),
              0);
    auto listed = queue->List(std::nullopt);
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(queue->Get(listed[0].id)->upload.map,
              engine::Files::ReadText(MyLevels() / levels[0].LevelFileName).value_or("<none>"));
    EXPECT_EQ(queue->Get(listed[0].id)->upload.nickName, "Cy");
    EXPECT_TRUE(UploadedOnDisk(levels[0]));
    // This is a new process, so it can know of the first upload only from what that one left on
    // disk.
    EXPECT_EQ(run("mylevels upload " + number + " --name Tower --nickname Cy --remote-config-url " + base +
                  "/remote-config.json"),
              1)
        << "an uploaded level is not sent again";
}

}  // namespace
