/*
 * Talks to the server that keeps the boards of best times, and turns its answers into a line of
 * text for the player. The class holds no state: the caller takes the address from RunsUrl and
 * passes it to Submit, FetchBoard or FetchRoute, which derive their own addresses from it.
 * Requests share one timeout and report through a callback, where a failure arrives as an empty
 * optional or as a result that is not stored. FetchBoard hands the body to ParseBoard, and
 * Describe words the board that comes out.
 */
#include "game/OnlineTimes.h"

#include <chrono>

#include "engine/core/Log.h"
#include "engine/data/Format.h"
#include "engine/data/Hash.h"
#include "engine/data/Json.h"
#include "engine/net/WebRequest.h"
#include "game/BestTimes.h"
#include "game/LevelInfoPanel.h"
#include "services/remoteconfig/RemoteConfig.h"

namespace Skyhop {

namespace {

// Boards are a nicety beside play: a slow server is given up on soon.
constexpr std::chrono::milliseconds BoardTimeout{8000};

// The level id as one path segment of the boards' address (ids are letters, digits, '_' and '-').
std::string PathSegment(std::string_view id) {
    // Works byte by byte, so a UTF-8 letter becomes several escapes: the two bytes C3 A9 give
    // "%C3%A9". A '/' becomes "%2F" and can't split the path. FetchBoard uses it for the player's
    // name in the query too, where a space becomes "%20" and '&' becomes "%26".
    std::string out;
    for (char c : id) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                           c == '-' || c == '.';
        if (plain) {
            out += c;
        } else {
            static constexpr char Hex[] = "0123456789ABCDEF";
            out += '%';
            // The cast matters where char is signed: byte C3 would be negative and the shift would
            // index before the table. As an unsigned 195 it gives 195 >> 4 = 12, 'C', and 195 & 15
            // = 3, '3'.
            out += Hex[std::uint8_t(c) >> 4];
            out += Hex[std::uint8_t(c) & 15];
        }
    }
    return out;
}

// ".../api/runs" -> ".../api"; the boards live beside the runs.
std::string ApiBase(const std::string& runsUrl) {
    // Only the last segment is cut, so the address must not end in a slash: ".../api/runs/" would
    // give ".../api/runs". An address with no slash comes back unchanged.
    const std::size_t slash = runsUrl.rfind('/');
    return slash == std::string::npos ? runsUrl : runsUrl.substr(0, slash);
}

// Turns one JSON entry into a place, or into nothing when a needed field is missing or has the
// wrong type. A missing name is accepted and left empty, but a name that is present must be a
// string.
std::optional<OnlineTime> TimeOf(const engine::json::Value& v) {
    if (!v.IsObject()) return std::nullopt;
    const engine::json::Value* rank = v.Find("rank");
    const engine::json::Value* id = v.Find("id");
    const engine::json::Value* nick = v.Find("nick");
    const engine::json::Value* seconds = v.Find("seconds");
    // The player's own place may leave the name out: it is theirs.
    if (!rank || !rank->IsInteger() || !id || !id->IsInteger() || (nick && !nick->IsString()) || !seconds ||
        !seconds->IsNumber())
        return std::nullopt;
    OnlineTime t;
    t.rank = int(rank->AsInt64());
    t.id = id->AsInt64();
    if (nick) t.nick = nick->AsString();
    t.seconds = seconds->AsDouble();
    // The negated comparison also rejects NaN, which `t.seconds < 0` would let through. A time of
    // exactly 0 passes.
    if (t.rank < 1 || !(t.seconds >= 0)) return std::nullopt;
    return t;
}

}  // namespace

std::string OnlineTimes::RunsUrl() {
    return RemoteConfig::instance()->LevelRunsUrl();
}

std::string OnlineTimes::RunJson(const std::string& level, std::string_view mapText, const std::string& route,
                                 double seconds, const std::string& nick) {
    engine::json::Value v = engine::json::Value::MakeObject();
    v.Set("level", level);
    // The hash covers the exact bytes of the text, so `mapText` must be the text that was played:
    // one changed byte, even a line ending, gives a different hash.
    v.Set("mapSha256", engine::Sha256Hex(mapText));
    v.Set("route", route);
    v.Set("seconds", seconds);
    v.Set("nick", nick);
    return engine::json::Write(v);
}

