// The downloadable-packs screen through the real scenes: the catalogue from a content server on a free
// loopback port, download with progress, play, update, the server gone, delete, and the failures.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "content/PackArchive.h"
#include "engine/audio/AudioSystem.h"
#include "engine/kit/KitInput.h"
#include "engine/ui/Text.h"
#include "game/CommunityLevelsSceneController.h"
#include "game/LevelController.h"
#include "game/LevelInfoPanel.h"
#include "game/LevelsManagerUtils.h"
#include "packs/ExternalCommunityLevelsController.h"
#include "packs/PackItemView.h"
#include "server/ContentServer.h"
#include "server/Publisher.h"
#include "server/SqliteReviewQueue.h"
#include "services/remoteconfig/RemoteConfigService.h"
#include "testing/TempFolder.h"
#include "tests/packs/PacksFixture.h"
#include "tests/shell_menu/ShellFixture.h"
#include "voxel/Chunk.h"

namespace {

using Skyhop::PackInfo;
using Skyhop::Level::LevelController;
using Skyhop::Level::LevelUiState;
using Skyhop::Screen::ExternalCommunityLevels::ContentScreenState;
using Skyhop::Screen::ExternalCommunityLevels::ExternalCommunityLevelsController;

constexpr const char* Screen = "ExternalCommunityLevelsManagerScene";
// Ends with a slash so that a widget's name can be appended directly.
constexpr const char* Panel = "Canvas/SafeArea/DetailLevelPack/Panel/";

// skyhop-server itself, in this process, on a free loopback port over a fresh root; archives written by
// the server's own archive writer, as its publish step writes them.
class RealContentServer {
public:
    // The order matters. The root folder exists before the server is built on it, Bind comes
    // before Port() because port 0 lets the system choose one, and InitRoot needs the base address
    // that contains that port. The constructor returns only once the server thread reports that it
    // is running, so a test can send requests straight away. The proxy exception keeps loopback
    // requests from going through a proxy set in the environment.
    RealContentServer() {
        ::setenv("no_proxy", "127.0.0.1,localhost", 1);
        root = dir / "root";
        std::filesystem::create_directories(root);
        // The database lies beside the root, not in it, so it is not among the files under the
        // served folder.
        auto queue = Skyhop::Server::SqliteReviewQueue::Open(dir / "review.db");
        EXPECT_TRUE(queue) << queue.error();
        Skyhop::Server::ServerOptions options;
        options.root = root;
        options.port = 0;
        options.logUploads = false;
        server = std::make_unique<Skyhop::Server::ContentServer>(options, queue.value());
        std::string error;
        EXPECT_TRUE(server->Bind(&error)) << error;
        base = "http://127.0.0.1:" + std::to_string(server->Port());
        auto init = Skyhop::Server::InitRoot(root, base, "https://policy.test/skyhop");
        EXPECT_TRUE(init) << init.error();
        thread = std::thread([this] { server->Run(); });
        while (!server->Running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~RealContentServer() { Stop(); }
    // May be called twice: the first test stops the server midway and the destructor calls this
    // again. A thread that was already joined is no longer joinable, so the second call skips the
    // join.
    void Stop() {
        if (server) server->Stop();
        if (thread.joinable()) thread.join();
    }
    std::string Url(const std::string& path) const { return base + path; }
    // Truncates, so writing the same path again replaces the content. Configure relies on this to
    // raise the version in the catalogue and the remote configuration.
    void Put(const std::string& path, const std::string& bytes) {
        std::filesystem::create_directories((root / path).parent_path());
        std::ofstream(root / path, std::ios::binary | std::ios::trunc) << bytes;
    }
    // Publishes packs/<id>-<version>.zip; its catalogue entry.
    PackInfo Publish(const packstest::PackContent& content, int version, const std::string& name) {
        Skyhop::Content::PackContent pack;
        pack.packId = content.manifest.PackId;
        // Pairs levels and maps by index, so the content needs a map for each of its levels.
        for (std::size_t i = 0; i < content.manifest.Levels.size(); ++i) {
            const auto& l = content.manifest.Levels[i];
            pack.levels.push_back(
                {{l.id, l.number, l.nextLevel, l.levelName, l.creatorName, ""}, content.maps[i]});
        }
        auto zip = Skyhop::Content::WritePackArchive(pack);
        EXPECT_TRUE(zip) << zip.error();
        const std::string path = "packs/" + pack.packId + "-" + std::to_string(version) + ".zip";
        Put(path, zip.value());
        PackInfo info;
        info.id = pack.packId;
        info.name = name;
        info.androidPath = info.iOSPath = Url("/" + path);
        info.version = version;
        // Takes the first level without a check, so a pack published here needs at least one
        // level.
        info.initialLevelId = pack.levels.front().info.id;
        return info;
    }
    // The catalogue and the remote configuration naming it at `version`.
    void PutCatalogue(const std::vector<PackInfo>& packs, int version) {
        Put(Skyhop::Server::CatalogueFile, engine::json::ToJson(Skyhop::PacksWrapper{packs}, true));
        Put(Skyhop::Server::RemoteConfigFile, R"({"LevelPacksPath": ")" + Url("/packs/catalogue.json") +
                                                  R"(", "ActualPacksVersion": )" + std::to_string(version) +
                                                  "}");
    }
    // Declared first because dir is initialised from it. Members are destroyed in reverse order,
    // so the folder outlives the server and thread that use it.
    engine::TempFolder mTemp{"skyhop-packs-server"};
    std::filesystem::path dir = mTemp.path(), root;
    std::string base;

private:
    std::unique_ptr<Skyhop::Server::ContentServer> server;
    std::thread thread;
};

class PacksScreenTest : public shelltest::ShellTest {
protected:
    // Chunk build jobs run at once on the calling thread, so a frame never waits for a worker to
    // finish them. The text kept in strings is what the failed-update test expects in the error
    // panel.
    PacksScreenTest() {
        engine::AudioSystem::SetDeviceDisabled(true);
        Cubist::Chunk::SetBuildRunner([](std::function<void()> job) { job(); });
        strings = Skyhop::StringsManager::Instance().GetString("error_during_zip_operation");
    }
    ~PacksScreenTest() override {
        // The listener captures this fixture, so it must be gone before the members are, or a
        // later preference change would call into a destroyed object.
        engine::PlayerPrefs::RemoveListener(prefsToken);
        Cubist::Chunk::SetBuildRunner(nullptr);
    }

