// The downloadable-packs screen through the real scenes: the catalogue from a content server on a free
// loopback port, download with progress, play, update, the server gone, delete, and the failures.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "engine/audio/AudioSystem.h"
#include "engine/kit/KitInput.h"
#include "engine/ui/Text.h"
#include "game/CommunityLevelsSceneController.h"
#include "game/LevelController.h"
#include "game/LevelInfoPanel.h"
#include "game/LevelsManagerUtils.h"
#include "packs/ExternalCommunityLevelsController.h"
#include "packs/PackItemView.h"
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
constexpr const char* Panel = "Canvas/SafeArea/DetailLevelPack/Panel/";

class PacksScreenTest : public shelltest::ShellTest {
protected:
    PacksScreenTest() {
        engine::AudioSystem::SetDeviceDisabled(true);
        Cubist::Chunk::SetBuildRunner([](std::function<void()> job) { job(); });
        strings = Skyhop::StringsManager::Instance().GetString("error_during_zip_operation");
    }
    ~PacksScreenTest() override { Cubist::Chunk::SetBuildRunner(nullptr); }

    // The remote configuration names this server's catalogue at `version`.
    void Configure(int version) {
        ServeRemoteConfig(R"({"LevelPacksPath": ")" + server.Url("/packs/catalogue.json") +
                          R"(", "ActualPacksVersion": )" + std::to_string(version) + "}");
    }
    // Seven packs: "sky" of three walkable levels, then six of one level each.
    std::vector<PackInfo> SevenPacks() {
        std::vector<PackInfo> packs{
            packstest::Publish(server, packstest::MakePack("sky", 3), 1, "Sky Steps")};
        for (int i = 2; i <= 7; ++i) {
            const std::string id = "p" + std::to_string(i);
            packs.push_back(
                packstest::Publish(server, packstest::MakePack(id, 1), 1, "Pack " + std::to_string(i)));
        }
        return packs;
    }
    // Frames until pred holds, on the real clock too (the network answers in real time).
    template <class Pred>
    bool StepUntil(Pred pred) {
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
        h.StepSeconds(0.5);
    }
    ExternalCommunityLevelsController* Controller() {
        return h.FindObjectOfType<ExternalCommunityLevelsController>();
    }
    bool ShowsList() {
        auto* c = Controller();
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
        engine::ui::ScrollIntoView(widget);
        ASSERT_TRUE(ui.Click(widget)) << path;
        h.Step();
    }
    void PressPack(const std::string& name) {
        for (Skyhop::PackItemView* item : h.scene()->FindObjectsOfType<Skyhop::PackItemView>())
            if (item->PackInfo && item->PackInfo->name == name) {
                ASSERT_TRUE(ui.Click(item->sceneObject()));
                h.Step();
                return;
            }
        FAIL() << "no item " << name;
    }
    // The detail panel's buttons that are shown, in a fixed order.
    std::string Buttons() {
        std::string shown;
        for (const char* b : {"PlayButton", "DownloadPackButton", "UpdatePackButton", "DeletePackButton"})
            if (Shown((std::string(Panel) + b).c_str())) shown += std::string(shown.empty() ? "" : " ") + b;
        return shown;
    }
    // Presses Download (or Update) and collects the progress texts shown each frame until the panel
    // leaves its loading state.
    std::vector<std::string> DownloadShowingProgress(const char* button) {
        std::vector<std::string> seen;
        auto record = [&] {
            const std::string text =
                ui.TextOf(std::string(Panel) + "LoadingIndicator/ProgressText").value_or("");
            if (Shown((std::string(Panel) + "LoadingIndicator").c_str()) &&
                (seen.empty() || seen.back() != text))
                seen.push_back(text);
        };
        EXPECT_TRUE(ui.Click(engine::ui::FindWidget(std::string(Panel) + button)));
        record();
        EXPECT_TRUE(StepUntil([&] {
            record();
            return !Shown((std::string(Panel) + "LoadingIndicator").c_str());
        }));
        return seen;
    }
    std::string TextAt(const std::string& path) { return ui.TextOf(path).value_or("<none>"); }
    std::filesystem::path PackFolder(const std::string& id) {
        return std::filesystem::path(h.dataDir()) / "ExternalCommunityLevels" / id;
    }

    packstest::ContentServer server;
    std::string strings;
};

