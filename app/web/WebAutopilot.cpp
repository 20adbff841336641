/*
 * Starts scripted runs of a level or of the level builder in the page and reports their progress
 * to JavaScript. Both entry points check their input first, then create a Run, let Prepare swap in
 * the scripted input and services, load the scene, build the script runner and let Follow attach
 * it. Follow also adds a frame-end hook that copies the runner's state into fields of Module. That
 * hook holds a raw pointer to the Run, so the destructor removes it before the Run is freed.
 */
#include "app/web/WebAutopilot.h"

#include <emscripten.h>

#include "app/MyLevelPick.h"
#include "app/PlayScript.h"
#include "builder/BuildLevelContoller.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/core/Scene.h"
#include "engine/data/Json.h"
#include "engine/input/Input.h"
#include "engine/input/ScriptedInput.h"
#include "engine/render/Screen.h"
#include "game/LevelController.h"
#include "game/PlayableLevels.h"
#include "game/SceneUtils.h"
#include "leveltools/LevelWorld.h"
#include "leveltools/RouteScript.h"
#include "leveltools/Solver.h"
#include "services/ads/AdsController.h"
#include "services/video/RewardedVideo.h"
#include "voxel/MapFile.h"

namespace Skyhop::Web {

namespace {

// Game seconds the run goes on after the route's end: the finish must have been seen by then.
constexpr double SecondsAfterRoute = 2.0;

}  // namespace

// Members are destroyed in reverse order, so the runner goes before the input and the record it
// was given. The Run lives on the heap, which keeps the address of its input fixed.
struct WebAutopilot::Run {
    engine::ScriptedInput input;
    std::shared_ptr<Skyhop::Testing::CallRecord> record = std::make_shared<Skyhop::Testing::CallRecord>();
    std::unique_ptr<Skyhop::Cli::PlayScriptRunner> runner;
    int hook = 0;
    engine::Runtime* app = nullptr;
};

namespace {

// The scripted input in place of the page's, and the services a scripted run uses (ads that close at
// once, a recorded analytics), as on the desktop.
template <class R>
void Prepare(engine::Runtime& app, R& run) {
    // R is deduced because WebAutopilot::Run is private and a free function cannot name it. The
    // stored app is the one the destructor later takes the hook from.
    run.app = &app;
    engine::Input::SetBackend(&run.input);
    Skyhop::Cli::InstallScriptedServices(run.record);
    Larkspur::Components::Ads::AdsController::Instance().LoadBanner();
    Larkspur::Components::Ads::AdsController::Instance().HideBanner();
    Skyhop::RewardedVideo::Instance().Init();
}

// Each frame the page learns how the run goes.
template <class R>
void Follow(engine::Runtime& app, R& run) {
    run.runner->Attach();
    R* r = &run;
    run.hook = app.AddFrameHook(engine::FramePhase::FrameEnd, [r] {
        r->input.SetScreenSize({float(engine::Screen::width()), float(engine::Screen::height())});
        std::string problems;
        // The newline goes between entries only: "a" and "b" become two lines with none trailing,
        // and no problems give an empty string.
        for (const std::string& p : r->runner->problems()) problems += (problems.empty() ? "" : "\n") + p;
        std::string files;
        for (const std::string& f : r->record->Values("file")) files += (files.empty() ? "" : "\n") + f;
        const std::string state = r->runner->StateName();
        // UTF8ToString copies each C string into a JavaScript string during the call, so the
        // locals may go out of scope afterwards.
        EM_ASM(
            {
                Module.skyhopLevelState = UTF8ToString($0);
                Module.skyhopScriptDone = !!$1;
                Module.skyhopScriptProblems = UTF8ToString($2);
                Module.skyhopScriptFiles = UTF8ToString($3);
            },
            state.c_str(), int(r->runner->done()), problems.c_str(), files.c_str());
    });
}

}  // namespace

// Defined here, where Run is complete, because unique_ptr needs the full type to destroy it and
// the header only declares it.
WebAutopilot::WebAutopilot() = default;

WebAutopilot::~WebAutopilot() {
    if (mRun && mRun->app) mRun->app->RemoveFrameHook(mRun->hook);
    // The backend is cleared only while it is still this run's input, so one installed later by
    // other code stays in place.
    if (mRun && engine::Input::backend() == &mRun->input) engine::Input::SetBackend(nullptr);
}

// Resolving, reading, parsing and solving come before the Run is made, so a failure in any of them
// leaves the page's own input in place and the caller can go on to a normal start.
bool WebAutopilot::Start(engine::Runtime& app, const std::string& levelId) {
    engine::Result<std::shared_ptr<Skyhop::ILevelInfo>> resolved = Skyhop::PlayableLevels::Resolve(levelId);
    if (!resolved.ok()) {
        engine::Log::Error("autopilot: " + resolved.error());
        return false;
    }
    std::shared_ptr<Skyhop::ILevelInfo> level = std::move(resolved).value();
    std::optional<std::string> text = level->levelData();
    if (!text) {
        engine::Log::Error("autopilot: level " + level->id() + " has no map text");
        return false;
    }
    engine::json::Result<Cubist::MapFileObject> map = engine::json::Read<Cubist::MapFileObject>(*text);
    if (!map.ok()) {
        engine::Log::Error("autopilot: level " + level->id() + ": the map does not read: " + map.error());
        return false;
    }
    Skyhop::LevelTools::LevelWorld world(map.value());
    Skyhop::LevelTools::SolveResult solution = Skyhop::LevelTools::Solve(world);
    if (!solution.passable) {
        engine::Log::Error("autopilot: " + level->id() + " is not passable (" + solution.reason + ")");
        return false;
    }

    mRun = std::make_unique<Run>();
    Prepare(app, *mRun);
    Skyhop::Level::LevelController::CurrentLevelInfo = level;
    if (!engine::SceneManager::LoadSceneNow(Skyhop::SceneUtils::LevelScene)) {
        engine::Log::Error("autopilot: the level scene is missing");
        return false;
    }
    mRun->runner = std::make_unique<Skyhop::Cli::PlayScriptRunner>(
        app, Skyhop::Cli::PlayScriptRunner::FrameRequest(), &mRun->input, solution.route, SecondsAfterRoute,
        mRun->record);
    Follow(app, *mRun);
    engine::Log::Info("autopilot: " + level->id() + " along the solver's route");
    return true;
}

// The script is parsed before a level is made, so text that does not read leaves no new level
// behind.
bool WebAutopilot::StartBuilder(engine::Runtime& app, const std::string& scriptText) {
    engine::Result<Skyhop::LevelTools::RouteScript> script = Skyhop::LevelTools::ParseRouteScript(scriptText);
    if (!script.ok()) {
        engine::Log::Error("builder script: " + script.error());
        return false;
    }
    engine::Result<std::shared_ptr<Skyhop::BuildingGame::MyLevelInfo>> level = Skyhop::Cli::NewMyLevel();
    if (!level.ok()) {
        engine::Log::Error("builder script: " + level.error());
        return false;
    }
    mRun = std::make_unique<Run>();
    Prepare(app, *mRun);
    // As `skyhop build --input` does it: the scene first, then the script from its first free step.
    Skyhop::BuildingGame::BuildLevelContoller::CurrentLEvelInfo = level.value();
    if (!engine::SceneManager::LoadSceneNow(Skyhop::BuildingGame::BuildLevelContoller::SceneName)) {
        engine::Log::Error("builder script: the builder's scene is missing");
        return false;
    }
    // No extra seconds here, unlike the solver's route in Start, which has a finish to wait for.
    mRun->runner = std::make_unique<Skyhop::Cli::PlayScriptRunner>(
        app, Skyhop::Cli::PlayScriptRunner::FrameRequest(), &mRun->input, std::move(script).value(), 0.0,
        mRun->record);
    Follow(app, *mRun);
    engine::Log::Info("builder script on my level " + std::to_string(level.value()->LevelNumber));
    return true;
}

}  // namespace Skyhop::Web
