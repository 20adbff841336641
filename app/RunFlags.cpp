/*
 * Turns the shared command-line options into a scene run. AddRunFlags binds the options to a
 * RunFlags; after parsing, RunWithFlags checks them, fills a SceneRun, hands it to RunSceneInLoop
 * and resets the statics once that returns. Bad flags or a bad script end it with code 2 before
 * any service is installed or any platform override is set.
 */
#include "app/RunFlags.h"

#include <cstdio>
#include <memory>

#include "app/PlayScript.h"
#include "engine/core/Application.h"
#include "engine/core/StaticReset.h"
#include "engine/platform/SceneScreenshot.h"

namespace Skyhop::Cli {

// The options are bound to the fields of `f` by reference, so `f` must outlive the parse.
void AddRunFlags(CLI::App& sub, RunFlags& f) {
    sub.add_flag("--headless", f.headless, "Run without a window (offscreen GL)");
    sub.add_flag("--null-device", f.nullDevice, "Run without GL at all (no pixels, no screenshots)");
    sub.add_option("--input", f.input, "A script of timed inputs (see the README), played on the fixed clock");
    sub.add_option("--summary", f.summary, "Write the run's JSON summary to this file, or - for stdout");
    // When the option is absent the field keeps its -1, which RunSceneInLoop reads as no length
    // given; 0 is a real value.
    sub.add_option("--seconds", f.seconds, "Game seconds to run on after the script's end")
        ->check(CLI::NonNegativeNumber);
    sub.add_flag("--mobile", f.mobile, "Run as the phone build (analytics events are sent, no key hints)");
    sub.add_option("--size", f.size, "Window or frame size, WxH")->capture_default_str();
    sub.add_option("--fixed-dt", f.fixedDt, "Seconds per frame on the fixed clock (default 1/60)")
        ->check(CLI::PositiveNumber);
}

int RunWithFlags(const RunFlags& f, const std::string& command, const std::string& levelId,
                 const std::string& describe, std::function<bool()> load) {
    auto fail = [&](const std::string& message) {
        std::fprintf(stderr, "skyhop %s: %s\n", command.c_str(), message.c_str());
        return 2;
    };
    // Asking for a summary alone also counts as scripted, and so brings the fixed clock and the
    // scripted services.
    const bool scripted = !f.input.empty() || !f.summary.empty();
    engine::Result<Skyhop::LevelTools::RouteScript> script = LoadRouteScript(f.input);
    if (!script.ok()) return fail(script.error());

    SceneRun run;
    if (!engine::ParseFrameSize(f.size, run.config.width, run.config.height))
        return fail("--size wants WxH, such as 1280x720, not '" + f.size + "'");
    run.config.display = f.headless ? engine::GameLoopConfig::Display::Headless : engine::GameLoopConfig::Display::Auto;
    run.config.nullDevice = f.nullDevice;
    if (f.fixedDt > 0) run.config.fixedDeltaTime = f.fixedDt;
    // --fixed-dt alone picks the fixed clock but leaves the run unscripted.
    if (scripted || f.fixedDt > 0) run.config.clock = engine::GameLoopConfig::ClockMode::Fixed;
    run.summary = f.summary;
    run.seconds = f.seconds;
    run.levelId = levelId;
    run.describe = describe;
    run.load = std::move(load);

    auto record = std::make_shared<Testing::CallRecord>();
    // Must come before RunSceneInLoop, which starts the services.
    if (scripted) InstallScriptedServices(record);
    // Set before the loop and the services exist; RunSceneInLoop clears it at its end.
    if (f.mobile) engine::Application::SetPlatformOverride(engine::RuntimePlatform::Android);
    const int code = RunSceneInLoop(run, std::move(script).value(), scripted, record).code;
    // The services hold ad objects with pending timers: let them go now, while every static they use is
    // still there, rather than in whatever order the process's exit picks.
    engine::StaticReset::ResetAll();
    return code;
}

}  // namespace Skyhop::Cli