engine::Subscription OnlineTimes::Submit(const std::string& runsUrl, const std::string& body,
                                         std::function<void(OnlineSubmitResult)> done) {
    return engine::WebRequest::Post(runsUrl, body, "application/json")
        .SetTimeout(BoardTimeout)
        .Send([done = std::move(done)](engine::WebResponse r) {
            OnlineSubmitResult result;
            // Only 201 counts as stored. Another success status, such as 200, goes down the same
            // path as a refusal and gets a message.
            result.stored = r.status == 201;
            if (!result.stored) {
                engine::json::Result<engine::json::Value> parsed = engine::json::Parse(r.body);
                const engine::json::Value* reason = nullptr;
                // A body that is not a JSON object is no error here: `reason` stays null and the
                // message is made from the response itself.
                if (parsed.ok() && parsed.value().IsObject()) {
                    reason = parsed.value().Find("reason");
                    if (!reason) reason = parsed.value().Find("error");
                }
                // The server's own words come first, then the request's error, and the bare status
                // when there is neither, as in "the server answered 503".
                result.message = reason && reason->IsString() ? reason->AsString()
                                 : r.error.empty()             ? "the server answered " + std::to_string(r.status)
                                                               : r.error;
                engine::Log::Info("OnlineTimes: the run was not put on the board: " + result.message);
            }
            done(std::move(result));
        });
}

engine::Subscription OnlineTimes::FetchBoard(const std::string& runsUrl, const std::string& level,
                                             const std::string& nick,
                                             std::function<void(std::optional<OnlineBoard>)> done) {
    // For runs at ".../api/runs", level "2018_1" and the name "Ann" this makes
    // ".../api/levels/2018_1/times?nick=Ann".
    std::string url = ApiBase(runsUrl) + "/levels/" + PathSegment(level) + "/times";
    if (!nick.empty()) url += "?nick=" + PathSegment(nick);
    return engine::WebRequest::Get(url).SetTimeout(BoardTimeout).Send([done = std::move(done)](engine::WebResponse r) {
        if (!r.Ok()) {
            engine::Log::Info("OnlineTimes: no board: " + (r.error.empty() ? std::to_string(r.status) : r.error));
            done(std::nullopt);
            return;
        }
        done(ParseBoard(r.body));
    });
}

engine::Subscription OnlineTimes::FetchRoute(const std::string& runsUrl, std::int64_t id,
                                             std::function<void(std::optional<std::string>)> done) {
    // Routes lie under the runs address itself, so ApiBase is not used: run 42 is at
    // ".../api/runs/42/route".
    const std::string url = runsUrl + "/" + std::to_string(id) + "/route";
    return engine::WebRequest::Get(url).SetTimeout(BoardTimeout).Send([done = std::move(done)](engine::WebResponse r) {
        if (!r.Ok()) {
            done(std::nullopt);
            return;
        }
        // An empty body still arrives as a value; only a failed request gives nullopt.
        done(std::move(r.body));
    });
}

std::optional<OnlineBoard> OnlineTimes::ParseBoard(std::string_view json) {
    engine::json::Result<engine::json::Value> parsed = engine::json::Parse(json);
    if (!parsed.ok() || !parsed.value().IsObject()) return std::nullopt;
    const engine::json::Value& root = parsed.value();
    const engine::json::Value* level = root.Find("level");
    const engine::json::Value* times = root.Find("times");
    // Without a level name and a list of times the whole answer is refused, while a bad entry in
    // the list costs just that entry.
    if (!level || !level->IsString() || !times || !times->IsArray()) return std::nullopt;
    OnlineBoard board;
    board.level = level->AsString();
    // The server's order is kept and nothing sorts here, so the first entry is the fastest only
    // because the server sends it first. Describe relies on that.
    for (const engine::json::Value& item : times->Items())
        if (std::optional<OnlineTime> t = TimeOf(item)) board.times.push_back(std::move(*t));
    // A missing, null or malformed "you" leaves the place unset, and the board is still good.
    if (const engine::json::Value* you = root.Find("you"); you && !you->IsNull()) board.you = TimeOf(*you);
    return board;
}

std::string OnlineTimes::Ordinal(int n) {
    // The English classes (1st, 2nd, 3rd, the rest); each language writes its own pattern for each.
    const int tens = n % 100, ones = n % 10;
    // The teens are tested first, because 11, 12 and 13 end in 1, 2 and 3 but take the general
    // form. So 21 gives "ordinal_one", while 112 has 112 % 100 = 12 and gives "ordinal_other".
    const char* key = (tens >= 11 && tens <= 13) ? "ordinal_other"
                      : ones == 1                ? "ordinal_one"
                      : ones == 2                ? "ordinal_two"
                      : ones == 3                ? "ordinal_few"
                                                 : "ordinal_other";
    return engine::FormatPattern(LevelInfoPanel::Localised(key), n);
}

std::string OnlineTimes::Describe(const OnlineBoard& board) {
    if (board.times.empty()) return {};
    const OnlineTime& best = board.times.front();
    std::string line = engine::FormatPattern(LevelInfoPanel::Localised("best_online"),
                                             BestTimes::Format(float(best.seconds)), best.nick);
    // The rank is worded by Ordinal first, so the pattern receives finished text and not a number.
    if (board.you) line += " " + engine::FormatPattern(LevelInfoPanel::Localised("online_place"), Ordinal(board.you->rank));
    return line;
}

}  // namespace Skyhop