TEST_F(PacksScreenTest, CatalogueDownloadPlayUpdateOfflineAndDelete) {
    std::vector<PackInfo> packs = SevenPacks();
    packstest::PutCatalogue(server, packs);
    Configure(1);

    // First start, nothing cached: the catalogue is fetched, seven packs make two pages.
    ASSERT_NO_FATAL_FAILURE(OpenScreen());
    ASSERT_TRUE(StepUntil([&] { return ShowsList(); }));
    EXPECT_EQ(server.Requests("/packs/catalogue.json"), 1);
    EXPECT_EQ(Titles(),
              (std::vector<std::string>{"Sky Steps", "Pack 2", "Pack 3", "Pack 4", "Pack 5", "Pack 6"}));
    EXPECT_TRUE(Shown("Canvas/SafeArea/NextButton"));
    EXPECT_TRUE(Shown("Canvas/SafeArea/PreviousButton"));
    ASSERT_NO_FATAL_FAILURE(Press("Canvas/SafeArea/NextButton"));
    EXPECT_EQ(Titles(), std::vector<std::string>{"Pack 7"});
    ASSERT_NO_FATAL_FAILURE(Press("Canvas/SafeArea/NextButton"));
    EXPECT_EQ(Titles().front(), "Sky Steps");
    ASSERT_NO_FATAL_FAILURE(Press("Canvas/SafeArea/PreviousButton"));
    EXPECT_EQ(Titles(), std::vector<std::string>{"Pack 7"});
    ASSERT_NO_FATAL_FAILURE(Press("Canvas/SafeArea/PreviousButton"));

    // Download: progress from 0.0% to 100.0%, the layout stored, the first level open.
    ASSERT_NO_FATAL_FAILURE(PressPack("Sky Steps"));
    EXPECT_EQ(TextAt(std::string(Panel) + "PackNameText"), "Sky Steps");
    EXPECT_EQ(Buttons(), "DownloadPackButton");
    EXPECT_FALSE(Skyhop::LevelsManagerUtils::HasAvailable("sky_1"));
    std::vector<std::string> progress = DownloadShowingProgress("DownloadPackButton");
    ASSERT_GE(progress.size(), 2u);
    EXPECT_EQ(progress.front(), "0.0%");
    EXPECT_EQ(progress.back(), "100.0%");
    EXPECT_EQ(Buttons(), "PlayButton DeletePackButton");
    EXPECT_TRUE(Skyhop::LevelsManagerUtils::HasAvailable("sky_1"));
    EXPECT_EQ(
        packstest::Listing(PackFolder("sky")),
        (std::vector<std::string>{"Data/", "Data/sky_1.json", "Data/sky_2.json", "Data/sky_3.json", "Info/",
                                  "Info/sky_1.json", "Info/sky_2.json", "Info/sky_3.json", "info.json"}));

    // Play: the community levels screen lists the pack, and its first level plays to Finish.
    ASSERT_NO_FATAL_FAILURE(Press(std::string(Panel) + "PlayButton"));
    h.StepSeconds(1.0);
    ASSERT_EQ(ActiveScene(), "CommunityLevelsScene");
    std::vector<std::string> ids;
    for (Skyhop::LevelInfoPanel* item : h.scene()->FindObjectsOfType<Skyhop::LevelInfoPanel>())
        if (item->LevelInfo) ids.push_back(item->LevelInfo->id());
    EXPECT_EQ(ids, (std::vector<std::string>{"sky_1", "sky_2", "sky_3"}));
    for (Skyhop::LevelInfoPanel* item : h.scene()->FindObjectsOfType<Skyhop::LevelInfoPanel>())
        if (item->LevelInfo && item->LevelInfo->id() == "sky_1") {
            ASSERT_TRUE(ui.Click(item->sceneObject()));
        }
    h.Step();
    ASSERT_NO_FATAL_FAILURE(Press("Canvas/SafeArea/DetailCommunityLevel/Panel/PlayButton"));
    h.StepSeconds(1.0);
    ASSERT_EQ(ActiveScene(), "LevelScene");
    LevelController* level = nullptr;
    ASSERT_TRUE(StepUntil([&] {
        level = h.FindObjectOfType<LevelController>();
        return level && level->loadEnded();
    }));
    ASSERT_EQ(level->levelInfo()->id(), "sky_1");
    auto* input = level->Player->GetComponent<engine::KitInput>();
    ASSERT_NE(input, nullptr);
    input->desktopInput = false;
    input->SetJoystick({0, 1});
    for (int i = 0; i < 600 && level->State() != LevelUiState::Finish; ++i) h.Step();
    EXPECT_EQ(std::string(Skyhop::Level::ToString(level->State())), "Finish");
    EXPECT_TRUE(Skyhop::LevelsManagerUtils::HasAvailable("sky_2"));

    // The server raises the version: the catalogue is fetched again and Update replaces the folder.
    packs[0] = packstest::Publish(server, packstest::MakePack("sky", 2), 2, "Sky Steps");
    packstest::PutCatalogue(server, packs);
    Configure(2);
    ASSERT_NO_FATAL_FAILURE(OpenScreen());
    ASSERT_TRUE(StepUntil([&] { return ShowsList(); }));
    EXPECT_EQ(server.Requests("/packs/catalogue.json"), 2);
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

    ASSERT_NO_FATAL_FAILURE(Press("Canvas/SafeArea/BackButton"));
    h.StepSeconds(1.0);
    EXPECT_EQ(ActiveScene(), "MainScene");
}

