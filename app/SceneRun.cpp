// A scene run in a GameLoop for `skyhop play` and the player's --input runs: the loop, the script's
// input, the summary.
#include <atomic>
#include <csignal>
#include <cstdio>

#include "app/PlayScript.h"
#include "engine/core/Application.h"
#include "engine/core/Scene.h"
#include "engine/data/Files.h"
#include "engine/input/Input.h"
#include "engine/platform/GameLoop.h"
#include "game/InitialSceneController.h"
#include "voxel/Chunk.h"

namespace Skyhop::Cli {

namespace {
// Set by the signal handler and polled between frames, so an interrupted run still writes its
// summary and unloads its scene.
std::atomic<bool> gStopRun{false};

// Only sets the flag, because very little else is allowed inside a signal handler.
extern "C" void OnRunSignal(int) {
    gStopRun = true;
}

// Headless without a script or a length still ends by itself.
constexpr double DefaultHeadlessSeconds = 10;
}  // namespace

SceneRunResult RunSceneInLoop(const SceneRun& run, Skyhop::LevelTools::RouteScript script, bool scripted,
                              const std::shared_ptr<Testing::CallRecord>& record) {
    // Clears a stop left by an earlier run in the same process, which would otherwise end this one
    // before its first frame.
    gStopRun = false;
    // Played by hand, a window keeps the game's own pace (the start-up scene sets it, and it is skipped).
    if (!scripted && engine::Application::targetFrameRate() <= 0)
        engine::Application::SetTargetFrameRate(Skyhop::InitialSceneController::TargetFrameRate);
    std::signal(SIGINT, OnRunSignal);
    std::signal(SIGTERM, OnRunSignal);
    engine::GameLoop loop(run.config);
    // A summary on stdout must stay pure JSON.
    const bool quiet = run.summary == "-";
    if (!quiet) std::printf("skyhop: %s in %s\n", run.describe.c_str(), loop.Describe().c_str());
    std::fflush(stdout);

    engine::ScriptedInput scriptedInput;
    if (scripted) {
        scriptedInput.SetScreenSize({float(loop.frameWidth()), float(loop.frameHeight())});
        engine::Input::SetBackend(&scriptedInput);
    }

    StartServicesAsAtStartUp();

    SceneRunResult result;
    int& code = result.code;
    if (!run.load || !run.load()) {
        std::fprintf(stderr, "skyhop: the scene is missing\n");
        code = 2;
    } else {
        // A window played by hand without --seconds is unbounded: it ends when the loop or a
        // signal says so, and the default length below has no effect.
        const bool bounded = scripted || loop.headless() || run.seconds >= 0;
        // --seconds 5 gives 5 in every mode; without it a script gets 0 and an unscripted headless
        // run 10.
        const double extra = run.seconds >= 0 ? run.seconds : (scripted ? 0.0 : DefaultHeadlessSeconds);
        // With the null device there are no pixels, so the runner gets no loop to ask for frames.
        PlayScriptRunner runner(loop.app(), loop.mode() == engine::GameLoopMode::NullDevice ? nullptr : &loop,
                                scripted ? &scriptedInput : nullptr, std::move(script), extra, record);
        runner.Attach();
        long frames = 0;
        while (!gStopRun) {
            const bool more = loop.Step();
            ++frames;
            // Tested after the step, so the last frame is counted too.
            if (!more || (bounded && runner.done())) break;
        }
        result.frames = frames;
        result.state = runner.StateName();
        result.playerPosition = runner.PlayerPosition();

        // Built before the scene is unloaded, while the runner can still report on it.
        const std::string summary = SummaryJson(*record, runner, run.levelId, frames);
        if (run.summary == "-") {
            std::fwrite(summary.data(), 1, summary.size(), stdout);
        } else if (!run.summary.empty()) {
            // A summary that can't be written makes the exit code 1, though the scene itself ran.
            if (!engine::Files::WriteFileAtomic(run.summary, summary)) code = 1;
        } else {
            std::printf("skyhop: ran %ld frames; the scene is in %s, the player at (%.2f, %.2f, %.2f)\n", frames,
                        runner.StateName().c_str(), runner.PlayerPosition().x, runner.PlayerPosition().y,
                        runner.PlayerPosition().z);
        }
        std::fflush(stdout);
    }
    // Also reached when the scene failed to load, so the statics are put back on both paths.
    engine::SceneManager::UnloadActiveScene();
    // Only this function's own backend is removed, as it points at a local; an unscripted run
    // leaves the backend as it is.
    if (engine::Input::backend() == &scriptedInput) engine::Input::SetBackend(nullptr);
    Cubist::Chunk::SetBuildRunner(nullptr);
    engine::Application::SetPlatformOverride(std::nullopt);
    return result;
}

}  // namespace Skyhop::Cli
