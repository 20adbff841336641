/*
 * Plays levels along routes found by the solver and turns the outcomes into printed lines and an
 * exit code. RunRouteCheck parses the frame times, has Targets gather the levels, solves each map
 * once and then hands the same route to PlayOnce for every clock. PlayOnce builds a headless
 * engine for a single run, steps it on a manual clock and reports the state it reached. The runs
 * share process-wide statics such as the current level, the input backend and the data paths, so
 * they go one after another, each with its own setup and teardown.
 */
#include "app/RouteCheck.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <system_error>

#include "app/PlayScript.h"
#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/core/Scene.h"
#include "engine/core/StaticReset.h"
#include "engine/core/Time.h"
#include "engine/data/Prefs.h"
#include "engine/input/Input.h"
#include "engine/platform/GameLoop.h"
#include "game/LevelController.h"
#include "game/PlayableLevels.h"
#include "game/SceneUtils.h"
#include "leveltools/LevelWorld.h"
#include "leveltools/Random.h"
#include "leveltools/ShippedLevels.h"
#include "leveltools/SmallCourses.h"
#include "leveltools/Solver.h"
#include "packs/PackArchive.h"
#include "testing/TempFolder.h"
#include "voxel/Chunk.h"
#include "voxel/VoxelUtils.h"