    // Publishes the catalogue at `version` and fetches the server's remote configuration as the game
    // does at start-up, waiting for it (the game would not).
    void Configure(const std::vector<PackInfo>& packs, int version) {
        // Writes the files before the fetch that reads them. The last assertion proves that the
        // new version arrived, since a screen opened with the old one would make the later checks
        // meaningless. A fatal assertion only leaves the helper it is in, which is why callers
        // wrap these helpers in ASSERT_NO_FATAL_FAILURE.
        server.PutCatalogue(packs, version);
        ASSERT_NO_FATAL_FAILURE(FetchRemoteConfig());
        ASSERT_EQ(Skyhop::RemoteConfig::instance()->ActualPacksVersion(), version);
    }
    void FetchRemoteConfig() {
        // A new service is installed on each call, so a finished fetch counted below is this one
        // and not an earlier one.
        auto service = std::make_shared<Skyhop::HttpRemoteConfigService>(server.Url("/remote-config.json"),
                                                                         "", std::chrono::seconds(5));
        Skyhop::RemoteConfigService::Install(service);
        service->FetchConfigs({}, {});
        ASSERT_TRUE(StepUntil([&] { return service->fetchesDone() > 0; }));
    }
    // Seven packs: "sky" of three walkable levels, then six of one level each.
    std::vector<PackInfo> SevenPacks() {
        std::vector<PackInfo> packs{server.Publish(packstest::MakePack("sky", 3), 1, "Sky Steps")};
        for (int i = 2; i <= 7; ++i) {
            const std::string id = "p" + std::to_string(i);
            // With six packs on a page, p7 is the only one on the second page, which the paging
            // checks depend on.
            packs.push_back(server.Publish(packstest::MakePack(id, 1), 1, "Pack " + std::to_string(i)));
        }
        return packs;
    }
    // How often the stored catalogue was replaced by a fetch.
    int CatalogueFetches() const { return catalogueWrites; }
    // Frames until pred holds, on the real clock too (the network answers in real time).
    template <class Pred>
    bool StepUntil(Pred pred) {
        // The limit is ten seconds of real time, not game time. The condition is tested before
        // each frame, so one that already holds costs no frame, and a timeout returns false for
        // the caller to assert on.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!pred()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            h.Step();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    void OpenScreen() {
        ASSERT_TRUE(h.LoadScene(Screen));
        // Gives the scene half a second of game time to start but does not wait for the network;
        // tests that need the list follow this with StepUntil and ShowsList.
        h.StepSeconds(0.5);
    }
    ExternalCommunityLevelsController* Controller() {
        return h.FindObjectOfType<ExternalCommunityLevelsController>();
    }
    bool ShowsList() {
        auto* c = Controller();
        // The cast gives null for any other kind of state, so this is false while the screen is in
        // one of those, and also when another scene is open and there is no controller.
        return c && c->viewModel() &&
               dynamic_cast<const ContentScreenState*>(c->viewModel()->CurrentState().get());
    }
    std::vector<std::string> Titles() {
        std::vector<std::string> titles;
        for (Skyhop::PackItemView* item : h.scene()->FindObjectsOfType<Skyhop::PackItemView>())
            if (!item->sceneObject()->IsDestroyed())
                titles.push_back(item->TitleText ? item->TitleText->text() : "");
        return titles;
    }
    void Press(const std::string& path) {
        engine::SceneObject* widget = engine::ui::FindWidget(path);
        ASSERT_NE(widget, nullptr) << path;
        ASSERT_TRUE(widget->activeInHierarchy()) << path << " is hidden";
        // Scrolls first because a click lands at a place on the screen, which a widget outside the
        // visible area does not have. The frame after the click lets its effect show before the
        // caller checks anything.
        engine::ui::ScrollIntoView(widget);
        ASSERT_TRUE(ui.Click(widget)) << path;
        h.Step();
    }
    void PressPack(const std::string& name) {
        for (Skyhop::PackItemView* item : h.scene()->FindObjectsOfType<Skyhop::PackItemView>())
            if (item->PackInfo && item->PackInfo->name == name) {
                // Looks only at the items of the current page, so the pack must be on it. It
                // returns right after the step, because the frame may change the items this loop
                // is walking over.
                ASSERT_TRUE(ui.Click(item->sceneObject()));
                h.Step();
                return;
            }
        FAIL() << "no item " << name;
    }
    // The detail panel's buttons that are shown, in a fixed order.
    std::string Buttons() {
        std::string shown;
        // Joins the names with one space, so a stored pack with no update gives "PlayButton
        // DeletePackButton" and one comparison covers hidden buttons as well as shown ones.
        for (const char* b : {"PlayButton", "DownloadPackButton", "UpdatePackButton", "DeletePackButton"})
            if (ui.Shown((std::string(Panel) + b).c_str()))
                shown += std::string(shown.empty() ? "" : " ") + b;
        return shown;
    }
    // Presses Download (or Update) and collects the progress texts shown each frame until the panel
    // leaves its loading state.
    std::vector<std::string> DownloadShowingProgress(const char* button) {
        std::vector<std::string> seen;
        auto record = [&] {
            const std::string text =
                ui.TextOf(std::string(Panel) + "LoadingIndicator/ProgressText").value_or("");
            // Records a text only when it differs from the last one, so a percentage that stays
            // for many frames appears once.
            if (ui.Shown((std::string(Panel) + "LoadingIndicator").c_str()) &&
                (seen.empty() || seen.back() != text))
                seen.push_back(text);
        };
        EXPECT_TRUE(ui.Click(engine::ui::FindWidget(std::string(Panel) + button)));
        // Records before any frame is stepped, so the starting "0.0%" is caught even if the first
        // frame already moves the progress on.
        record();
        EXPECT_TRUE(StepUntil([&] {
            record();
            return !ui.Shown((std::string(Panel) + "LoadingIndicator").c_str());
        }));
        return seen;
    }
    std::filesystem::path PackFolder(const std::string& id) {
        return std::filesystem::path(h.dataDir()) / "ExternalCommunityLevels" / id;
    }

