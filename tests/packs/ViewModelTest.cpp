#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "packs/ExternalCommunityLevelsViewModel.h"
#include "packs/LocalLevelPacksManager.h"
#include "packs/PackDownload.h"
#include "tests/packs/PacksFixture.h"

namespace {

using namespace Skyhop::Screen::ExternalCommunityLevels;
using Skyhop::PackInfo;

class FixedCatalogue : public Skyhop::ILevelPacksListInteractor {
public:
    std::vector<PackInfo> packs;
    engine::Single<Skyhop::PacksWrapper> GetPacks() override {
        return engine::Single<Skyhop::PacksWrapper>::Just(Skyhop::PacksWrapper{packs});
    }
};

// A loader whose downloads finish only when the test says so.
class HeldLoader : public Skyhop::ILevelPackLoader {
public:
    using ILevelPackLoader::Load;
    // Each run of the Create callback below appends one emitter, so the size counts the downloads
    // begun and index 0 is the first of them.
    std::vector<engine::Emitter<std::shared_ptr<Skyhop::ILevelsList>>> pending;
    // The pack and the progress argument are ignored. Nothing is emitted here, so the Single stays
    // open until the test calls OnSuccess or OnError on the kept emitter. The lambda holds a plain
    // this, so the loader must outlive that work.
    engine::Single<std::shared_ptr<Skyhop::ILevelsList>> Load(const PackInfo&, Progress) override {
        return engine::Single<std::shared_ptr<Skyhop::ILevelsList>>::Create(
            [this](engine::Emitter<std::shared_ptr<Skyhop::ILevelsList>> out) { pending.push_back(out); });
    }
};

class Router : public IExternalCommunityLevelsScreenRouter {
public:
    // Navigation in call order. The level count is part of the text, as in "ToLevelsPack 1", so
    // one comparison checks both the route taken and the list handed over.
    std::vector<std::string> calls;
    void Back() override { calls.push_back("Back"); }
    void ToLevelsPack(const std::shared_ptr<Skyhop::ILevelsList>& levels) override {
        calls.push_back(levels ? "ToLevelsPack " + std::to_string(levels->levels().size())
                               : "ToLevelsPack none");
    }
};

class Strings : public Skyhop::IStringsManager {
public:
    std::string LevelsNotAvailable() const override { return "no levels"; }
    std::string Loading() const override { return "loading"; }
    std::string ErrorDuringZipOperation() const override { return "zip error"; }
};

// The version is the one the catalogue offers. With version 1 on disk, Pack("p1", 2) shows as
// CanBeUpdated and Pack("p1", 1) as Loaded.
PackInfo Pack(const std::string& id, int version = 1) {
    PackInfo p;
    p.id = id;
    p.name = "Pack " + id;
    p.version = version;
    p.initialLevelId = id + "_1";
    return p;
}

class ViewModelTest : public ::testing::Test {
protected:
    ViewModelTest() {
        engine::MainThreadQueue::MarkMainThread();
        // Thirteen packs make pages of 6, 6 and 1, so the last page holds p13 alone and cannot be
        // mistaken for another.
        for (int i = 1; i <= 13; ++i) catalogue->packs.push_back(Pack("p" + std::to_string(i)));
    }
    ExternalCommunityLevelsViewModel& Make() {
        // The model gets plain addresses of router and strings, so both must live longer than vm.
        vm = std::make_unique<ExternalCommunityLevelsViewModel>(catalogue, &router, saver, loader, manager,
                                                                &strings);
        vm->Initialize();
        return *vm;
    }
    // Gives an empty list when the current state is not a page, so comparing the ids also checks
    // which kind of screen is shown.
    std::vector<std::string> Page() {
        auto content = std::dynamic_pointer_cast<const ContentScreenState>(vm->CurrentState());
        std::vector<std::string> ids;
        if (content)
            for (const PackInfo& p : content->Items) ids.push_back(p.id);
        return ids;
    }
    // Null unless a detail state is current. The pump conditions below dereference it unchecked,
    // so they are valid only after a pack click.
    std::shared_ptr<const DetailPackScreenState> Detail() {
        return std::dynamic_pointer_cast<const DetailPackScreenState>(vm->CurrentState());
    }