TEST_F(PacksScreenTest, NoCatalogueShowsTheMessage) {
    ServeRemoteConfig(R"({"LevelPacksPath": ")" + server.Url("/packs/none.json") + R"("})");
    ASSERT_NO_FATAL_FAILURE(OpenScreen());
    ASSERT_TRUE(StepUntil([&] { return TextAt("Canvas/SafeArea/MessageState/MessageText") != "Loading…"; }));
    EXPECT_EQ(TextAt("Canvas/SafeArea/MessageState/MessageText"),
              Skyhop::StringsManager::Instance().GetString("levels_not_available"));
    EXPECT_FALSE(Shown("Canvas/SafeArea/ContentState"));
    EXPECT_FALSE(Shown("Canvas/SafeArea/NextButton"));
    EXPECT_TRUE(Shown("Canvas/SafeArea/BackButton"));
}

TEST_F(PacksScreenTest, SixPacksAreOnePageWithoutPaging) {
    std::vector<PackInfo> packs = SevenPacks();
    packs.pop_back();
    packstest::PutCatalogue(server, packs);
    Configure(1);
    ASSERT_NO_FATAL_FAILURE(OpenScreen());
    ASSERT_TRUE(StepUntil([&] { return ShowsList(); }));
    EXPECT_EQ(Titles().size(), 6u);
    EXPECT_FALSE(Shown("Canvas/SafeArea/NextButton"));
    EXPECT_FALSE(Shown("Canvas/SafeArea/PreviousButton"));
}

// A failed update shows the error; closing it deletes the older stored copy too.
TEST_F(PacksScreenTest, FailedUpdateShowsTheErrorAndClosingItDeletesThePack) {
    std::vector<PackInfo> packs = SevenPacks();
    packstest::PutCatalogue(server, packs);
    Configure(1);
    ASSERT_NO_FATAL_FAILURE(OpenScreen());
    ASSERT_TRUE(StepUntil([&] { return ShowsList(); }));
    ASSERT_NO_FATAL_FAILURE(PressPack("Sky Steps"));
    DownloadShowingProgress("DownloadPackButton");
    ASSERT_TRUE(std::filesystem::exists(PackFolder("sky") / "info.json"));

    server.Put("packs/sky-2.zip", "<html>not an archive</html>");
    packs[0].version = 2;
    packs[0].androidPath = server.Url("/packs/sky-2.zip");
    packstest::PutCatalogue(server, packs);
    Configure(2);
    ASSERT_NO_FATAL_FAILURE(OpenScreen());
    ASSERT_TRUE(StepUntil([&] { return ShowsList(); }));
    ASSERT_NO_FATAL_FAILURE(PressPack("Sky Steps"));
    DownloadShowingProgress("UpdatePackButton");
    EXPECT_TRUE(Shown((std::string(Panel) + "ErrorLoadingPanel").c_str()));
    EXPECT_EQ(TextAt(std::string(Panel) + "ErrorLoadingPanel/ErrorMessageText"), strings);
    EXPECT_TRUE(std::filesystem::exists(PackFolder("sky") / "info.json"));  // the old copy until closed
    ASSERT_NO_FATAL_FAILURE(Press(std::string(Panel) + "ErrorLoadingPanel/CloseErrorMessageButton"));
    EXPECT_FALSE(std::filesystem::exists(PackFolder("sky")));
    EXPECT_FALSE(Shown((std::string(Panel) + "ErrorLoadingPanel").c_str()));
    EXPECT_EQ(Buttons(), "DownloadPackButton");
}

// Leaving the screen does not stop a download: the pack is stored and its first level opened anyway.
TEST_F(PacksScreenTest, ADownloadGoesOnAfterTheScreenIsLeft) {
    packstest::PutCatalogue(server, SevenPacks());
    Configure(1);
    ASSERT_NO_FATAL_FAILURE(OpenScreen());
    ASSERT_TRUE(StepUntil([&] { return ShowsList(); }));
    ASSERT_NO_FATAL_FAILURE(PressPack("Sky Steps"));
    ASSERT_TRUE(ui.Click(engine::ui::FindWidget(std::string(Panel) + "DownloadPackButton")));
    ASSERT_TRUE(h.LoadScene("MainScene"));
    ASSERT_TRUE(StepUntil([&] { return Skyhop::LevelsManagerUtils::HasAvailable("sky_1"); }));
    EXPECT_TRUE(std::filesystem::exists(PackFolder("sky") / "info.json"));
}

}  // namespace