    RealContentServer server;
    std::string strings;
    int catalogueWrites = 0;
    // Comes after catalogueWrites so that the counter is initialised before the listener can run.
    // It counts each change to the stored catalogue, which lets the tests tell a fetch from a use
    // of the cached copy.
    int prefsToken = engine::PlayerPrefs::AddListener([this](engine::PrefsChange, const std::string& key) {
        if (key == "current_packs_data") ++catalogueWrites;
    });
};

// One long run on purpose of its data: each stage starts from what the one before left behind,
// such as the stored pack, the cached catalogue and the configured version, so the stages cannot
// be reordered.
TEST_F(PacksScreenTest, CatalogueDownloadPlayUpdateOfflineAndDelete) {
    std::vector<PackInfo> packs = SevenPacks();
    ASSERT_NO_FATAL_FAILURE(Configure(packs, 1));

    // From the main menu's chooser. First start, nothing cached: the catalogue is fetched, seven packs
    // make two pages.
    ASSERT_TRUE(h.LoadScene("MainScene"));
    h.StepSeconds(0.5);
    ASSERT_NO_FATAL_FAILURE(Press("Canvas/SafeArea/Menu/CommunityLevelsButton"));
    ASSERT_NO_FATAL_FAILURE(Press("Canvas/SafeArea/LevelsAlert/Panel/ExternalLevelsButton"));
    h.StepSeconds(1.0);
    ASSERT_EQ(ActiveScene(), Screen);
    ASSERT_TRUE(StepUntil([&] { return ShowsList(); }));
    EXPECT_EQ(CatalogueFetches(), 1);
    EXPECT_EQ(Titles(),
              (std::vector<std::string>{"Sky Steps", "Pack 2", "Pack 3", "Pack 4", "Pack 5", "Pack 6"}));
    EXPECT_TRUE(ui.Shown("Canvas/SafeArea/NextButton"));
    EXPECT_TRUE(ui.Shown("Canvas/SafeArea/PreviousButton"));
    ASSERT_NO_FATAL_FAILURE(Press("Canvas/SafeArea/NextButton"));
    EXPECT_EQ(Titles(), std::vector<std::string>{"Pack 7"});
    // Paging wraps around: Next on the last page leads to the first, and Previous on the first
    // leads to the last. The final Previous returns to page one, where "Sky Steps" can be pressed.
    ASSERT_NO_FATAL_FAILURE(Press("Canvas/SafeArea/NextButton"));
    EXPECT_EQ(Titles().front(), "Sky Steps");
    ASSERT_NO_FATAL_FAILURE(Press("Canvas/SafeArea/PreviousButton"));
    EXPECT_EQ(Titles(), std::vector<std::string>{"Pack 7"});
    ASSERT_NO_FATAL_FAILURE(Press("Canvas/SafeArea/PreviousButton"));

    // Download: progress from 0.0% to 100.0%, the layout stored, the first level open.
    ASSERT_NO_FATAL_FAILURE(PressPack("Sky Steps"));
    EXPECT_EQ(ui.TextAt(std::string(Panel) + "PackNameText"), "Sky Steps");
    EXPECT_EQ(Buttons(), "DownloadPackButton");
    EXPECT_FALSE(Skyhop::LevelsManagerUtils::HasAvailable("sky_1"));
    std::vector<std::string> progress = DownloadShowingProgress("DownloadPackButton");
    // Two entries at least, so that the first and the last text are separate observations.
    ASSERT_GE(progress.size(), 2u);
    EXPECT_EQ(progress.front(), "0.0%");
    EXPECT_EQ(progress.back(), "100.0%");
    EXPECT_EQ(Buttons(), "PlayButton DeletePackButton");
    EXPECT_TRUE(Skyhop::LevelsManagerUtils::HasAvailable("sky_1"));
    // The listing is sorted by byte value, which puts the capital in "Info/" ahead of "info.json".
    EXPECT_EQ(
        packstest::Listing(PackFolder("sky")),
        (std::vector<std::string>{"Data/", "Data/sky_1.json", "Data/sky_2.json", "Data/sky_3.json", "Info/",
                                  "Info/sky_1.json", "Info/sky_2.json", "Info/sky_3.json", "info.json"}));

    // Play: the community levels screen lists the pack, and its first level plays to Finish.
    ASSERT_NO_FATAL_FAILURE(Press(std::string(Panel) + "PlayButton"));
    h.StepSeconds(1.0);
    ASSERT_EQ(ActiveScene(), "CommunityLevelsScene");
    EXPECT_EQ(ui.TextAt("Canvas/SafeArea/Title"), "Sky Steps") << "the pack's name titles its levels";
    std::vector<std::string> ids;
    for (Skyhop::LevelInfoPanel* item : h.scene()->FindObjectsOfType<Skyhop::LevelInfoPanel>())
        if (item->LevelInfo) ids.push_back(item->LevelInfo->id());
    EXPECT_EQ(ids, (std::vector<std::string>{"sky_1", "sky_2", "sky_3"}));
    for (Skyhop::LevelInfoPanel* item : h.scene()->FindObjectsOfType<Skyhop::LevelInfoPanel>())
        if (item->LevelInfo && item->LevelInfo->id() == "sky_1") {
            ASSERT_TRUE(ui.Click(item->sceneObject()));
        }
    // Steps only after the loop, so the panels it walks over are not changed by a frame in
    // between.
    h.Step();
    ASSERT_NO_FATAL_FAILURE(Press("Canvas/SafeArea/DetailCommunityLevel/Panel/PlayButton"));
    h.StepSeconds(1.0);
    ASSERT_EQ(ActiveScene(), "LevelScene");
    LevelController* level = nullptr;
    // Looks the controller up again on each frame, since it may not exist yet when the scene has
    // just been opened.
    ASSERT_TRUE(StepUntil([&] {
        level = h.FindObjectOfType<LevelController>();
        return level && level->loadEnded();
    }));
    ASSERT_EQ(level->levelInfo()->id(), "sky_1");
    auto* input = level->Player->GetComponent<engine::KitInput>();
    ASSERT_NE(input, nullptr);
    input->desktopInput = false;
    // Pushes straight ahead. The start faces along the floor, and the map of sky_1 is MapText(3):
    // floor at x 0 to 2, then a sunken strip at x 3 to 6 with the finish cells above it, so
    // walking forward is enough to finish.
    input->SetJoystick({0, 1});
    // At most 600 frames, so a player who gets stuck fails the check below instead of hanging the
    // test.
    for (int i = 0; i < 600 && level->State() != LevelUiState::Finish; ++i) h.Step();
    EXPECT_EQ(std::string(Skyhop::Level::ToString(level->State())), "Finish");
    // sky_1 names sky_2 as its next level, and finishing the first makes the second available.
    EXPECT_TRUE(Skyhop::LevelsManagerUtils::HasAvailable("sky_2"));

    // The server raises the version: the catalogue is fetched again and Update replaces the folder.
    packs[0] = server.Publish(packstest::MakePack("sky", 2), 2, "Sky Steps");
    ASSERT_NO_FATAL_FAILURE(Configure(packs, 2));
    ASSERT_NO_FATAL_FAILURE(OpenScreen());
    ASSERT_TRUE(StepUntil([&] { return ShowsList(); }));
    // The raised version causes exactly one more fetch; the count was 1 after the first opening.
    EXPECT_EQ(CatalogueFetches(), 2);
    ASSERT_NO_FATAL_FAILURE(PressPack("Sky Steps"));
    EXPECT_EQ(Buttons(), "PlayButton UpdatePackButton DeletePackButton");
    progress = DownloadShowingProgress("UpdatePackButton");
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.back(), "100.0%");
    EXPECT_EQ(Buttons(), "PlayButton DeletePackButton");
    EXPECT_EQ(packstest::Listing(PackFolder("sky")),
              (std::vector<std::string>{"Data/", "Data/sky_1.json", "Data/sky_2.json", "Info/",
                                        "Info/sky_1.json", "Info/sky_2.json", "info.json"}));

