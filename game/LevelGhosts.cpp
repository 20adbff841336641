/*
 * Records the player's run step by step and shows two figures: the best run so far, and a solved
 * way through the level. When the level is ready a pool thread builds a simulated world from the
 * map, and later results come back to the main thread through PostBack. Each attempt clears the
 * recording, and OnStep extends it and moves the figures by one shared step counter. A new best
 * time sends the recording to KeepBestRun, which stores it only if it replays exactly. The first
 * failure asks for a way through, and playing it goes through the level's own restart.
 */
#include "game/LevelGhosts.h"

#include <functional>
#include <map>
#include <mutex>

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/core/StaticReset.h"
#include "engine/core/Threads.h"
#include "engine/kit/MovementConstants.h"
#include "game/GhostRuns.h"
#include "game/LevelInfoPanel.h"
#include "leveltools/GhostPath.h"
#include "leveltools/Solver.h"
#include "ui/SettingsUtils.h"

namespace Skyhop::Level {

namespace {

// The way through per level and map, worked out once a session.
std::mutex gWayMutex;
// Keys are the level id, "#" and a hash of the map's JSON. Callers hold gWayMutex while they use
// the returned reference, because pool threads insert while the main thread looks up. The reset
// hook takes that mutex itself, so it must not run under it.
std::map<std::string, std::shared_ptr<const WayThrough>>& WayCache() {
    static std::map<std::string, std::shared_ptr<const WayThrough>> cache;
    static const engine::ResetHook resetHook("LevelGhosts.WayCache", [] {
        std::lock_guard lock(gWayMutex);
        cache.clear();
    });
    return cache;
}

// Turning alone does not count as activity: a player who only looks around has not started yet,
// and the best run's figure keeps waiting.
bool IsActive(const engine::MovementInput& in) {
    return in.move.x != 0 || in.move.z != 0 || in.jump;
}

// Bundles the inputs with the positions they lead to in the simulated world. The path and the
// first active step are worked out before the inputs are moved into the run, since the move leaves
// the local list unusable.
std::shared_ptr<const GhostRun> MakeRun(const LevelTools::LevelWorld& world,
                                        std::vector<LevelTools::StepInput> steps) {
    auto run = std::make_shared<GhostRun>();
    run->path = std::make_shared<const std::vector<engine::Vector3>>(LevelTools::SimulatePath(world, steps));
    run->firstActive = LevelTools::FirstActiveStep(steps);
    run->steps = std::move(steps);
    return run;
}

// The solver spends at most this long on a hint; a level it cannot pass in time says so.
constexpr double WaySeconds = 20;

}  // namespace

// Empties the shared cache only. A component that already took its way keeps it, and a solve still
// running adds its result afterwards.
void LevelGhosts::ClearWayCache() {
    std::lock_guard lock(gWayMutex);
    WayCache().clear();
}

// Carries a worker's result to the main thread. Workers pass the component's pointer along without
// dereferencing it; it is followed here, once the token shows that OnDestroy has not run. New
// background work should keep to this, as a solve can outlast the scene.
void LevelGhosts::PostBack(std::weak_ptr<int> alive, LevelGhosts* self, std::function<void(LevelGhosts&)> job) {
    engine::MainThreadQueue::Instance().Post([alive = std::move(alive), self, job = std::move(job)] {
        if (alive.lock()) job(*self);
    });
}

// The setting is read before anything else because a level that has already loaded makes this call
// run OnLevelReady, and through it ApplyGhostsSetting, before it returns.
void LevelGhosts::Start() {
    mGhostsOn = SettingsUtils::GetGhosts();
    RefreshGhostsLabel();
    if (BestRunGhost) BestRunGhost->Hide();
    if (WayGhost) WayGhost->Hide();
    if (ShowMeTheWayButton) {
        ShowMeTheWayButton->sceneObject()->SetActive(false);
        Listen(ShowMeTheWayButton->onClick, [this] { OnShowMeTheWay(); });
    }
    if (GhostsButton) Listen(GhostsButton->onClick, [this] { ToggleGhosts(); });
    if (LevelController* c = controller.get()) {
        Listen(c->LevelReady, [this] { OnLevelReady(); });
        Listen(c->Restarted, [this] { OnAttemptStart(); });
        // A level whose load ended before we started listening.
        if (c->loadEnded() && c->levelInfo()) OnLevelReady();
    }
    if (movement)
        Listen(movement->Stepped,
               [this](const engine::MovementInput& in, float yaw, engine::Vector3 p) { OnStep(in, yaw, p); });
    if (timer) Listen(timer->Finished, [this](float s, bool best) { OnFinished(s, best); });
}

// Letting go of the token makes results still queued for this component drop out in PostBack, and
// pool jobs not yet begun return at once.
void LevelGhosts::OnDestroy() {
    mAlive.reset();
}

// The attempt is set up first, so recording starts even though the world arrives later. Once a
// world is there, further calls only reset the attempt.
void LevelGhosts::OnLevelReady() {
    OnAttemptStart();
    LevelController* c = controller.get();
    if (!c || !c->levelInfo() || mWorld) return;
    // The map the loader parsed: read and parsed once per load, not again here.
    Cubist::LoadedMap map = c->loadedMap();
    if (!map) return;
    mLevelId = c->levelInfo()->id();
    // The map as the movement sees it, and the stored best run replayed over it, away from the frame.
    engine::ThreadPool::Shared().Submit(
        [this, map = std::move(map), id = mLevelId, alive = std::weak_ptr(mAlive)] {
            if (!alive.lock()) return;
            std::shared_ptr<const LevelTools::LevelWorld> world;
            try {
                world = std::make_shared<const LevelTools::LevelWorld>(*map);
            } catch (const std::exception& e) {
                // Without a world there is no figure to show and nothing to solve or verify
                // against, but the level itself plays on.
                engine::Log::Warning("LevelGhosts: no ghosts for '" + id + "': " + e.what());
                return;
            }
            // Ways are kept per level and per map, so a level maker's edit is solved again.
            std::string wayKey = id + "#" + std::to_string(std::hash<std::string>{}(map->ToJson()));
            std::shared_ptr<const GhostRun> best;
            // With no stored run best stays null, and the best run's figure stays hidden until a
            // run is kept.
            if (std::optional<LevelTools::RouteScript> stored = GhostRuns::Load(id))
                best = MakeRun(*world, LevelTools::ExpandRoute(*stored, world->startYaw()));
            PostBack(alive, this, [world, best, wayKey = std::move(wayKey)](LevelGhosts& self) {
                self.mWorld = world;
                self.mWayKey = wayKey;
                // A best run kept meanwhile (a quick first finish) is newer than the file read.
                if (!self.mBest) self.mBest = best;
                // The world and the key are set above because the calls from here on need them:
                // RequestWay returns without a world and looks the way up by key, and KeepBestRun
                // simulates in that world. The last two catch up on a failure or a finish that
                // came before the world did.
                self.ApplyGhostsSetting();
                if (self.mWayRequested) self.RequestWay();
                if (self.mPendingKeep) {
                    auto [steps, positions] = std::move(*self.mPendingKeep);
                    self.mPendingKeep.reset();
                    self.KeepBestRun(std::move(steps), std::move(positions));
                }
            });
        });
}

// Runs when the level is ready and after each restart. The counters start at -1, so the first step
// is number 0 and a negative mFirstActive means the player has not acted yet.
void LevelGhosts::OnAttemptStart() {
    mSteps.clear();
    mPositions.clear();
    mRecordable = true;
    // Where the body is and how it moves right now; StepsToRest later looks for this same state in
    // the simulation.
    if (engine::FirstPersonMovement* m = movement.get())
        mAttemptStart = {m->transform().position(), {m->velocity(), m->isGrounded()}};
    mStep = -1;
    mFirstActive = -1;
    // The request is used up here, so the figure plays for one attempt and the next plain restart
    // brings the best run back.
    mShowingWay = std::exchange(mWayNext, false) && mNextFigure;
    mFigure = mShowingWay ? mNextFigure : nullptr;
    if (mShowingWay && WayGhost) WayGhost->SetPath(mFigure->path, mWorld ? mWorld->startPosition() : engine::Vector3{});
    ApplyGhostsSetting();
}

// Brings both figures in line with the current step, so it can be called in the middle of an
// attempt. The player's setting governs the best run only; a way that was asked for shows either
// way.
void LevelGhosts::ApplyGhostsSetting() {
    const engine::Vector3 start = mWorld ? mWorld->startPosition() : engine::Vector3{};
    if (WayGhost) {
        if (mShowingWay) {
            if (!WayGhost->hasPath()) WayGhost->SetPath(mFigure->path, start);
            WayGhost->ShowStep(mStep);
        } else {
            WayGhost->Hide();
        }
    }
    if (BestRunGhost) {
        // The way through has the stage to itself while it plays.
        if (mGhostsOn && mBest && !mShowingWay) {
            BestRunGhost->SetPath(mBest->path, start);
            // The two runs are lined up on their first active steps, not on step 0, so time spent
            // waiting does not count. If the best run first acts on step 40 and the player on step
            // 100, the figure holds step 39 until then, shows 40 at step 100 and 70 at step 130.
            // The signed type lets first - 1 be -1 when the run acts on step 0.
            const long first = long(mBest->firstActive);
            BestRunGhost->ShowStep(mFirstActive < 0 ? first - 1 : first + (mStep - mFirstActive));
        } else {
            BestRunGhost->Hide();
        }
    }
}

// Steps are counted even when the run can no longer be recorded, since the figures follow the same
// counter.
void LevelGhosts::OnStep(const engine::MovementInput& input, float yaw, engine::Vector3 position) {
    ++mStep;
    if (mFirstActive < 0 && IsActive(input)) mFirstActive = mStep;
    if (mRecordable) {
        std::optional<LevelTools::StepInput> step = LevelTools::RecordableStep(input, yaw);
        const double seconds = double(mSteps.size()) * double(engine::MovementConstants::FixedStep);
        // One step that can't be recorded, or a run that grows too long, spoils the whole
        // recording: a run with a gap would not replay. The flag stays down until the next
        // attempt.
        if (!step || seconds > GhostRuns::MaxSeconds) {
            mRecordable = false;
            mSteps.clear();
            mPositions.clear();
        } else {
            mSteps.push_back(*step);
            mPositions.push_back(position);
        }
    }
    if (BestRunGhost && BestRunGhost->visible() && mBest) {
        const long first = long(mBest->firstActive);
        BestRunGhost->ShowStep(mFirstActive < 0 ? first - 1 : first + (mStep - mFirstActive));
    }
    if (WayGhost && mShowingWay) WayGhost->ShowStep(mStep);
}

// A finish that is no new best is passed over silently. For a new best, BestRunKept tells whether
// the run was stored, at once or when the background check ends.
void LevelGhosts::OnFinished(float, bool newBest) {
    if (!newBest) return;
    if (!mRecordable || mSteps.empty()) {
        engine::Log::Info("LevelGhosts: this run's inputs can't be written down exactly; the ghost stays as it was");
        BestRunKept.Invoke(false);
        return;
    }
    if (!mWorld) {
        // The lists are copied because the next attempt clears the originals. The job that
        // delivers the world picks the copy up.
        mPendingKeep.emplace(mSteps, mPositions);
        return;
    }
    KeepBestRun(mSteps, mPositions);
}

namespace {

// The idle steps from the map's start at rest that bring the body to `at` (where an attempt began: the
// first one after loading begins wherever the body came to rest meanwhile), or nothing.
std::optional<std::size_t> StepsToRest(const LevelTools::LevelWorld& world, const LevelTools::Body& at) {
    // Compares before stepping, so a body still at the start gives 0 and one that matches after
    // three idle steps gives 3. The comparison is exact on position and velocity; a near match
    // would shift every later position of the replay. After 1200 steps without a match the search
    // gives up.
    LevelTools::Body b{world.startPosition(), {}};
    LevelTools::StepInput idle;
    idle.yaw = world.startYaw();
    const float heading = LevelTools::SceneYaw(idle.yaw);
    for (std::size_t k = 0; k <= 1200; ++k) {
        if (b.pos == at.pos && b.state.velocity == at.state.velocity) return k;
        world.Step(b, idle.ToMovementInput(), heading);
    }
    return std::nullopt;
}

}  // namespace

// Takes its own copies of the inputs and positions, and needs mWorld to be set. A failed check or
// save leaves the previous best run in place.
void LevelGhosts::KeepBestRun(std::vector<LevelTools::StepInput> steps,
                              std::vector<engine::Vector3> positions) {
    // Checked and written away from the frame: the stored form, read back and replayed from the map's
    // start, must put the body where it was at every step, or the ghost would not be the run.
    engine::ThreadPool::Shared().Submit([this, world = mWorld, id = mLevelId, steps = std::move(steps),
                                         positions = std::move(positions), begin = mAttemptStart,
                                         alive = std::weak_ptr(mAlive)]() mutable {
        if (!alive.lock()) return;
        const std::optional<std::size_t> settle = StepsToRest(*world, begin);
        if (!settle) {
            engine::Log::Info("LevelGhosts: the run of '" + id + "' began away from the start; the ghost stays as it was");
            PostBack(alive, this, [](LevelGhosts& self) { self.BestRunKept.Invoke(false); });
            return;
        }
        LevelTools::StepInput idle;
        idle.yaw = world->startYaw();
        // A stored route is replayed from the map's start, so the idle time before the attempt has
        // to become part of it.
        steps.insert(steps.begin(), *settle, idle);
        const LevelTools::RouteScript script = LevelTools::CompressRoute(steps);
        std::vector<LevelTools::StepInput> back = LevelTools::ExpandRoute(script, world->startYaw());
        // The expanded route may differ in length from the recorded one. With equal lengths the
        // replay can be compared step for step.
        back.resize(steps.size());
        std::vector<engine::Vector3> replayed = LevelTools::SimulatePath(*world, back);
        // The settling steps have no recorded positions. With 3 of them and 100 recorded steps,
        // 103 positions are simulated and the last 100 are compared.
        replayed.erase(replayed.begin(), replayed.begin() + long(*settle));
        bool kept = false;
        if (replayed != positions) {
            std::size_t at = 0;
            while (at < replayed.size() && replayed[at] == positions[at]) ++at;
            engine::Log::Info("LevelGhosts: the run of '" + id + "' does not replay exactly (from step " +
                              std::to_string(at) + "); the ghost stays as it was");
        } else {
            kept = GhostRuns::Save(id, script);
        }
        // Built from the expanded form, settling steps included, so the figure shown now is the
        // one a later load would rebuild from the stored route.
        std::shared_ptr<const GhostRun> run = kept ? MakeRun(*world, std::move(back)) : nullptr;
        PostBack(alive, this, [run, kept](LevelGhosts& self) {
            if (run) self.mBest = run;
            self.BestRunKept.Invoke(kept);
        });
    });
}

void LevelGhosts::Update() {
    LevelController* c = controller.get();
    if (!c) return;
    // The flag lets the first failure alone ask for a way. If the world has not arrived, the
    // request does nothing yet, and the flag tells the arriving job to repeat it.
    if (c->State() == LevelUiState::Fail && !mWayRequested) {
        mWayRequested = true;
        RequestWay();
    }
    if (!ShowMeTheWayButton) return;
    // Beside the failed panel's own buttons, and only while they are up.
    const bool panelUp = c->RootCanvas && c->RootCanvas->RestartButton &&
                         c->RootCanvas->RestartButton->sceneObject()->activeInHierarchy();
    // A finished solve that found no way also sets mWay, so the button appears then too and its
    // click explains the result.
    const bool shown = c->State() == LevelUiState::Fail && panelUp && mWay != nullptr;
    if (ShowMeTheWayButton->sceneObject()->activeSelf() != shown) ShowMeTheWayButton->sceneObject()->SetActive(shown);
}

// Tries the session's cache first and solves on a pool thread only on a miss. The result reaches
// mWay later, and Update then shows the button.
void LevelGhosts::RequestWay() {
    if (mWay || !mWorld) return;  // the world's arrival asks again
    {
        std::lock_guard lock(gWayMutex);
        auto it = WayCache().find(mWayKey);
        if (it != WayCache().end()) {
            mWay = it->second;
            return;
        }
    }
    engine::ThreadPool::Shared().Submit([this, world = mWorld, key = mWayKey, alive = std::weak_ptr(mAlive)] {
        if (!alive.lock()) return;
        LevelTools::SolveOptions options;
        options.maxSeconds = WaySeconds;
        // Solved without holding the mutex, because the main thread takes it for lookups and would
        // otherwise stall for as long as the solver runs.
        LevelTools::SolveResult solved = LevelTools::Solve(*world, options);
        auto way = std::make_shared<WayThrough>();
        way->found = solved.passable;
        way->reason = solved.reason;
        if (solved.passable) {
            // Two more seconds of standing still, so the figure is seen to stay on the finish.
            std::vector<LevelTools::StepInput> steps =
                LevelTools::ExpandRoute(solved.route, world->startYaw());
            LevelTools::StepInput idle;
            idle.yaw = steps.empty() ? world->startYaw() : steps.back().yaw;
            // The division is cut to whole steps: a fixed step of 0.02 s would add 100. The idle
            // steps keep the last yaw, so the figure does not turn while it stands.
            steps.resize(steps.size() + std::size_t(2.0 / double(engine::MovementConstants::FixedStep)), idle);
            way->run = *MakeRun(*world, std::move(steps));
        }
        std::shared_ptr<const WayThrough> done = way;
        {
            std::lock_guard lock(gWayMutex);
            // Failures are cached as well, so a level the solver could not pass is not tried again
            // on every load. If two solves of the same key overlap, the first entry stays.
            WayCache().emplace(key, done);
        }
        PostBack(alive, this, [done](LevelGhosts& self) { self.mWay = done; });
    });
}

void LevelGhosts::OnShowMeTheWay() {
    LevelController* c = controller.get();
    if (!c || !mWay) return;
    if (!mWay->found) {
        if (MessageAlertController* alert = c->CreateAndShowAlert(LevelInfoPanel::Localised("no_way_found")))
            alert->CloseOnOk();
        engine::Log::Info("LevelGhosts: no way through '" + mLevelId + "': " + mWay->reason);
        return;
    }
    // This pointer leads to the run inside the way but shares ownership of the whole way, so the
    // run lives as long as the figure needs it, even after the cache is cleared.
    PlayFigureFromRestart(std::shared_ptr<const GhostRun>(mWay, &mWay->run));
}

// Plays a given route as the figure. It returns false until the world has arrived, and simulates
// the path on the calling thread.
bool LevelGhosts::WatchRun(const LevelTools::RouteScript& route) {
    if (!mWorld) return false;
    std::vector<LevelTools::StepInput> steps = LevelTools::ExpandRoute(route, mWorld->startYaw());
    // Two more seconds of standing still, so the figure is seen to stay on the finish.
    LevelTools::StepInput idle;
    idle.yaw = steps.empty() ? mWorld->startYaw() : steps.back().yaw;
    steps.resize(steps.size() + std::size_t(2.0 / double(engine::MovementConstants::FixedStep)), idle);
    PlayFigureFromRestart(MakeRun(*mWorld, std::move(steps)));
    return true;
}

void LevelGhosts::PlayFigureFromRestart(std::shared_ptr<const GhostRun> run) {
    LevelController* c = controller.get();
    if (!c || !run) return;
    if (WayGhost) WayGhost->SetPath(run->path, mWorld ? mWorld->startPosition() : engine::Vector3{});
    // The run and the flag must be in place before the restart button is invoked below, as the
    // OnAttemptStart that follows the restart reads both.
    mNextFigure = std::move(run);
    mWayNext = true;
    // The same restart as the panel's own button: the figure then plays the run from the start.
    if (c->RootCanvas && c->RootCanvas->RestartButton) c->RootCanvas->RestartButton->onClick.Invoke();
}

// Saves the choice and applies it at once. As the counters run on while the figure is hidden, it
// comes back at the step that matches the player's.
void LevelGhosts::ToggleGhosts() {
    mGhostsOn = !mGhostsOn;
    SettingsUtils::SetGhosts(mGhostsOn);
    RefreshGhostsLabel();
    ApplyGhostsSetting();
}

void LevelGhosts::RefreshGhostsLabel() {
    if (GhostsButtonText) GhostsButtonText->SetText(LevelInfoPanel::Localised(mGhostsOn ? "ghosts_on" : "ghosts_off"));
}

}  // namespace Skyhop::Level
