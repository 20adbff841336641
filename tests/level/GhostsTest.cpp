// Ghosts in the level scene: the best run kept and shown beside the player, the setting that hides it,
// and "Show me the way" after a failed attempt.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "engine/data/Files.h"
#include "engine/data/Prefs.h"
#include "engine/render/MeshComponents.h"
#include "game/BestTimes.h"
#include "game/GhostRuns.h"
#include "game/LevelGhosts.h"
#include "leveltools/GhostPath.h"
#include "tests/level/LevelFixture.h"
#include "ui/MessageAlertController.h"
#include "ui/SettingsUtils.h"
#include "voxel/VoxelUtils.h"

namespace leveltest {
namespace {

using Skyhop::GhostRuns;
using Skyhop::Level::GhostFigure;
using Skyhop::Level::LevelGhosts;

const std::string Id = "2018_7";

class Ghosts : public LevelScene {
protected:
    Ghosts() { LevelGhosts::ClearWayCache(); }
    ~Ghosts() override { LevelGhosts::ClearWayCache(); }

    void PlayWalkway() { PlayMap(map, Id, 7); }
    void Refind() {
        LevelScene::Refind();
        ghosts = h.FindObjectOfType<LevelGhosts>();
        ASSERT_NE(ghosts, nullptr);
        bestGhost = ghosts->BestRunGhost.get();
        wayGhost = ghosts->WayGhost.get();
        stepToken = movement->Stepped.Subscribe([this](const engine::MovementInput&, float, engine::Vector3 p) {
            steps.push_back(p);
            if (bestGhost->visible()) ghostAt.emplace_back(bestGhost->shownStep(), bestGhost->transform().position());
            else ghostAt.emplace_back(-2, engine::Vector3{});
        });
    }
    // Frames, with a pause for the workers, until `done` holds (at most `seconds` of game time).
    template <class F>
    bool StepUntil(F done, double seconds) {
        for (int i = 0; i < int(seconds * 60) && !done(); ++i) {
            h.Step();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return done();
    }
    // Runs to the finish: with a stop of `pause` seconds after the first few steps (the clock runs on).
    void Run(double pause) {
        kept.reset();
        auto keptToken = ghosts->BestRunKept.Subscribe([this](bool k) { kept = k; });
        steps.clear();
        ghostAt.clear();
        if (pause > 0) {
            input->SetJoystick({0, 1});
            h.StepSeconds(0.3);
            input->SetJoystick({0, 0});
            h.StepSeconds(pause);
        }
        ASSERT_TRUE(WalkUntil([&] { return State() == LevelUiState::Finish; }, 10));
        StepUntil([&] { return kept.has_value(); }, 5);
        ghosts->BestRunKept.Unsubscribe(keptToken);
    }
    void Restart() {
        ASSERT_TRUE(ui.Tap("Canvas/SafeArea/PausePanel/Frame/Buttons/RestartButton"));
        // Covered, restarted, uncovered.
        ui.StepTransition();
        ui.StepTransition();
        ASSERT_EQ(State(), LevelUiState::GamePlay);
    }
    // The stored best run replayed from the start: where the body is after each step.
    std::vector<engine::Vector3> StoredPath(const std::string& id = Id) {
        std::optional<Skyhop::LevelTools::RouteScript> run = GhostRuns::Load(id);
        if (!run) return {};
        Skyhop::LevelTools::LevelWorld world(Cubist::VoxelUtils::ReadMapFileObject(map));
        return Skyhop::LevelTools::SimulatePath(world,
                                                Skyhop::LevelTools::ExpandRoute(*run, world.startYaw()));
    }

    // True when `run` ends with `tail` (the test sees the steps from when it started to listen).
    static bool EndsWith(const std::vector<engine::Vector3>& run, const std::vector<engine::Vector3>& tail) {
        return !tail.empty() && run.size() >= tail.size() && std::equal(tail.begin(), tail.end(), run.end() - long(tail.size()));
    }

    std::string map = Walkway(14, {{1, 1, 10}});
    LevelGhosts* ghosts = nullptr;
    GhostFigure* bestGhost = nullptr;
    GhostFigure* wayGhost = nullptr;
    std::vector<engine::Vector3> steps;                      // the player after each step
    std::vector<std::pair<long, engine::Vector3>> ghostAt;  // the best-run figure then (-2: hidden)
    std::optional<bool> kept;
    engine::SubscriptionToken stepToken;
};

// A level that counts how often its map is read.
class CountedLevel : public Skyhop::TextLevelInfo {
public:
    using TextLevelInfo::TextLevelInfo;
    std::optional<std::string> levelData() const override {
        ++reads;
        return TextLevelInfo::levelData();
    }
    mutable int reads = 0;
};

TEST_F(Ghosts, TheGhostsUseTheMapTheLoadParsedInsteadOfReadingItAgain) {
    auto level = std::make_shared<CountedLevel>(Id, 7, map);
    Play(level);
    Refind();
    Run(0);
    ASSERT_EQ(kept, true) << "the ghosts had the map: the run was checked over it";
    EXPECT_EQ(level->reads, 1);
}

TEST_F(Ghosts, TwoFinishesKeepTheFasterRunAndASlowerOneLeavesIt) {
    PlayWalkway();
    Refind();
    Run(0.6);
    ASSERT_EQ(kept, true);
    const std::vector<engine::Vector3> slow = steps;
    EXPECT_TRUE(EndsWith(StoredPath(), slow));

    Restart();
    Run(0);
    ASSERT_EQ(kept, true) << "a faster finish replaces the ghost";
    const std::vector<engine::Vector3> fast = steps;
    EXPECT_LT(fast.size() + 60, slow.size());
    EXPECT_TRUE(EndsWith(StoredPath(), fast));

    Restart();
    Run(0.3);
    EXPECT_FALSE(kept.has_value()) << "a slower finish is no best run";
    EXPECT_TRUE(EndsWith(StoredPath(), fast));
}

TEST_F(Ghosts, ReplayingShowsTheBestRunAtItsRecordedPlacesStepByStep) {
    PlayWalkway();
    Refind();
    Run(0.4);
    ASSERT_EQ(kept, true);
    const std::vector<engine::Vector3> recorded = StoredPath();
    ASSERT_TRUE(EndsWith(recorded, steps));

    // Playing the level again: the figure waits at the start until the player moves, then runs the best
    // run step for step.
    PlayWalkway();
    Refind();
    ASSERT_TRUE(StepUntil([&] { return ghosts->bestRun() != nullptr; }, 2));
    h.StepSeconds(0.5);
    ASSERT_FALSE(ghostAt.empty());
    const std::size_t first = ghosts->bestRun()->firstActive;
    EXPECT_EQ(ghostAt.back().first, long(first) - 1) << "standing still, the figure waits where the run set off";
    EXPECT_TRUE(bestGhost->visible());
    ghostAt.clear();
    steps.clear();
    input->SetJoystick({0, 1});
    h.StepSeconds(1.0);
    input->SetJoystick({0, 0});
    ASSERT_GE(ghostAt.size(), 100u);
    for (std::size_t n = 0; n < ghostAt.size(); ++n) {
        ASSERT_EQ(ghostAt[n].first, long(first + n)) << "step " << n;
        EXPECT_EQ(ghostAt[n].second, recorded[first + n]) << "step " << n;
    }
    // The best run stopped for a while, the player walks on: the two part.
    EXPECT_GT(steps.back().z - ghostAt.back().second.z, 0.5f);
}

// Phones play on the touch stick, often pushed part way: such a run is kept as it was pushed, and one
// pushed all the way is kept on keys, as a keyboard run is, in a file with no stick in it.
TEST_F(Ghosts, ARunOnTheTouchStickIsKeptAndReplaysAfterAReload) {
    struct Push {
        engine::Vector2 stick;
        double seconds;  // negative: until the finish
    };
    struct Case {
        const char* what;
        std::string id;
        int number;
        std::vector<Push> pushes;
        bool stickInFile;
    };
    const Case cases[] = {
        {"half pushed, then slanted right", "2018_7", 7, {{{0, 0.6f}, 1.0}, {{0.3f, 0.5f}, 0.3}, {{-0.05f, 0.7f}, -1}},
         true},
        {"pushed all the way", "2018_8", 8, {{{0, 1}, -1}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PlayMap(map, c.id, c.number);
        Refind();
        kept.reset();
        auto keptToken = ghosts->BestRunKept.Subscribe([this](bool k) { kept = k; });
        steps.clear();
        for (const Push& p : c.pushes) {
            if (p.seconds >= 0) {
                input->SetJoystick(p.stick);
                h.StepSeconds(p.seconds);
                continue;
            }
            input->SetJoystick(p.stick);
            for (int i = 0; i < 600 && State() != LevelUiState::Finish; ++i) h.Step();
        }
        input->SetJoystick({0, 0});
        ASSERT_EQ(State(), LevelUiState::Finish);
        StepUntil([&] { return kept.has_value(); }, 5);
        ghosts->BestRunKept.Unsubscribe(keptToken);
        ASSERT_EQ(kept, true) << "a first finish is a best time, and its run can be written down";

        engine::Result<std::string> file = engine::Files::ReadText(GhostRuns::PathOf(c.id));
        ASSERT_TRUE(file.ok()) << file.error();
        EXPECT_EQ(file.value().find("stick") != std::string::npos, c.stickInFile) << file.value();
        if (c.stickInFile) EXPECT_NE(file.value().find(" stick 0 0.6\n"), std::string::npos) << file.value();
        else EXPECT_NE(file.value().find(" hold forward\n"), std::string::npos) << file.value();
        const std::vector<engine::Vector3> recorded = StoredPath(c.id);
        ASSERT_TRUE(EndsWith(recorded, steps)) << "the stored run passes where the player went";

        // Played again: the figure follows the stored run from the player's first move.
        PlayMap(map, c.id, c.number);
        Refind();
        ASSERT_TRUE(StepUntil([&] { return ghosts->bestRun() != nullptr; }, 2));
        h.StepSeconds(0.3);
        ghostAt.clear();
        input->SetJoystick({0, 1});
        h.StepSeconds(1.0);
        input->SetJoystick({0, 0});
        const std::size_t first = ghosts->bestRun()->firstActive;
        ASSERT_GE(ghostAt.size(), 100u);
        for (std::size_t n = 0; n < ghostAt.size(); ++n) {
            ASSERT_EQ(ghostAt[n].first, long(first + n)) << "step " << n;
            ASSERT_EQ(ghostAt[n].second, recorded[first + n]) << "step " << n;
        }
    }
}

TEST_F(Ghosts, TheWayAndTheBestRunAreTheSameSeeThroughFigure) {
    PlayWalkway();
    Refind();
    auto meshOf = [](GhostFigure* g) {
        auto* filter = g->sceneObject()->GetComponent<engine::MeshFilter>();
        return filter ? filter->sharedMesh() : nullptr;
    };
    ASSERT_NE(meshOf(wayGhost), nullptr);
    EXPECT_EQ(meshOf(wayGhost), meshOf(bestGhost));
    // A figure, not a box: the parts (24 corners a box) leave the point between the knees and the air beside
    // the head empty, and fill the legs, the body and the head; it stands in the body's column.
    const engine::Mesh& mesh = *meshOf(wayGhost);
    std::vector<std::pair<engine::Vector3, engine::Vector3>> parts;
    for (std::size_t i = 0; i + 24 <= mesh.vertices.size(); i += 24) {
        engine::Vector3 lo = mesh.vertices[i], hi = lo;
        for (std::size_t k = i; k < i + 24; ++k) {
            const engine::Vector3 v = mesh.vertices[k];
            lo = {std::min(lo.x, v.x), std::min(lo.y, v.y), std::min(lo.z, v.z)};
            hi = {std::max(hi.x, v.x), std::max(hi.y, v.y), std::max(hi.z, v.z)};
        }
        parts.emplace_back(lo, hi);
    }
    auto filled = [&](engine::Vector3 p) {
        return std::any_of(parts.begin(), parts.end(), [&](const auto& b) {
            return p.x >= b.first.x && p.x <= b.second.x && p.y >= b.first.y && p.y <= b.second.y && p.z >= b.first.z &&
                   p.z <= b.second.z;
        });
    };
    EXPECT_FALSE(filled({0, -0.5f, 0}));
    EXPECT_FALSE(filled({0.25f, 0.75f, 0}));
    for (engine::Vector3 p : {engine::Vector3{0.1f, -0.5f, 0}, {0, 0.2f, 0}, {0, 0.75f, 0}}) EXPECT_TRUE(filled(p));
    for (const auto& b : parts) {
        EXPECT_GE(b.first.y, -0.9f - 1e-4f);
        EXPECT_LE(b.second.y, 0.9f + 1e-4f);
        EXPECT_LE(std::max(std::abs(b.first.x), std::abs(b.second.x)), 0.3f + 1e-4f);
    }
}

TEST_F(Ghosts, TheSettingHidesTheFigureAndIsStored) {
    PlayWalkway();
    Refind();
    Run(0);
    ASSERT_EQ(kept, true);
    Restart();
    EXPECT_TRUE(bestGhost->visible());
    EXPECT_EQ(ui.TextAt("Canvas/SafeArea/SettingsPanel/Panel/GhostsButton"), "Ghost of your best run: On");

    ASSERT_TRUE(ui.Tap("PauseButton"));
    ASSERT_EQ(State(), LevelUiState::Pause);
    ASSERT_TRUE(ui.Shown("SettingsButton"));
    ASSERT_TRUE(ui.Tap("SettingsButton"));
    ASSERT_TRUE(ui.Shown("SettingsPanel/Panel/GhostsButton"));
    ASSERT_TRUE(ui.Tap("SettingsPanel/Panel/GhostsButton"));
    EXPECT_EQ(ui.TextAt("Canvas/SafeArea/SettingsPanel/Panel/GhostsButton"), "Ghost of your best run: Off");
    EXPECT_FALSE(bestGhost->visible());
    EXPECT_EQ(engine::PlayerPrefs::GetInt(Skyhop::SettingsUtils::GhostsKey, -1), 0);

    // Kept for the next level played.
    PlayWalkway();
    Refind();
    h.StepSeconds(0.5);
    input->SetJoystick({0, 1});
    h.StepSeconds(0.5);
    EXPECT_FALSE(bestGhost->visible());
}

TEST_F(Ghosts, ADamagedBestRunIsIgnoredWithALogLineAndTheNextBestReplacesIt) {
    ASSERT_TRUE(engine::Files::WriteFileAtomic(GhostRuns::PathOf(Id), "at 0 hold sideways\nat x end\n"));
    PlayWalkway();
    Refind();
    h.StepSeconds(0.5);
    EXPECT_EQ(ghosts->bestRun(), nullptr);
    EXPECT_FALSE(bestGhost->visible());
    bool logged = false;
    for (const std::string& w : h.warnings()) logged |= w.find("damaged best run of '2018_7'") != std::string::npos;
    EXPECT_TRUE(logged);
    Run(0);
    EXPECT_EQ(kept, true);
    EXPECT_TRUE(EndsWith(StoredPath(), steps));
}

TEST(GhostRunsFile, IdsThatCannotNameAFileHaveNone) {
    for (const char* bad : {"", "..", ".hidden", "a/b", "a\\b", "x\n"}) EXPECT_TRUE(GhostRuns::PathOf(bad).empty()) << bad;
    EXPECT_FALSE(GhostRuns::PathOf("community_12").empty());
    EXPECT_EQ(GhostRuns::PathOf("2018_7").filename(), "2018_7.route");
}

// A level "Show me the way" is asked on: a shipped one, or a course as a maker first builds one.
struct WayCase {
    const char* name;
    const char* shipped;  // a shipped level's resource path, or null for `map`
    std::string map;
};

class ShowMeTheWay : public Ghosts, public ::testing::WithParamInterface<WayCase> {};

TEST_P(ShowMeTheWay, TheFigureWalksTheRouteAndThePlayerFollowingItFinishes) {
    if (GetParam().shipped) {
        std::optional<std::string> shipped = engine::Resources::LoadText(GetParam().shipped);
        if (!shipped) GTEST_SKIP() << "the build ships no levels";
        map = *shipped;
    } else {
        map = GetParam().map;
    }
    PlayMap(map, "2018_3", 3);
    Refind();
    const char* way = "Canvas/SafeArea/PausePanel/Frame/Buttons/ShowMeTheWayButton";
    EXPECT_FALSE(ui.Shown(way));
    // Out of the world: the attempt fails and the solver starts on the way through.
    player->transform().SetPosition({0, -150, 0});
    h.Step();
    ASSERT_EQ(State(), LevelUiState::Fail);
    ASSERT_TRUE(StepUntil([&] { return ui.Shown(way); }, 60)) << "the button appears once the way is ready";
    ASSERT_TRUE(ghosts->way() && ghosts->way()->found);
    EXPECT_TRUE(ui.Shown("Canvas/SafeArea/PausePanel/Frame/Buttons/CanNotPassLevelButton"));

    ASSERT_TRUE(ui.Tap(way));
    ui.StepTransition();
    ui.StepTransition();
    EXPECT_EQ(State(), LevelUiState::GamePlay);
    EXPECT_TRUE(ghosts->showingWay());
    EXPECT_TRUE(wayGhost->visible());
    EXPECT_FALSE(ui.Shown(way));
    // The figure walks the route while the player stands at the start; it ends in a finish block.
    Skyhop::LevelTools::LevelWorld world(Cubist::VoxelUtils::ReadMapFileObject(map));
    const engine::Vector3 start = PlayerPosition();
    bool reached = false;
    const long total = wayGhost->steps();
    ASSERT_GT(total, 0);
    for (int i = 0; i < total / 2 + 120 && !reached; ++i) {
        h.Step();
        reached = world.Judge(wayGhost->transform().position()) == Skyhop::LevelTools::StepVerdict::InFinish;
    }
    EXPECT_TRUE(reached) << "the figure ends at " << wayGhost->transform().position().x << ","
                         << wayGhost->transform().position().y << "," << wayGhost->transform().position().z;
    // The player kept control and passed nothing.
    EXPECT_EQ(State(), LevelUiState::GamePlay);
    EXPECT_FALSE(Skyhop::BestTimes::Passed("2018_3"));
    auto flat = [&](engine::Vector3 p) { return engine::Vector3{p.x - start.x, 0, p.z - start.z}.magnitude(); };
    EXPECT_LT(flat(PlayerPosition()), 0.1f);
    input->SetJoystick({0, 1});
    h.StepSeconds(0.3);
    input->SetJoystick({0, 0});
    EXPECT_GT(flat(PlayerPosition()), 0.3f);

    // A player who does exactly what the figure does, step for step from a restart, is where the figure
    // was at every step and passes the level.
    player->transform().SetPosition({0, -150, 0});
    h.Step();
    ASSERT_EQ(State(), LevelUiState::Fail);
    const Skyhop::Level::WayThrough& through = *ghosts->way();
    std::size_t next = 0;
    std::vector<engine::Vector3> followed;
    const engine::SubscriptionToken before = movement->BeforeStep.Subscribe([&] {
        if (next >= through.run.steps.size()) return;
        const Skyhop::LevelTools::StepInput& in = through.run.steps[next++];
        const engine::Vector3 e = player->transform().eulerAngles();
        player->transform().SetEulerAngles({e.x, in.yaw, e.z});
        movement->input = in.ToMovementInput();
    });
    const engine::SubscriptionToken after = movement->Stepped.Subscribe(
        [&](const engine::MovementInput&, float, engine::Vector3 p) { followed.push_back(p); });
    // The body is held still in Fail: its first step after the restart is the route's step 0.
    Restart();
    StepUntil([&] { return State() != LevelUiState::GamePlay; }, double(through.run.steps.size()) / 120.0 + 3);
    movement->BeforeStep.Unsubscribe(before);
    movement->Stepped.Unsubscribe(after);
    EXPECT_EQ(State(), LevelUiState::Finish);
    const std::vector<engine::Vector3>& path = *through.run.path;
    std::size_t same = 0;
    while (same < followed.size() && same < path.size() && followed[same] == path[same]) ++same;
    EXPECT_GE(same, std::min(followed.size(), path.size())) << "the player left the figure's path at step " << same;
    EXPECT_GT(followed.size(), 10u);
}

INSTANTIATE_TEST_SUITE_P(
    Levels, ShowMeTheWay,
    ::testing::Values(WayCase{"AShippedLevel", "Levels/2018/2018_3", ""},
                      // A finish standing on the floor a few cells ahead, the start above standing height.
                      WayCase{"AWalkInFinish", nullptr, Walkway(10, {{1, 1, 6}})},
                      WayCase{"AWalkInFinishFromHigherUp", nullptr, Walkway(10, {{0, 1, 5}, {1, 1, 5}}, {}, 3.7f)}),
    [](const ::testing::TestParamInfo<WayCase>& info) { return std::string(info.param.name); });

TEST_F(Ghosts, ALevelTheSolverCannotPassSaysSo) {
    // The finish floats far past the end of the walkway.
    map = Walkway(4, {{1, 1, 30}});
    PlayMap(map, "2018_9", 9);
    Refind();
    player->transform().SetPosition({0, -150, 0});
    h.Step();
    ASSERT_EQ(State(), LevelUiState::Fail);
    const char* way = "Canvas/SafeArea/PausePanel/Frame/Buttons/ShowMeTheWayButton";
    ASSERT_TRUE(StepUntil([&] { return ui.Shown(way); }, 30));
    ASSERT_TRUE(ghosts->way());
    EXPECT_FALSE(ghosts->way()->found);
    ASSERT_TRUE(ui.Tap(way));
    auto* alert = h.FindObjectOfType<Skyhop::MessageAlertController>();
    ASSERT_NE(alert, nullptr);
    ASSERT_NE(alert->MessageText.get(), nullptr);
    EXPECT_EQ(alert->MessageText->text(), "No way through this level was found. Keep trying!");
    EXPECT_EQ(State(), LevelUiState::Fail);
    EXPECT_FALSE(wayGhost->visible());
}

}  // namespace
}  // namespace leveltest
