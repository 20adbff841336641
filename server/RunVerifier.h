#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "engine/core/Threads.h"
#include "leveltools/LevelWorld.h"
#include "server/RunBoard.h"

// Best times are only kept once the server has replayed the run on its own map of the level and found the
// time the player claims. The replays run on their own workers, each bounded in steps (a route of at most
// ten minutes) and in wall time, so a crowd of submissions never stalls the server's other answers.

namespace Skyhop::Server {

// Where runs are posted; a run's route and a level's board are under these.
inline constexpr const char* RunsPath = "/api/runs";
inline constexpr const char* LevelsPath = "/api/levels";
// A run's form: its route script and a few fields.
inline constexpr std::size_t MaxRunBodyBytes = 256 * 1024;
// The longest route replayed: ten minutes of fixed steps.
inline constexpr long MaxRunSteps = 10L * 60 * 120;
// Places a level's board shows.
inline constexpr int BoardPlaces = 20;

// What the replays may spend.
struct RunLimits {
    int workers = 2;
    double seconds = 2;          // wall clock per replay
    int maxQueued = 1000;        // runs waiting for a worker; more are turned away (busy)
    double maxWaitSeconds = 30;  // a run that waited longer for a worker is answered busy, not replayed
};

// A level's map as the server holds it.
struct HeldLevel {
    std::string sha256;                               // of the map file's bytes as stored
    std::shared_ptr<const LevelTools::LevelWorld> world;  // nothing when the map cannot be read
    std::string problem;                              // why it cannot be played, when it cannot
};

// The maps of the levels the server knows: every level of the pack archives under root/packs (the newest
// archive of a pack wins) and the shipped levels under an assets root (DIR/<LevelResourcePath(id)>.json).
// Archives published while the server runs are found at the next look-up. Thread-safe.
class LevelMaps {
public:
    LevelMaps(std::filesystem::path root, std::filesystem::path shipped);
    // The level's map, or nothing when the server holds none of that id.
    std::optional<HeldLevel> Find(const std::string& id);

private:
    struct Source {
        std::string sha256;
        std::string text;
        int version = 0;  // of its pack archive; -1 for a shipped file
        std::filesystem::file_time_type mtime{};
        std::uintmax_t size = 0;
    };
    void ScanPacks();
    std::optional<Source> Shipped(const std::string& id);
    std::shared_ptr<const LevelTools::LevelWorld> WorldOf(const Source& source, std::string* problem);

    std::filesystem::path mRoot, mShipped;
    std::mutex mMutex;
    std::map<std::string, bool> mArchives;  // archive names already read (false: unreadable, logged once)
    std::map<std::string, Source> mPackLevels, mShippedLevels;
    // Built worlds by map digest, the most recently used first; a few dozen at most.
    std::list<std::pair<std::string, std::shared_ptr<const LevelTools::LevelWorld>>> mWorlds;
};

// A run as the player claims it.
struct RunClaim {
    std::string level;
    std::string mapSha256;  // lowercase
    std::string route;
    double seconds = 0;
    std::string nick;
    std::string address;
};

// The replay's judgement of a claim against a map.
struct RunCheck {
    bool real = false;
    bool timedOut = false;  // the wall-clock bound came first: nothing is known
    long steps = 0;         // the replayed run's steps, when it finished
    std::string reason;     // why it is refused (or timed out)
};
RunCheck CheckRun(const LevelTools::LevelWorld& world, const std::string& route, double claimedSeconds,
                  std::chrono::steady_clock::time_point deadline);

// A time shown to players: seconds to the millisecond.
double RunSeconds(long steps);

// What became of a claim.
struct RunOutcome {
    enum class Kind { Stored, NotFaster, Refused, Busy, Failed };
    Kind kind = Kind::Failed;
    std::string reason;  // Refused, Busy, Failed: one line for the sender
    RunRecord best;      // Stored: the new best; NotFaster: the stored one
};

// Replays claims on a fixed set of workers and keeps the real ones on the board.
class RunVerifier {
public:
    RunVerifier(std::shared_ptr<IRunBoard> board, std::unique_ptr<LevelMaps> maps, RunLimits limits);
    // Queued claims are dropped unanswered; a running replay ends within its time bound.
    ~RunVerifier();
    RunVerifier(const RunVerifier&) = delete;
    RunVerifier& operator=(const RunVerifier&) = delete;

    // Queues a claim; done gets its outcome on a worker. False (and done is never called) when too many
    // claims wait already.
    bool Submit(RunClaim claim, std::function<void(RunOutcome)> done);
    // The whole judgement of one claim, on the calling thread.
    RunOutcome Verify(const RunClaim& claim);

private:
    std::shared_ptr<IRunBoard> mBoard;
    std::unique_ptr<LevelMaps> mMaps;
    RunLimits mLimits;
    std::atomic<int> mQueued{0};
    std::atomic<bool> mStopping{false};
    engine::ThreadPool mPool;  // last: its workers stop before the rest goes
};

}  // namespace Skyhop::Server