    engine::TestHarness harness;
    std::shared_ptr<FixedCatalogue> catalogue = std::make_shared<FixedCatalogue>();
    std::shared_ptr<HeldLoader> loader = std::make_shared<HeldLoader>();
    std::shared_ptr<Skyhop::LocalLevelPacksManager> manager =
        std::make_shared<Skyhop::LocalLevelPacksManager>(nullptr);
    // Shares the manager with the model and the tests, so what the saver stores is what they all
    // look up.
    std::shared_ptr<Skyhop::LevelPackSaver> saver = std::make_shared<Skyhop::LevelPackSaver>(manager);
    Router router;
    Strings strings;
    // Declared last so that it is destroyed first, while the router and strings it points to still
    // exist.
    std::unique_ptr<ExternalCommunityLevelsViewModel> vm;
};

TEST_F(ViewModelTest, PagesOfSixWrapBothWays) {
    auto& model = Make();
    EXPECT_EQ(Page(), (std::vector<std::string>{"p1", "p2", "p3", "p4", "p5", "p6"}));
    model.OnPreviousClick();
    EXPECT_EQ(Page(), std::vector<std::string>{"p13"});
    model.OnNextClick();
    EXPECT_EQ(Page().front(), "p1");
    model.OnNextClick();
    model.OnNextClick();
    EXPECT_EQ(Page(), std::vector<std::string>{"p13"});
    // Index 12 is p13, which is on the third page; closing its detail must not fall back to the
    // first page.
    model.OnPackClick(catalogue->packs[12]);
    model.OnCloseDetailPack();
    EXPECT_EQ(Page(), std::vector<std::string>{"p13"});  // back on the page it came from
}

TEST_F(ViewModelTest, EachStateIsNewAndTheDetailReadsTheDiskEachTime) {
    auto& model = Make();
    std::vector<ScreenStatePtr> states;
    // Subscribing delivers the current page at once, which is why four states are expected after
    // three clicks.
    auto s = model.ScreenState().Subscribe([&](const ScreenStatePtr& state) { states.push_back(state); });
    model.OnPackClick(Pack("p1", 2));
    ASSERT_TRUE(Detail());
    EXPECT_EQ(Detail()->packState, DetailPackScreenState::PackState::NotLoaded);
    // Stores version 1 behind the model's back. No state is published by this, so the change shows
    // only at the next click.
    manager->WriteLocalPackInfo({1, "p1_1"}, *manager->GetFolderOfPackPath("p1"));
    model.OnPackClick(Pack("p1", 2));
    EXPECT_EQ(Detail()->packState, DetailPackScreenState::PackState::CanBeUpdated);
    model.OnPackClick(Pack("p1", 1));
    EXPECT_EQ(Detail()->packState, DetailPackScreenState::PackState::Loaded);
    ASSERT_EQ(states.size(), 4u);  // the page, then three detail states
    // Compares pointers, not contents: each click must publish a new object.
    EXPECT_NE(states[1], states[2]);
    s.Dispose();
}

// A second press while the pack is being stored starts nothing, and delete waits for it too.
TEST_F(ViewModelTest, OneDownloadOfAPackAtATime) {
    auto& model = Make();
    model.OnPackClick(Pack("p1"));
    model.OnDownloadPackClick();
    auto loading = Detail();
    ASSERT_TRUE(dynamic_cast<const DetailPackScreenState::LoadingState*>(loading->State.get()));
    model.OnUpdatePackClick();
    model.OnDownloadPackClick();
    EXPECT_EQ(loader->pending.size(), 1u);
    EXPECT_TRUE(Skyhop::IsPackBeingStored("p1"));
    model.OnDeletePackClick();
    // The same pointer as before the press, so delete published no state while the download was
    // under way.
    EXPECT_EQ(Detail(), loading);

    // The download ends (with a level list of one level): stored, first level open, presses work again.
    packstest::PackContent content = packstest::MakePack("p1", 1);
    const std::filesystem::path zip = std::filesystem::path(harness.cacheDir()) / "p1.zip";
    std::string error;
    ASSERT_TRUE(Skyhop::PackArchive::Write(zip, content.manifest, content.maps, &error)) << error;
    auto list = Skyhop::PackArchive::Read(zip);
    ASSERT_TRUE(list);
    loader->pending[0].OnSuccess(list.value());
    // Two waits are needed: the pack being stored no longer does not by itself show that the state
    // after loading has been published.
    ASSERT_TRUE(packstest::PumpUntil([&] { return !Skyhop::IsPackBeingStored("p1"); }));
    packstest::PumpUntil(
        [&] { return !dynamic_cast<const DetailPackScreenState::LoadingState*>(Detail()->State.get()); });
    EXPECT_EQ(Detail()->packState, DetailPackScreenState::PackState::Loaded);
    model.OnPlayPackClick();
    EXPECT_EQ(router.calls, std::vector<std::string>{"ToLevelsPack 1"});
    model.OnDeletePackClick();
    EXPECT_EQ(Detail()->packState, DetailPackScreenState::PackState::NotLoaded);
}

TEST_F(ViewModelTest, AFailedDownloadShowsTheZipErrorAndCloseDeletes) {
    auto& model = Make();
    manager->WriteLocalPackInfo({1, "p2_1"}, *manager->GetFolderOfPackPath("p2"));
    model.OnPackClick(Pack("p2", 2));
    model.OnUpdatePackClick();
    // at() throws if the update press began no download, where plain indexing would be undefined.
    loader->pending.at(0).OnError(engine::Error("not a zip"));
    ASSERT_TRUE(packstest::PumpUntil([&] { return !Skyhop::IsPackBeingStored("p2"); }));
    // The result is not checked here; if the wait runs out, ASSERT_NE below reports the missing
    // error state.
    packstest::PumpUntil(
        [&] { return dynamic_cast<const DetailPackScreenState::ErrorState*>(Detail()->State.get()); });
    auto* error = dynamic_cast<const DetailPackScreenState::ErrorState*>(Detail()->State.get());
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->Message, "zip error");
    model.OnCloseErrorClick();
    EXPECT_EQ(Detail()->packState, DetailPackScreenState::PackState::NotLoaded);
    // Passes when the manager gives no folder or when the folder it gives is not on disk. The
    // has_value() test comes first because the right side dereferences the optional.
    EXPECT_FALSE(manager->GetFolderOfPackPath("p2").has_value() &&
                 std::filesystem::exists(*manager->GetFolderOfPackPath("p2")));
    model.OnBackClick();
    EXPECT_EQ(router.calls, std::vector<std::string>{"Back"});
}

TEST_F(ViewModelTest, DisposeCompletesTheStates) {
    auto& model = Make();
    bool completed = false;
    // The first callback ignores the states; only the completion callback matters here.
    auto s = model.ScreenState().Subscribe([](const ScreenStatePtr&) {}, [&] { completed = true; });
    model.Dispose();
    EXPECT_TRUE(completed);
    model.OnNextClick();  // nothing after disposal
    EXPECT_TRUE(model.ScreenState().IsCompleted());
}

}  // namespace