namespace Skyhop::Cli {

namespace {

// Game seconds after the route's end by which the finish must have been seen.
constexpr double SecondsAfterRoute = 2.0;
// The shortest frame of a jittered clock.
constexpr double ShortestFrame = 1.0 / 240.0;

// How one run through the level scene ended.
struct RunOutcome {
    // True only when the last state was "Finish"; a run that fails, times out or can't start
    // leaves it false.
    bool finished = false;
    std::string state;           // the level's state at the end
    double seconds = 0;          // script time then
    engine::Vector3 where;       // the player then
    std::vector<std::string> problems;
};

// A preferences store and data folder of the run's own, so a check never touches a player's progress,
// best times or ghosts.
class RunFolder {
public:
    RunFolder() {
        // The old paths are saved before the folder is tested, because the destructor restores
        // them even when no folder could be made.
        mData = engine::Application::persistentDataPath();
        mCache = engine::Application::temporaryCachePath();
        if (!mFolder) return;
        engine::Application::SetPersistentDataPath(mFolder.path().string());
        engine::Application::SetTemporaryCachePath(mFolder.path().string());
        engine::PlayerPrefs::Open(mFolder.path().string());
    }
    ~RunFolder() {
        // Closes the store before the paths change back and, since members are destroyed after
        // this body, before mFolder goes.
        engine::PlayerPrefs::Close();
        engine::Application::SetPersistentDataPath(mData);
        engine::Application::SetTemporaryCachePath(mCache);
    }
    // A copy would close the store and restore the paths a second time, perhaps in the middle of a
    // run.
    RunFolder(const RunFolder&) = delete;
    RunFolder& operator=(const RunFolder&) = delete;
    bool ok() const { return bool(mFolder); }

private:
    engine::TempFolder mFolder{"skyhop-check"};
    std::string mData, mCache;
};

// Plays one level once at one clock. Problems in the setup come back in `problems` with `finished`
// false, so the caller needs no separate error path.
RunOutcome PlayOnce(const std::shared_ptr<Skyhop::ILevelInfo>& level,
                    const Skyhop::LevelTools::RouteScript& route, const FrameClock& clock) {
    RunOutcome out;
    RunFolder folder;
    if (!folder.ok()) {
        out.problems.push_back("no temporary folder for the run");
        return out;
    }
    // Shared by the scripted services and the runner, so what the services record is there for the
    // runner to read.
    auto record = std::make_shared<Testing::CallRecord>();
    InstallScriptedServices(record);
    {
        // This block bounds the engine's life: the runner, input, loop and runtime are destroyed
        // at its end, before the statics are reset below.
        engine::ManualClock time;
        engine::Runtime app(time);
        engine::GameLoopConfig config;
        config.display = engine::GameLoopConfig::Display::Headless;
        config.nullDevice = true;
        config.audio = false;
        engine::GameLoop loop(config, app);
        engine::ScriptedInput input;
        input.SetScreenSize({float(loop.frameWidth()), float(loop.frameHeight())});
        engine::Input::SetBackend(&input);
        StartServicesAsAtStartUp();

        // Set before the load, as the level scene takes its level from this static.
        Skyhop::Level::LevelController::CurrentLevelInfo = level;
        if (!engine::SceneManager::LoadSceneNow(Skyhop::SceneUtils::LevelScene)) {
            out.problems.push_back("the level scene is missing");
        } else {
            PlayScriptRunner runner(app, PlayScriptRunner::FrameRequest(), &input, route, SecondsAfterRoute,
                                    record);
            runner.Attach();
            // Seeded afresh for each run, so the same seed gives the same sequence of frame
            // lengths.
            Skyhop::LevelTools::Random rng(clock.seed);
            // Far more frames than the route needs at the shortest frame: the runner says when it is over.
            const long maxFrames =
                long((route.Duration() + SecondsAfterRoute + 70.0) / ShortestFrame) + 1000;
            // The bound only stops a run that never reports an end. For a 10 s route it is about
            // (10 + 2 + 70) * 240 + 1000 = 20,680 frames.
            for (long frame = 0; frame < maxFrames; ++frame) {
                // With "~1/30" a draw of 0.5 gives 1/240 + (1/30 - 1/240) * 0.5 = 0.01875 s.
                const double dt = clock.jitter ? ShortestFrame + (clock.seconds - ShortestFrame) * rng.Unit()
                                               : clock.seconds;
                // The clock moves first, so the step that follows sees this frame's length.
                time.Advance(dt);
                loop.Step();
                const std::string state = runner.StateName();
                // Finish and Fail end the run at once; otherwise it goes on until the runner's
                // time after the route is up.
                if (state == "Finish" || state == "Fail" || runner.done()) break;
            }
            out.state = runner.StateName();
            out.finished = out.state == "Finish";
            // Counted from the script's start, not from the scene's load; 0 when the script never
            // started.
            out.seconds = runner.started() ? engine::Time::timeAsDouble() - runner.startTime() : 0;
            out.where = runner.PlayerPosition();
            out.problems = runner.problems();
        }
        // The scene goes while the loop and the input still exist. The backend is cleared next,
        // since it points at a local of this block.
        engine::SceneManager::UnloadActiveScene();
        engine::Input::SetBackend(nullptr);
    }
    Cubist::Chunk::SetBuildRunner(nullptr);
    // Runs while the private folder is still in place: `folder` is destroyed only on return, so a
    // reset that touches preferences or paths doesn't meet the player's own.
    engine::StaticReset::ResetAll();
    return out;
}

// Every level the options name, in order; `error` says what could not be read.
std::vector<CheckTarget> Targets(const RouteCheckOptions& o, std::string& error) {
    std::vector<CheckTarget> out;
    for (const std::string& name : o.levels) {
        engine::Result<std::shared_ptr<Skyhop::ILevelInfo>> level = Skyhop::PlayableLevels::Resolve(name);
        if (!level.ok()) {
            error = level.error();
            return {};
        }
        out.push_back({name, std::move(level).value()});
    }
    if (o.all)
        for (const Skyhop::LevelTools::ShippedLevel& shipped : Skyhop::LevelTools::ShippedLevels()) {
            std::shared_ptr<Skyhop::ILevelInfo> level = Skyhop::PlayableLevels::ById(shipped.id);
            if (!level) {
                error = "the shipped level " + shipped.id + " is not in the resources";
                return {};
            }
            out.push_back({shipped.id, std::move(level)});
        }
    for (const std::string& folder : o.packs) {
        std::error_code ec;
        std::vector<std::filesystem::path> archives;
        for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
            if (entry.path().extension() == ".zip") archives.push_back(entry.path());
        // A folder that can't be opened sets `ec` and gives no entries; a folder without archives
        // is refused too, so a mistyped path doesn't pass as a check of nothing.
        if (ec || archives.empty()) {
            error = "no pack archives in " + folder + (ec ? ": " + ec.message() : "");
            return {};
        }
        // Directory order is unspecified. A target's index goes into its jitter seed, so sorting
        // keeps both the report and the jittered frames repeatable.
        std::sort(archives.begin(), archives.end());
        for (const std::filesystem::path& zip : archives) {
            engine::Result<std::shared_ptr<Skyhop::ILevelsList>> pack = Skyhop::PackArchive::Read(zip);
            if (!pack.ok()) {
                error = zip.string() + ": " + pack.error();
                return {};
            }
            for (const std::shared_ptr<Skyhop::ICommunityLevelInfo>& level : pack.value()->levels())
                out.push_back({zip.filename().string() + ":" + level->id(), level});
        }
    }
    for (int i = 0; i < o.courses; ++i) {
        // Seed 5 with three courses gives seeds 5, 6 and 7; the unsigned sum wraps past the 32-bit
        // maximum.
        Skyhop::LevelTools::SmallCourse course =
            Skyhop::LevelTools::MakeSmallCourse(o.seed + std::uint32_t(i));
        // The last value, false, is `promised`: a course the solver can't pass is counted but
        // doesn't fail the check.
        out.push_back({course.description,
                       std::make_shared<Skyhop::TextLevelInfo>("course_" + std::to_string(o.seed + std::uint32_t(i)),
                                                               0, course.map.ToJson()),
                       false});
    }
    return out;
}

std::string Seconds(double s) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.3f s", s);
    return buf;
}

}  // namespace