    // The server stops: the cached catalogue and the stored pack still serve.
    server.Stop();
    ASSERT_NO_FATAL_FAILURE(OpenScreen());
    ASSERT_TRUE(StepUntil([&] { return ShowsList(); }));
    EXPECT_EQ(Titles().size(), 6u);
    ASSERT_NO_FATAL_FAILURE(PressPack("Sky Steps"));
    EXPECT_EQ(Buttons(), "PlayButton DeletePackButton");

    // Delete removes the folder; the panel offers the download again, and back shows the same page.
    ASSERT_NO_FATAL_FAILURE(Press(std::string(Panel) + "DeletePackButton"));
    EXPECT_FALSE(std::filesystem::exists(PackFolder("sky")));
    EXPECT_EQ(Buttons(), "DownloadPackButton");
    ASSERT_NO_FATAL_FAILURE(Press(std::string(Panel) + "BackButton"));
    EXPECT_EQ(Titles().front(), "Sky Steps");

    // The panel's own BackButton only went back to the list; this one, outside the panel, leaves
    // the screen.
    ASSERT_NO_FATAL_FAILURE(Press("Canvas/SafeArea/BackButton"));
    h.StepSeconds(1.0);
    EXPECT_EQ(ActiveScene(), "MainScene");
}

TEST_F(PacksScreenTest, StoredPackLevelsHaveTheScreensDefaultPreview) {
    // Needs no catalogue or remote configuration, because the picture belongs to the screen's
    // layout.
    OpenScreen();
    ExternalCommunityLevelsController* c = Controller();
    ASSERT_NE(c, nullptr);
    ASSERT_NE(c->defaultLevelPreview, nullptr) << "the layout sets the picture of stored levels";
    ASSERT_NE(c->defaultLevelPreview->texture(), nullptr);
    EXPECT_EQ(c->defaultLevelPreview->texture()->width(), 200);
    EXPECT_EQ(c->defaultLevelPreview->texture()->height(), 126);
    // Not one flat colour: it is a picture.
    const engine::Texture2D& t = *c->defaultLevelPreview->texture();
    // Compares two points in one column, 110 rows apart.
    EXPECT_FALSE(t.GetPixel32(10, 5) == t.GetPixel32(10, 120));
}

