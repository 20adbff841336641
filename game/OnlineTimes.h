#pragma once

// The online boards of best times: a new best run goes to the content server, which replays it and keeps
// it only when the time is real (see levels/RunTime.h); a level's board comes back as the top times and
// the player's place. Every request may fail: a board that does not come is simply not shown.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/async/Single.h"

namespace Skyhop {

// One place on a level's board.
struct OnlineTime {
    int rank = 0;  // 1 is the fastest
    std::int64_t id = 0;
    std::string nick;
    double seconds = 0;
};

// A level's board: its fastest times in order, and the asking player's own place when there is one.
struct OnlineBoard {
    std::string level;
    std::vector<OnlineTime> times;
    std::optional<OnlineTime> you;
};

// What the server said of a run sent to it.
struct OnlineSubmitResult {
    bool stored = false;  // a new best on the board
    std::string message;  // the server's reason when it was not stored, or the failure
};

class OnlineTimes {
public:
    // The runs address from the remote configuration ("" while there is none).
    static std::string RunsUrl();
    // The body of a run sent to `runsUrl`: level id, the SHA-256 of the map text played, the route script,
    // the time and the player's name.
    static std::string RunJson(const std::string& level, std::string_view mapText, const std::string& route,
                               double seconds, const std::string& nick);
    // Sends the run; `done` gets the answer on the main thread.
    static engine::Subscription Submit(const std::string& runsUrl, const std::string& body,
                                       std::function<void(OnlineSubmitResult)> done);
    // Asks for a level's board (with the player's place when `nick` is set); `done` gets it on the main
    // thread, or nothing when the server did not answer with one.
    static engine::Subscription FetchBoard(const std::string& runsUrl, const std::string& level,
                                           const std::string& nick,
                                           std::function<void(std::optional<OnlineBoard>)> done);
    // Asks for the route of a run on a board.
    static engine::Subscription FetchRoute(const std::string& runsUrl, std::int64_t id,
                                           std::function<void(std::optional<std::string>)> done);
    // A board from the server's JSON, or nothing when it is not one.
    static std::optional<OnlineBoard> ParseBoard(std::string_view json);
    // The line on the level-passed panel: "Best online: 0:07.73 by Ann — you are 12th" (the player's part
    // only when placed); empty for an empty board.
    static std::string Describe(const OnlineBoard& board);
    // A place as the device language writes it: 1st, 2nd, 3rd, 4th, 11th, 12th, 21st in English.
    static std::string Ordinal(int n);
};

}  // namespace Skyhop