std::string FrameClock::Describe() const {
    char buf[64];
    const double per = 1.0 / seconds;
    // The tolerance absorbs rounding in 1/N: 0.0125 prints as "1/80 s", while 0.016 is 62.5 frames
    // a second and prints as "0.01600 s".
    if (std::abs(per - std::round(per)) < 1e-6)
        std::snprintf(buf, sizeof buf, "1/%.0f s", per);
    else
        std::snprintf(buf, sizeof buf, "%.5f s", seconds);
    return jitter ? "frames jittered from 1/240 s up to " + std::string(buf) + " (seed " + std::to_string(seed) + ")"
                  : std::string(buf);
}

// Splits at the first slash and requires each number to use up its whole text, so "1/60" gives
// 0.01667 while "1/60s" and "1/60/2" give none.
std::optional<double> ParseFrameTime(const std::string& text) {
    char* end = nullptr;
    const std::size_t slash = text.find('/');
    double value = 0;
    if (slash == std::string::npos) {
        value = std::strtod(text.c_str(), &end);
        if (end == text.c_str() || *end != '\0') return std::nullopt;
    } else {
        const std::string a = text.substr(0, slash), b = text.substr(slash + 1);
        const double num = std::strtod(a.c_str(), &end);
        // strtod on an empty string stops at its terminator, which looks like a full parse, hence
        // the separate test for "/60" and "1/".
        if (a.empty() || *end != '\0') return std::nullopt;
        const double den = std::strtod(b.c_str(), &end);
        if (b.empty() || *end != '\0' || den == 0) return std::nullopt;
        value = num / den;
    }
    // Written as a negation so that NaN is refused as well; frames longer than one second are
    // refused too.
    if (!(value > 0) || value > 1.0) return std::nullopt;
    return value;
}