TEST_F(PacksScreenTest, NoCatalogueShowsTheMessage) {
    // Names a catalogue that was never written, so its download fails. It calls FetchRemoteConfig
    // directly because Configure would write a catalogue and check a version, and this
    // configuration has none.
    server.Put(Skyhop::Server::RemoteConfigFile,
               R"({"LevelPacksPath": ")" + server.Url("/packs/none.json") + R"("})");
    ASSERT_NO_FATAL_FAILURE(FetchRemoteConfig());
    ASSERT_NO_FATAL_FAILURE(OpenScreen());
    ASSERT_TRUE(
        StepUntil([&] { return ui.TextAt("Canvas/SafeArea/MessageState/MessageText") != "Loading…"; }));
    EXPECT_EQ(ui.TextAt("Canvas/SafeArea/MessageState/MessageText"),
              Skyhop::StringsManager::Instance().GetString("levels_not_available"));
    EXPECT_FALSE(ui.Shown("Canvas/SafeArea/ContentState"));
    EXPECT_FALSE(ui.Shown("Canvas/SafeArea/NextButton"));
    EXPECT_TRUE(ui.Shown("Canvas/SafeArea/BackButton"));
}

TEST_F(PacksScreenTest, AnEmptyCatalogueSaysThereAreNoLevels) {
    ASSERT_NO_FATAL_FAILURE(Configure({}, 1));
    ASSERT_NO_FATAL_FAILURE(OpenScreen());
    // The write of the stored catalogue is the sign that the fetch succeeded, which separates this
    // case from a missing catalogue even though both show the same message. One more frame lets
    // the screen show the result.
    ASSERT_TRUE(StepUntil([&] { return CatalogueFetches() == 1; }));
    h.Step();
    EXPECT_EQ(ui.TextAt("Canvas/SafeArea/MessageState/MessageText"),
              Skyhop::StringsManager::Instance().GetString("levels_not_available"));
}

