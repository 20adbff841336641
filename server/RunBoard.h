#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/data/Result.h"

// The best times of each level: one verified run per (level, nick), kept beside the review queue. Only this
// interface is seen by the server and the `runs` commands, so another store can stand in as for the queue.

namespace Skyhop::Server {

// A run the server replayed and found real.
struct NewRun {
    std::string level;
    std::string nick;
    long steps = 0;         // fixed steps from the first move to the finish, both counted
    std::string mapSha256;  // of the map it was replayed on
    std::string route;      // the route script as sent
    std::string address;    // the sender's
};

// One stored run (the route only where asked for).
struct RunRecord {
    std::int64_t id = 0;
    std::string level;
    std::string nick;
    long steps = 0;
    std::int64_t submittedAt = 0;  // seconds since 1970, UTC
    std::string mapSha256;
    std::string address;
    int rank = 0;  // on its level's board, 1 = fastest; ties go to the earlier run
};

// What a submission did: stored as the nick's new best (with its id and rank), or not, because the nick's
// stored best is as fast or faster (that best in `best`).
struct RunSubmission {
    bool stored = false;
    RunRecord best;
};

class IRunBoard {
public:
    virtual ~IRunBoard() = default;
    // Keeps the run when it is the nick's first on the level or faster than the stored one (which it
    // replaces, under a new id); in one transaction, so two runs of one nick at once cannot both stay.
    virtual engine::Result<RunSubmission> Submit(const NewRun& run, std::int64_t submittedAt) = 0;
    // The level's fastest runs, at most limit (0: all), fastest first, ties by the earlier run.
    virtual engine::Result<std::vector<RunRecord>> Board(const std::string& level, int limit) = 0;
    // The nick's run on the level with its rank, or nothing.
    virtual engine::Result<std::optional<RunRecord>> Place(const std::string& level,
                                                           const std::string& nick) = 0;
    // A run's route script, or nothing when there is no such run.
    virtual engine::Result<std::optional<std::string>> Route(std::int64_t id) = 0;
    // Removes a run; false inside when there is no such run.
    virtual engine::Result<bool> Remove(std::int64_t id) = 0;
};

}  // namespace Skyhop::Server
