// Runs are believed only once replayed: the level's map is the server's own (a published archive or a
// shipped level), the route is played through the same movement code as the game, and the claimed time
// must be the replay's to half a step. Easy to get wrong: a route's length is checked before it is
// expanded, since its end may be written as far off as a number goes.
#include "server/RunVerifier.h"

#include <cmath>
#include <cstdio>
#include <exception>
#include <string_view>
#include <vector>

#include "content/PackArchive.h"
#include "engine/core/Log.h"
#include "engine/data/Files.h"
#include "engine/kit/MovementConstants.h"
#include "leveltools/RouteScript.h"
#include "leveltools/RunTime.h"
#include "leveltools/SolveCommand.h"
#include "server/TextUtils.h"
#include "voxel/VoxelUtils.h"

namespace fs = std::filesystem;

namespace Skyhop::Server {

namespace {

// Counts worlds, not bytes. Beyond it WorldOf drops the one used longest ago.
constexpr std::size_t MaxWorldsHeld = 32;
// The largest shipped map read (the generator's biggest are a few MiB).
constexpr std::uint64_t MaxShippedMapBytes = 64ull * 1024 * 1024;

// The version in an archive's name, "<packId>-<version>.zip"; 0 when it has none.
int ArchiveVersion(const std::string& fileName, const std::string& packId) {
    // The 4 is the length of ".zip", which ScanPacks has already checked. For "sky-12.zip" and
    // pack "sky" the prefix takes 4 of 10 characters and the ending 4, leaving "12". At most 9
    // digits are taken, so stoi stays within a 32-bit int.
    const std::string prefix = packId + "-";
    if (fileName.rfind(prefix, 0) != 0) return 0;
    const std::string digits = fileName.substr(prefix.size(), fileName.size() - prefix.size() - 4);
    if (digits.empty() || digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos)
        return 0;
    return std::stoi(digits);
}

// Shipped ids in their one written form ("2018_7"): the resource path would also take "2018_7_x" or
// "2018_+7", which must not be other names for the same level.
bool IsShippedLevelId(const std::string& id) {
    // Accepts one to six digits after the first underscore, with no leading zero: in "2018_7" the
    // underscore is at 4 and 6 - 4 = 2 is within 7. What stands before the underscore is judged by
    // LevelResourcePath.
    const std::size_t us = id.find('_');
    if (us == std::string::npos || us + 1 >= id.size() || id[us + 1] == '0') return false;
    if (id.find_first_not_of("0123456789", us + 1) != std::string::npos || id.size() - us > 7) return false;
    return !LevelTools::LevelResourcePath(id).empty();
}

std::string Seconds3(double seconds) {
    char text[48];
    std::snprintf(text, sizeof text, "%.3f", seconds);
    return text;
}

}  // namespace

// Rounds to whole milliseconds for answers and logs: 12.34567 becomes 12346 / 1000 = 12.346.
// CheckRun compares the unrounded replay time instead.
double RunSeconds(long steps) {
    return std::round(LevelTools::StepsToSeconds(steps) * 1000.0) / 1000.0;
}

LevelMaps::LevelMaps(fs::path root, fs::path shipped)
    : mRoot(std::move(root)), mShipped(std::move(shipped)) {}

// Called with mMutex held, since it changes mArchives and mPackLevels. An archive is read once per
// name, so new content is noticed only under a new name.
void LevelMaps::ScanPacks() {
    std::error_code ec;
    std::vector<std::string> fresh;
    // When the folder cannot be opened ec is set and the loop does not run, which leaves the
    // levels already held in place.
    for (fs::directory_iterator it(mRoot / "packs", ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.size() > 4 && name.compare(name.size() - 4, 4, ".zip") == 0 && name[0] != '.' &&
            !mArchives.count(name))
            fresh.push_back(name);
    }
    for (const std::string& name : fresh) {
        auto bytes = engine::Files::ReadRegularFile(mRoot / "packs" / name, Content::MaxUncompressedBytes);
        auto pack = bytes ? Content::ReadPackArchive(bytes.value())
                          : engine::Result<Content::PackContent>::Failure(bytes.error());
        // Recorded for a failed archive too, so a broken one is warned about once and not read
        // again on each run.
        mArchives[name] = pack.ok();
        if (!pack) {
            engine::Log::Warning("runs: the archive packs/" + name + " is not read: " + pack.error());
            continue;
        }
        const int version = ArchiveVersion(name, pack.value().packId);
        for (Content::PackLevel& level : pack.value().levels) {
            auto& held = mPackLevels[level.info.id];
            // The entry may have just been made by operator[], which its empty text shows. A held
            // higher version stays, whatever order the folder lists its files in; an equal one is
            // replaced.
            if (!held.text.empty() && held.version > version) continue;
            // The members in the braces are evaluated left to right, so the digest is taken before
            // the text is moved out. Swapping them would hash a moved-from string.
            held = Source{Sha256Hex(level.mapText), std::move(level.mapText), version, {}, 0};
        }
    }
}

std::optional<LevelMaps::Source> LevelMaps::Shipped(const std::string& id) {
    if (mShipped.empty() || !IsShippedLevelId(id)) return std::nullopt;
    // The id reaches a path only after IsShippedLevelId has accepted it.
    const fs::path file = mShipped / (LevelTools::LevelResourcePath(id) + ".json");
    std::error_code ec;
    // Time and size are taken before the text is read. If the file is replaced in between, the
    // stored stamps are the old ones, so the next call sees a difference and reads again.
    const auto mtime = fs::last_write_time(file, ec);
    if (ec) return std::nullopt;
    const auto size = fs::file_size(file, ec);
    if (ec) return std::nullopt;
    // A rebuilt asset is read again; otherwise the file is read once.
    if (auto it = mShippedLevels.find(id);
        it != mShippedLevels.end() && it->second.mtime == mtime && it->second.size == size)
        return it->second;
    auto text = engine::Files::ReadRegularFile(file, MaxShippedMapBytes);
    if (!text) {
        engine::Log::Warning("runs: the shipped map " + file.string() + " is not read: " + text.error());
        return std::nullopt;
    }
    Source source{Sha256Hex(text.value()), std::move(text).value(), -1, mtime, size};
    mShippedLevels[id] = source;
    return source;
}

// Worlds are kept by the digest of their map, so two ids with the same map share one, and a
// changed map can never meet its old world. On failure it returns null and fills problem, which
// must not be null.
std::shared_ptr<const LevelTools::LevelWorld> LevelMaps::WorldOf(const Source& source, std::string* problem) {
    {
        std::lock_guard lock(mMutex);
        for (auto it = mWorlds.begin(); it != mWorlds.end(); ++it)
            if (it->first == source.sha256) {
                // Moves the entry to the front, keeping the list in order of last use. Splicing
                // within a list leaves the iterator valid, so it can still be read afterwards.
                mWorlds.splice(mWorlds.begin(), mWorlds, it);
                return it->second;
            }
    }
    // Built outside the lock: a large map takes a while, and other levels' runs need not wait for it.
    std::shared_ptr<const LevelTools::LevelWorld> world;
    // Two workers may build the same map at once, as neither finds it held; both results are equal
    // and each worker uses its own. A failure is not remembered, so the next run on that map tries
    // again.
    try {
        world = std::make_shared<const LevelTools::LevelWorld>(
            Cubist::VoxelUtils::ReadMapFileObject(source.text));
    } catch (const std::exception& e) {
        *problem = std::string("the server's map of this level cannot be read: ") + e.what();
        return nullptr;
    }
    std::lock_guard lock(mMutex);
    mWorlds.emplace_front(source.sha256, world);
    // Each call adds one entry under the lock, so removing one is enough. A replay still using the
    // dropped world keeps it alive through its shared pointer.
    if (mWorlds.size() > MaxWorldsHeld) mWorlds.pop_back();
    return world;
}

// Nothing means the level is unknown. A level that is known but cannot be played comes back with
// problem filled, and its world may then be null, so callers must look at problem first.
std::optional<HeldLevel> LevelMaps::Find(const std::string& id) {
    std::optional<Source> source;
    {
        std::lock_guard lock(mMutex);
        ScanPacks();
        // A level from a pack wins over a shipped one with the same id. The source is copied out
        // because another thread's scan may replace the entry once the lock is released.
        if (auto it = mPackLevels.find(id); it != mPackLevels.end())
            source = it->second;
        else
            source = Shipped(id);
    }
    if (!source) return std::nullopt;
    HeldLevel held;
    held.sha256 = source->sha256;
    held.world = WorldOf(*source, &held.problem);
    if (held.world && !held.world->playableProblem().empty())
        held.problem = "the server's map of this level is not playable: " + held.world->playableProblem();
    return held;
}

RunCheck CheckRun(const LevelTools::LevelWorld& world, const std::string& route, double claimedSeconds,
                  std::chrono::steady_clock::time_point deadline) {
    RunCheck check;
    auto script = LevelTools::ParseRouteScript(route);
    if (!script) {
        check.reason = "the route does not parse: " + script.error();
        return check;
    }
    // Measured before expanding: a route's end may be written as far off as a number goes.
    const double duration = script.value().Duration();
    // Written as a negated <= so that a NaN duration is refused too. The first test is a coarse
    // bound, one step wider than the limit, which keeps huge values away from StepIndex; the
    // second applies the exact limit.
    if (!(duration <= LevelTools::StepsToSeconds(MaxRunSteps + 1)) ||
        LevelTools::StepIndex(duration) > MaxRunSteps) {
        check.reason = "the route is longer than 10 minutes";
        return check;
    }
    const auto steps = LevelTools::ExpandRoute(script.value(), world.startYaw());
    const LevelTools::RunTiming timing = LevelTools::TimeRun(world, steps, deadline);
    // Tested before finished: a replay cut off by the deadline says nothing about the route, so it
    // must not be refused as one that fails.
    if (timing.timedOut) {
        check.timedOut = true;
        check.reason = "the server could not replay the run in time; try again later";
        return check;
    }
    if (!timing.finished) {
        check.reason = timing.failure;
        return check;
    }
    const long runSteps = LevelTools::RunSteps(timing.firstActive, timing.finishStep);
    const double halfStep = double(engine::MovementConstants::FixedStep) / 2;
    // Less than half a step either way lets a claim match only one step count. Were a step 0.02 s,
    // a replay of 10.00 s would accept 10.009 but not 10.01. The negation also refuses a NaN
    // claim.
    if (!(std::abs(claimedSeconds - timing.seconds) < halfStep)) {
        check.reason =
            "the run takes " + Seconds3(timing.seconds) + " s, not " + Seconds3(claimedSeconds) + " s";
        return check;
    }
    check.real = true;
    check.steps = runSteps;
    return check;
}

// At least one worker is made, as a negative count would become a huge number in the cast.
RunVerifier::RunVerifier(std::shared_ptr<IRunBoard> board, std::unique_ptr<LevelMaps> maps, RunLimits limits)
    : mBoard(std::move(board)),
      mMaps(std::move(maps)),
      mLimits(limits),
      mPool(static_cast<std::size_t>(limits.workers > 0 ? limits.workers : 1)) {}

RunVerifier::~RunVerifier() {
    // Runs still waiting see this and return without calling done; a replay already under way goes
    // on. The pool's tasks use the other members through this, so those must live until the tasks
    // are over.
    mStopping = true;
}

// When it returns true, done is called later on a pool thread, unless the verifier is stopping
// first; when false, done is never called.
bool RunVerifier::Submit(RunClaim claim, std::function<void(RunOutcome)> done) {
    // fetch_add gives the count before this run: with maxQueued 2, a third waiting run sees 2,
    // takes its count back and is turned away. Adding first keeps two threads from both taking the
    // last place.
    if (mQueued.fetch_add(1) >= mLimits.maxQueued) {
        --mQueued;
        return false;
    }
    const auto queuedAt = std::chrono::steady_clock::now();
    mPool.Submit([this, queuedAt, claim = std::move(claim), done = std::move(done)] {
        // The count covers waiting runs only, so a place is freed as soon as a worker picks the
        // run up.
        --mQueued;
        if (mStopping) return;
        // Its sender has waited long enough; an answer now beats a replay that comes later still.
        if (std::chrono::duration<double>(std::chrono::steady_clock::now() - queuedAt).count() >
            mLimits.maxWaitSeconds) {
            done({RunOutcome::Kind::Busy,
                  "the server is busy replaying other runs; try again in a moment",
                  {}});
            return;
        }
        RunOutcome outcome;
        try {
            outcome = Verify(claim);
        } catch (const std::exception& e) {
            engine::Log::Error(std::string("runs: a replay failed: ") + e.what());
            outcome = RunOutcome{RunOutcome::Kind::Failed, "the server failed on this run", {}};
        }
        // Kept outside the try, so an exception thrown by done is not taken for a failed replay
        // and answered a second time.
        done(std::move(outcome));
    });
    return true;
}

RunOutcome RunVerifier::Verify(const RunClaim& claim) {
    using Kind = RunOutcome::Kind;
    // The clock starts when a worker takes the run, not when it was queued, and time spent loading
    // the map counts against it.
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                               std::chrono::duration<double>(mLimits.seconds));
    // Only a well-formed id is named back: the sender's text could be anything.
    if (!Content::IsValidId(claim.level)) return {Kind::Refused, "the level is unknown to this server", {}};
    std::optional<HeldLevel> held = mMaps->Find(claim.level);
    if (!held) return {Kind::Refused, "the level " + claim.level + " is unknown to this server", {}};
    // An empty problem also means the world is not null, which the dereference in the CheckRun
    // call relies on.
    if (!held->problem.empty()) return {Kind::Refused, held->problem, {}};
    // A route proves nothing on another map, so this comes before any replay.
    if (claim.mapSha256 != held->sha256)
        return {Kind::Refused,
                "the map is not this server's map of " + claim.level + " (SHA-256 " + held->sha256 + ")",
                {}};
    const RunCheck check = CheckRun(*held->world, claim.route, claim.seconds, deadline);
    // A timeout becomes Busy, which tells the sender to try again, while a route that fails
    // becomes Refused.
    if (check.timedOut) return {Kind::Busy, check.reason, {}};
    if (!check.real) return {Kind::Refused, check.reason, {}};
    // The steps come from the replay and the digest from the server's own map; the claimed seconds
    // are not stored.
    const NewRun run{claim.level, claim.nick, check.steps, held->sha256, claim.route, claim.address};
    const auto now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    auto submitted = mBoard->Submit(run, static_cast<std::int64_t>(now));
    if (!submitted) {
        engine::Log::Error("runs: a real run is not stored: " + submitted.error());
        return {Kind::Failed, "the run board is unavailable; try again later", {}};
    }
    // In both cases best is the nick's stored run, either this one or the earlier one it did not
    // beat.
    return {submitted.value().stored ? Kind::Stored : Kind::NotFaster, "", submitted.value().best};
}

}  // namespace Skyhop::Server
