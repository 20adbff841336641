#pragma once

// Scripted runs (`skyhop play ... --input SCRIPT --summary -`, `skyhop --headless --input SCRIPT`): the
// route-script commands fed into whatever scene is active at their fixed steps, and the record of what
// the scenes did.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "builder/BuildLevelContoller.h"
#include "engine/core/Event.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/input/ScriptedInput.h"
#include "engine/kit/FirstPersonMovement.h"
#include "engine/platform/GameLoop.h"
#include "game/LevelController.h"
#include "leveltools/RouteScript.h"
#include "testing/CallRecord.h"

namespace engine {
class Runtime;
class GameLoop;
class Scene;
}  // namespace engine

namespace Skyhop::Cli {

// When script time 0 comes.
enum class ScriptStart {
    LevelLoaded,  // the first fixed step after the level scene's load ended
    FirstFrame,   // the first fixed step after the first frame, whatever scene is active
};

// Plays a route script into the running scenes of an app and records what happens. Without a scripted
// input (`input` null) it only watches and records: the player's own devices drive the player. Script time 0 is
// set by `start`: for LevelLoaded the first step the player's body makes once the level's load ended,
// the same step 0 the solver's replay starts from (or, when the player is held still after the load, a
// failed load or a paused level, the first fixed step after it). A command at time T takes effect from
// fixed step round(T * 120) on; the movement keys and the stick are written into the body's input at
// the step itself, never through a frame's input, so a route plays alike at every frame rate. Clicks go
// to the active scene; keys, the stick and looks to the player of the level scene or the building scene
// when there is one (in building mode place, destroy, up and down edit and fly). The run is over
// `extraSeconds` after the script's end. Build it before the first scene loads to hear the progress
// keys that scene writes.
class PlayScriptRunner {
public:
    // Asks for the frame being drawn; the answer is null when none could be read.
    using FrameRequest = std::function<void(std::function<void(std::shared_ptr<engine::Texture2D>)>)>;
    // `frames` serves the script's screenshots; without it (a run that draws nothing) they are problems.
    PlayScriptRunner(engine::Runtime& app, FrameRequest frames, engine::ScriptedInput* input,
                     Skyhop::LevelTools::RouteScript script, double extraSeconds,
                     std::shared_ptr<Testing::CallRecord> record,
                     ScriptStart start = ScriptStart::LevelLoaded);
    // A run in a GameLoop, whose frames the screenshots are (null: a run that draws nothing).
    PlayScriptRunner(engine::Runtime& app, engine::GameLoop* loop, engine::ScriptedInput* input,
                     Skyhop::LevelTools::RouteScript script, double extraSeconds,
                     std::shared_ptr<Testing::CallRecord> record,
                     ScriptStart start = ScriptStart::LevelLoaded)
        : PlayScriptRunner(
              app, loop ? FrameRequest([loop](auto done) { loop->RequestScreenshot(done); }) : FrameRequest(),
              input, std::move(script), extraSeconds, std::move(record), start) {}
    ~PlayScriptRunner();
    PlayScriptRunner(const PlayScriptRunner&) = delete;
    PlayScriptRunner& operator=(const PlayScriptRunner&) = delete;

    // Finds the level or building scene's controller, if any; call after the scene is loaded, before the
    // first frame.
    void Attach();
    // True once the script and the time after it have run.
    bool done() const { return mDone; }
    // True once script time 0 came.
    bool started() const { return mStarted; }
    // Game time at script time 0 (negative before it).
    double startTime() const { return mStartTime; }
    // Fixed steps run since script time 0.
    long stepsRun() const { return mSteps; }
    // The player's position now; once the player's scene is gone (the builder saved and left), where it was
    // last seen; zeros when there never was a player.
    engine::Vector3 PlayerPosition() const;
    // The id of the level the level scene plays now ("" without one).
    std::string LevelId() const;
    // The state now, when there is a level scene (or a building scene).
    std::string StateName() const;
    // The building scene's mode now ("" without one).
    std::string GameModeName() const;
    // Problems met while running the script (a widget not found, a screenshot not written).
    const std::vector<std::string>& problems() const { return mProblems; }
    // True once something asked the app to quit (the quit prompt answered yes).
    bool quitRequested() const;

private:
    void OnFixedStep();
    void OnFrameEnd();
    void Begin();
    void ApplyDue();
    void Apply(const Skyhop::LevelTools::RouteCommand& c);
    void SetKey(Skyhop::LevelTools::RouteKey key, bool down);
    void FeedJoystick();
    // Follows the body of the player now in the scene (its steps start the clock and take the keys).
    void FollowBody();
    void OnBodyStep();
    // The input the keys and the stick held now give one step of the movement, as the solver's replay
    // reads the same commands.
    engine::MovementInput HeldMovementInput() const;
    void Problem(std::string text);
    void WatchScene();
    // Records the text of each alert of `scene` in `shown` not seen before.
    template <class Alert>
    void NoteNewAlerts(const engine::Scene* scene, const std::vector<Alert*>& shown);
    // The player of the level or building scene (null without one).
    engine::SceneObject* Player() const;