int RunRouteCheck(const RouteCheckOptions& options) {
    // Warnings and errors still show; a line per ad shown in every run would bury the verdicts.
    engine::Log::SetStderrLevel(engine::LogLevel::Warning);
    std::vector<FrameClock> clocks;
    for (const std::string& text : options.frameTimes) {
        const bool jitter = !text.empty() && text[0] == '~';
        const std::optional<double> dt = ParseFrameTime(jitter ? text.substr(1) : text);
        // Jitter needs room above the shortest frame: "1/240" is accepted, "~1/240" is not.
        if (!dt || (jitter && *dt <= ShortestFrame)) {
            std::fprintf(stderr, "skyhop level check: '%s' is not a frame time (seconds, 1/N, or ~1/N for frames "
                                 "jittered up to it)\n", text.c_str());
            return 2;
        }
        clocks.push_back({*dt, jitter, 1});
    }
    std::string error;
    const std::vector<CheckTarget> targets = Targets(options, error);
    if (!error.empty()) {
        std::fprintf(stderr, "skyhop level check: %s\n", error.c_str());
        return 2;
    }
    if (targets.empty() || clocks.empty()) {
        std::fprintf(stderr, "skyhop level check: nothing to check (name levels, --all, --packs or --courses)\n");
        return 2;
    }

    // One count per clock, in the order of `clocks`; `proven` is the total that each is printed
    // against.
    std::vector<int> finished(clocks.size(), 0);
    int proven = 0, unproven = 0, failures = 0;
    for (std::size_t t = 0; t < targets.size(); ++t) {
        const CheckTarget& target = targets[t];
        // A map that can't be read or parsed is a failure even for a generated course; only an
        // unsolvable one may be excused.
        std::optional<std::string> text = target.level->levelData();
        if (!text) {
            std::printf("%s: the map can't be read\n", target.name.c_str());
            ++failures;
            continue;
        }
        std::optional<Skyhop::LevelTools::SolveResult> solved;
        try {
            const Skyhop::LevelTools::LevelWorld world(Cubist::VoxelUtils::ReadMapFileObject(*text));
            solved = Skyhop::LevelTools::Solve(world);
        } catch (const std::exception& e) {
            std::printf("%s: the map does not read: %s\n", target.name.c_str(), e.what());
            ++failures;
            continue;
        }
        // Without a route there is nothing to play, so the level is left out of `proven` and of
        // every clock's count.
        if (!solved->passable) {
            // A generated course may be impossible; a level we ship or were asked about may not.
            ++unproven;
            if (target.promised) {
                ++failures;
                std::printf("%s: the solver finds no way to a finish (%s)\n", target.name.c_str(),
                            solved->reason.c_str());
            }
            continue;
        }
        ++proven;
        for (std::size_t c = 0; c < clocks.size(); ++c) {
            FrameClock clock = clocks[c];
            // Mixing in the target's index gives levels different jitter from one seed, yet the
            // same options repeat the same frames. The failure line shows this mixed seed, the
            // closing counts the original one.
            clock.seed = Skyhop::LevelTools::Random::Mix(clock.seed, t);
            const RunOutcome run = PlayOnce(target.level, solved->route, clock);
            // Reaching Finish decides the verdict; the runner's problems are printed only for runs
            // that didn't.
            if (run.finished) {
                ++finished[c];
                continue;
            }
            ++failures;
            std::printf("%s at %s: ended in %s after %s of the %s route, the player at (%.3f, %.3f, %.3f)",
                        target.name.c_str(), clock.Describe().c_str(), run.state.empty() ? "nothing" : run.state.c_str(),
                        Seconds(run.seconds).c_str(), Seconds(solved->metrics.time).c_str(), run.where.x, run.where.y,
                        run.where.z);
            for (const std::string& p : run.problems) std::printf("; %s", p.c_str());
            std::printf("\n");
            // Shows each failure as it happens, even when stdout is a buffered pipe.
            std::fflush(stdout);
        }
    }
    for (std::size_t c = 0; c < clocks.size(); ++c)
        std::printf("skyhop level check: %d of %d proven levels reach Finish along their routes at %s\n", finished[c],
                    proven, clocks[c].Describe().c_str());
    if (unproven > 0) std::printf("skyhop level check: %d not proven passable by the solver, not played\n", unproven);
    // Counts failed runs as well as failed levels, so one level missing Finish at two clocks adds
    // two.
    return failures == 0 ? 0 : 1;
}

}  // namespace Skyhop::Cli
