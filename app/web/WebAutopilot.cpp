#include "app/web/WebAutopilot.h"

#include <emscripten.h>

#include "app/PlayScript.h"
#include "engine/core/App.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/data/Json.h"
#include "engine/input/Input.h"
#include "engine/input/ScriptedInput.h"
#include "engine/render/Screen.h"
#include "game/LevelController.h"
#include "game/PlayableLevels.h"
#include "game/SceneUtils.h"
#include "levels/LevelWorld.h"
#include "levels/Solver.h"
#include "services/ads/AdsController.h"
#include "services/video/RewardedVideo.h"
#include "voxel/MapFile.h"

namespace skyhop::web {

namespace {

// Game seconds the run goes on after the route's end: the finish must have been seen by then.
constexpr double SecondsAfterRoute = 2.0;

}  // namespace

struct WebAutopilot::Run {
    engine::ScriptedInput input;
    std::shared_ptr<skyhop::cli::PlayRecord> record = std::make_shared<skyhop::cli::PlayRecord>();
    std::unique_ptr<skyhop::cli::PlayScriptRunner> runner;
    int hook = 0;
    engine::App* app = nullptr;
};

WebAutopilot::WebAutopilot() = default;

WebAutopilot::~WebAutopilot() {
    if (mRun && mRun->app) mRun->app->RemoveFrameHook(mRun->hook);
    if (mRun && engine::Input::backend() == &mRun->input) engine::Input::SetBackend(nullptr);
}

bool WebAutopilot::Start(engine::App& app, const std::string& levelId) {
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
    Skyhop::Levels::LevelWorld world(map.value());
    Skyhop::Levels::SolveResult solution = Skyhop::Levels::Solve(world);
    if (!solution.passable) {
        engine::Log::Error("autopilot: " + level->id() + " is not passable (" + solution.reason + ")");
        return false;
    }

    mRun = std::make_unique<Run>();
    mRun->app = &app;
    // The scripted input replaces the page's: the route alone moves the player.
    engine::Input::SetBackend(&mRun->input);
    skyhop::cli::InstallScriptedServices(mRun->record);
    Larkspur::Components::Ads::AdsController::Instance().LoadBanner();
    Larkspur::Components::Ads::AdsController::Instance().HideBanner();
    Skyhop::RewardedVideo::Instance().Init();

    Skyhop::Level::LevelController::CurrentLevelInfo = level;
    if (!engine::SceneManager::LoadSceneNow(Skyhop::SceneUtils::LevelScene)) {
        engine::Log::Error("autopilot: the level scene is missing");
        return false;
    }
    mRun->runner = std::make_unique<skyhop::cli::PlayScriptRunner>(
        app, skyhop::cli::PlayScriptRunner::FrameRequest(), &mRun->input, solution.route, SecondsAfterRoute,
        mRun->record);
    mRun->runner->Attach();
    engine::Log::Info("autopilot: " + level->id() + " along the solver's route");
    Run* run = mRun.get();
    mRun->hook = app.AddFrameHook(engine::FramePhase::FrameEnd, [run] {
        run->input.SetScreenSize({float(engine::Screen::width()), float(engine::Screen::height())});
        const std::string state = run->runner->StateName();
        EM_ASM({ Module.skyhopLevelState = UTF8ToString($0); }, state.c_str());
    });
    return true;
}

}  // namespace skyhop::web