    engine::Runtime& mApp;
    FrameRequest mFrames;
    engine::ScriptedInput* mInput;
    Skyhop::LevelTools::RouteScript mScript;
    long mEndStep = 0;
    std::shared_ptr<Testing::CallRecord> mRecord;
    ScriptStart mStart;
    std::string mActiveScene;
    std::vector<int> mHooks;
    std::size_t mNext = 0;
    long mSteps = 0;
    engine::Vector3 mLastPlayerPosition{};
    bool mStarted = false;
    bool mDone = false;
    double mStartTime = -1;
    bool mHeld[int(Skyhop::LevelTools::RouteKey::All)] = {};
    // The `stick` last set (it moves the player instead of the movement keys while set).
    bool mStick = false;
    engine::Vector2 mStickValue;
    std::vector<Skyhop::LevelTools::RouteKey> mReleaseNextStep;
    engine::Ref<Skyhop::Level::LevelController> mController;
    engine::Ref<Skyhop::BuildingGame::BuildLevelContoller> mBuilder;
    engine::Connections mListening;
    engine::Ref<engine::FirstPersonMovement> mBody;
    engine::Connection mBodyStep;
    // Set when a scene has loaded and not been searched for its controller yet.
    bool mWatchPending = true;
    int mPrefsToken = 0;
    std::vector<engine::Ref<engine::Component>> mSeenAlerts;
    std::vector<std::string> mProblems;
};

// The summary of a run as pretty JSON (`levelId` empty when no one level was asked for).
std::string SummaryJson(const Testing::CallRecord& record, const PlayScriptRunner& runner,
                        const std::string& levelId, long frames);

// One run of a scene on the platform: `load` loads it (false: it is missing); the summary is written to
// `summary` (a file, "-" for stdout, empty for a line of text instead); `seconds` of game time after the
// script (negative: 0 for scripted runs, 10 headless, until closed in a window). A run without a script is
// the game as played: the devices drive the player and a window is paced like the rest of the game.
struct SceneRun {
    engine::GameLoopConfig config;
    std::string summary;
    double seconds = -1;
    std::string levelId;   // the summary's "level"
    std::string describe;  // what the first line names
    std::function<bool()> load;
};

// How a run on the platform ended.
struct SceneRunResult {
    int code = 0;  // the exit code: 2 the scene is missing, 1 the summary could not be written
    long frames = 0;
    std::string state;                // the level's or builder's state at the end
    engine::Vector3 playerPosition;   // the player then
};

// Opens the platform, loads the scene, plays it (with the script when `scripted`) until the run is over
// and reports it.
SceneRunResult RunSceneInLoop(const SceneRun& run, Skyhop::LevelTools::RouteScript script, bool scripted,
                              const std::shared_ptr<Testing::CallRecord>& record);

// The route script in `path` (an empty path: an empty script), or why it can't be read.
engine::Result<Skyhop::LevelTools::RouteScript> LoadRouteScript(const std::string& path);

// What start-up does before any level is played, for runs that open a scene directly: the banner loaded and
// hidden, the rewarded video started.
void StartServicesAsAtStartUp();

// The ad and video networks of a scripted run: the house ads, every request filled after the usual wait,
// shown by the log presenter, each call written to the record; analytics into the record; chunk meshes
// built in the frame they are asked for. Undo with engine::StaticReset::ResetAll and
// Cubist::Chunk::SetBuildRunner(nullptr).
void InstallScriptedServices(const std::shared_ptr<Testing::CallRecord>& record);

}  // namespace Skyhop::Cli
