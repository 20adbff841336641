#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Ref.h"
#include "engine/kit/FirstPersonMovement.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "game/GhostFigure.h"
#include "game/LevelController.h"
#include "game/LevelRunTimer.h"
#include "leveltools/LevelWorld.h"
#include "leveltools/RouteScript.h"

namespace Skyhop::Level {

// A run a ghost figure follows: the inputs of each fixed step and where the body was after it.
struct GhostRun {
    std::vector<LevelTools::StepInput> steps;
    std::shared_ptr<const std::vector<engine::Vector3>> path;
    std::size_t firstActive = 0;  // the first step that moves or jumps
};

// The way through a level as the solver found it, kept per level (id and map) for the whole session.
struct WayThrough {
    bool found = false;
    GhostRun run;        // when found: the solver's route from the start
    std::string reason;  // when not: why the search stopped
};

// The ghosts of the level scene. It records the fixed-step inputs of every attempt; a finish that sets a
// new best time keeps that run in GhostRuns, once replaying it from the start is seen to put the body at
// exactly the places it was. Playing the level again shows the best run as a see-through figure that
// starts with the player's first move and keeps step with the player's clock (the "Ghosts" setting turns
// it off). On Fail, "Show me the way" appears once the solver's route (worked out on a worker, kept per
// level) is ready: it restarts the attempt with the route played by a second figure from the start, the
// player keeping control; a level the solver cannot pass says so instead. Sits beside LevelController.
class LevelGhosts : public engine::Behaviour {
public:
    // Set by the scene layout.
    engine::Ref<LevelController> controller;
    engine::Ref<LevelRunTimer> timer;
    engine::Ref<engine::FirstPersonMovement> movement;
    engine::Ref<GhostFigure> BestRunGhost;
    engine::Ref<GhostFigure> WayGhost;
    // On the failed panel, hidden until the way is ready.
    engine::Ref<engine::Button> ShowMeTheWayButton;
    // In the settings panel: turns ghosts on and off; its label says which.
    engine::Ref<engine::Button> GhostsButton;
    engine::Ref<engine::Text> GhostsButtonText;

    // Raised on the main thread when a best run was stored (true) or could not be kept (false).
    engine::Event<bool> BestRunKept;

    // The best run being shown beside the player (null: none stored, ghosts off, or not yet read).
    const GhostRun* bestRun() const { return mBest.get(); }
    // The way through once worked out (null before).
    const WayThrough* way() const { return mWay.get(); }
    // True while this attempt plays the way through (or a watched run) as the second figure.
    bool showingWay() const { return mShowingWay; }
    // The run the second figure plays in this attempt (null when none).
    const GhostRun* figureRun() const { return mShowingWay ? mFigure.get() : nullptr; }
    // Restarts the attempt with `route` (a run from the map's start, as a best run is kept) played by the
    // second figure beside the player, as "Show me the way" plays the solver's route. False when the map
    // is not read yet.
    bool WatchRun(const LevelTools::RouteScript& route);

    // Forgets every way through worked out so far (the test reset point).
    static void ClearWayCache();

    // Subscribes to the controller, the timer and the movement.
    void Start() override;
    // Shows "Show me the way" while the failed panel is up and the way is ready.
    void Update() override;
    // Work still running on a worker is dropped when it comes back.
    void OnDestroy() override;

private:
    void OnLevelReady();
    void OnAttemptStart();
    void OnStep(const engine::MovementInput& input, float yaw, engine::Vector3 position);
    void OnFinished(float seconds, bool newBest);
    void KeepBestRun(std::vector<LevelTools::StepInput> steps, std::vector<engine::Vector3> positions);
    void RequestWay();
    void OnShowMeTheWay();
    // Plays `run` as the second figure from a restart.
    void PlayFigureFromRestart(std::shared_ptr<const GhostRun> run);
    void ToggleGhosts();
    void ApplyGhostsSetting();
    void RefreshGhostsLabel();
    // Runs `job` on the main thread at the next frame, unless the component is gone by then (any thread).
    static void PostBack(std::weak_ptr<int> alive, LevelGhosts* self, std::function<void(LevelGhosts&)> job);

    std::shared_ptr<int> mAlive = std::make_shared<int>(0);
    std::shared_ptr<const LevelTools::LevelWorld> mWorld;
    std::string mLevelId, mWayKey;
    std::shared_ptr<const GhostRun> mBest;
    std::shared_ptr<const WayThrough> mWay;
    // The run the second figure plays from the next restart, and in this attempt.
    std::shared_ptr<const GhostRun> mNextFigure, mFigure;
    bool mWayRequested = false, mShowingWay = false, mWayNext = false;
    bool mGhostsOn = true;
    // This attempt.
    std::vector<LevelTools::StepInput> mSteps;
    std::vector<engine::Vector3> mPositions;
    bool mRecordable = true;
    LevelTools::Body mAttemptStart;  // the body when this attempt began
    long mStep = -1, mFirstActive = -1;
    std::optional<std::pair<std::vector<LevelTools::StepInput>, std::vector<engine::Vector3>>> mPendingKeep;
};

}  // namespace Skyhop::Level