TEST_F(PacksScreenTest, SixPacksAreOnePageWithoutPaging) {
    std::vector<PackInfo> packs = SevenPacks();
    // Drops p7, leaving exactly one full page: the boundary at which paging must not appear yet.
    packs.pop_back();
    ASSERT_NO_FATAL_FAILURE(Configure(packs, 1));
    ASSERT_NO_FATAL_FAILURE(OpenScreen());
    ASSERT_TRUE(StepUntil([&] { return ShowsList(); }));
    EXPECT_EQ(Titles().size(), 6u);
    EXPECT_FALSE(ui.Shown("Canvas/SafeArea/NextButton"));
    EXPECT_FALSE(ui.Shown("Canvas/SafeArea/PreviousButton"));
}

// A failed update shows the error; closing it deletes the older stored copy too.
TEST_F(PacksScreenTest, FailedUpdateShowsTheErrorAndClosingItDeletesThePack) {
    std::vector<PackInfo> packs = SevenPacks();
    ASSERT_NO_FATAL_FAILURE(Configure(packs, 1));
    ASSERT_NO_FATAL_FAILURE(OpenScreen());
    ASSERT_TRUE(StepUntil([&] { return ShowsList(); }));
    ASSERT_NO_FATAL_FAILURE(PressPack("Sky Steps"));
    DownloadShowingProgress("DownloadPackButton");
    ASSERT_TRUE(std::filesystem::exists(PackFolder("sky") / "info.json"));

    // The server delivers this file normally, so the failure arises when the archive is opened,
    // not in the transfer. The entry is edited by hand because Publish would write a valid
    // archive.
    server.Put("packs/sky-2.zip", "<html>not an archive</html>");
    packs[0].version = 2;
    packs[0].androidPath = server.Url("/packs/sky-2.zip");
    ASSERT_NO_FATAL_FAILURE(Configure(packs, 2));
    ASSERT_NO_FATAL_FAILURE(OpenScreen());
    ASSERT_TRUE(StepUntil([&] { return ShowsList(); }));
    ASSERT_NO_FATAL_FAILURE(PressPack("Sky Steps"));
    DownloadShowingProgress("UpdatePackButton");
    EXPECT_TRUE(ui.Shown((std::string(Panel) + "ErrorLoadingPanel").c_str()));
    EXPECT_EQ(ui.TextAt(std::string(Panel) + "ErrorLoadingPanel/ErrorMessageText"), strings);
    EXPECT_TRUE(std::filesystem::exists(PackFolder("sky") / "info.json"));  // the old copy until closed
    ASSERT_NO_FATAL_FAILURE(Press(std::string(Panel) + "ErrorLoadingPanel/CloseErrorMessageButton"));
    EXPECT_FALSE(std::filesystem::exists(PackFolder("sky")));
    EXPECT_FALSE(ui.Shown((std::string(Panel) + "ErrorLoadingPanel").c_str()));
    EXPECT_EQ(Buttons(), "DownloadPackButton");
}

// Leaving the screen does not stop a download: the pack is stored and its first level opened anyway.
TEST_F(PacksScreenTest, ADownloadGoesOnAfterTheScreenIsLeft) {
    ASSERT_NO_FATAL_FAILURE(Configure(SevenPacks(), 1));
    ASSERT_NO_FATAL_FAILURE(OpenScreen());
    ASSERT_TRUE(StepUntil([&] { return ShowsList(); }));
    ASSERT_NO_FATAL_FAILURE(PressPack("Sky Steps"));
    // No frame is stepped between the click and the scene change, so the screen is left as soon as
    // the download has been requested.
    ASSERT_TRUE(ui.Click(engine::ui::FindWidget(std::string(Panel) + "DownloadPackButton")));
    ASSERT_TRUE(h.LoadScene("MainScene"));
    // Waits for the first level to become available, then checks info.json without waiting
    // further, so the pack must already be stored when its level opens.
    ASSERT_TRUE(StepUntil([&] { return Skyhop::LevelsManagerUtils::HasAvailable("sky_1"); }));
    EXPECT_TRUE(std::filesystem::exists(PackFolder("sky") / "info.json"));
}

}  // namespace
