// The runs endpoints: a posted run goes to the verifier and is answered from its worker once replayed;
// a level's board and a run's route are read from the board at once.
#include <boost/beast/core/string.hpp>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string_view>
#include <variant>

#include "content/PackArchive.h"
#include "engine/data/Json.h"
#include "server/HttpTypes.h"
#include "server/UploadForm.h"

namespace Skyhop::Server {

namespace {

namespace http = boost::beast::http;
using Json = engine::json::Value;

// The JSON answers below, refusals included, are built here, so they carry no-cache: a board may
// change with the next stored run. A caller that needs another header, such as Allow on a 405,
// appends it to the returned answer.
ContentServer::Answer JsonAnswer(unsigned status, const Json& body) {
    ContentServer::Answer a;
    a.status = status;
    a.contentType = "application/json";
    a.headers.emplace_back("Cache-Control", "no-cache");
    a.body = engine::json::Write(body) + "\n";
    return a;
}

ContentServer::Answer JsonRefusal(unsigned status, const std::string& reason) {
    Json body = Json::MakeObject();
    body.Set("error", OneLine(reason));
    return JsonAnswer(status, body);
}

// The value of a query parameter (%XX and '+' decoded), or nothing.
std::optional<std::string> QueryParameter(std::string_view target, std::string_view name) {
    const std::size_t q = target.find('?');
    if (q == std::string_view::npos) return std::nullopt;
    std::string_view query = target.substr(q + 1);
    auto hex = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    // Takes one pair off the front each turn, and the first pair with the name wins:
    // "?nick=a&nick=b" gives "a". The name is compared as written, without decoding.
    while (!query.empty()) {
        const std::size_t amp = query.find('&');
        const std::string_view pair = query.substr(0, amp);
        // The npos case needs its own branch: npos + 1 wraps to 0, which would hand back the whole
        // query and loop forever on the last pair.
        query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
        const std::size_t eq = pair.find('=');
        if (pair.substr(0, eq) != name) continue;
        // A bare "nick" without '=' counts as given but empty, which is different from not being
        // there at all.
        if (eq == std::string_view::npos) return std::string();
        std::string out;
        for (std::size_t i = eq + 1; i < pair.size(); ++i) {
            // Decodes into a fresh string, so a decoded character is never decoded again:
            // "a%2Bb+c" becomes "a+b c", the escaped plus staying a plus.
            if (pair[i] == '+') {
                out += ' ';
            } else if (pair[i] == '%' && i + 2 < pair.size() && hex(pair[i + 1]) >= 0 &&
                       hex(pair[i + 2]) >= 0) {
                // For "%2B" this is 2 * 16 + 11 = 43, the plus sign. A '%' without two hex digits
                // after it falls to the branch below and is kept as it stands, so "100%" stays
                // "100%".
                out += static_cast<char>(hex(pair[i + 1]) * 16 + hex(pair[i + 2]));
                i += 2;
            } else {
                out += pair[i];
            }
        }
        return out;
    }
    return std::nullopt;
}

// The part of path between prefix and suffix, when path is exactly prefix + one segment + suffix.
std::optional<std::string> Segment(const std::string& path, std::string_view prefix,
                                   std::string_view suffix) {
    // Using <= refuses an empty middle and keeps prefix and suffix from overlapping, so the
    // subtraction in the substr below cannot wrap.
    if (path.size() <= prefix.size() + suffix.size() || path.rfind(prefix, 0) != 0 ||
        path.compare(path.size() - suffix.size(), suffix.size(), suffix) != 0)
        return std::nullopt;
    std::string middle = path.substr(prefix.size(), path.size() - prefix.size() - suffix.size());
    if (middle.find('/') != std::string::npos) return std::nullopt;
    return middle;
}

bool IsSha256Hex(const std::string& text) {
    return text.size() == 64 && text.find_first_not_of("0123456789abcdefABCDEF") == std::string::npos;
}

// Touches just A to F, which is enough once IsSha256Hex has accepted the text. RunVerifier::Verify
// compares digests as plain strings, so the claim is brought to one case first.
std::string Lower(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'F') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// The claim a run's body makes, or why the body is refused (400).
std::variant<RunClaim, std::string> ReadClaim(const std::string& body) {
    // The checks run in order and the first problem is the one reported. Only the shape of the
    // claim is judged here; whether the level exists, the map matches and the route parses is left
    // to the verifier's worker, whose refusals are answered with 422 instead of 400.
    auto parsed = engine::json::Parse(body);
    if (!parsed) return "the run is not well-formed JSON: " + parsed.error();
    const Json& run = parsed.value();
    if (!run.IsObject()) return std::string("the run must be a JSON object");
    RunClaim claim;
    struct Text {
        const char* name;
        std::string* value;
    };
    // Each entry ties a JSON name to the member of claim it fills, so a further required string
    // field needs just one more entry. The pointers aim into the local claim, which must not be
    // moved before the loop is done.
    for (const Text& field : {Text{"level", &claim.level}, Text{"mapSha256", &claim.mapSha256},
                              Text{"route", &claim.route}, Text{"nick", &claim.nick}}) {
        const Json* value = run.Find(field.name);
        if (!value) return std::string("missing field \"") + field.name + "\"";
        if (!value->IsString()) return std::string("\"") + field.name + "\" must be a string";
        *field.value = value->AsString();
    }
    const Json* seconds = run.Find("seconds");
    if (!seconds) return std::string("missing field \"seconds\"");
    if (!seconds->IsNumber() || !std::isfinite(seconds->AsDouble()))
        return std::string("\"seconds\" must be a number");
    claim.seconds = seconds->AsDouble();
    if (claim.level.empty()) return std::string("\"level\" is empty");
    if (!IsSha256Hex(claim.mapSha256)) return std::string("\"mapSha256\" must be 64 hex digits");
    claim.mapSha256 = Lower(claim.mapSha256);
    if (auto problem = NickNameProblem("nick", claim.nick)) return *problem;
    return claim;
}

// The long form answers a stored run. The short one is the "you" entry of a board, where the asker
// already knows the level and nick.
Json RunJson(const RunRecord& run, bool withLevel) {
    Json out = Json::MakeObject();
    if (withLevel) {
        out.Set("id", run.id);
        out.Set("level", run.level);
        out.Set("nick", run.nick);
        out.Set("seconds", RunSeconds(run.steps));
        out.Set("rank", run.rank);
    } else {
        out.Set("rank", run.rank);
        out.Set("id", run.id);
        out.Set("seconds", RunSeconds(run.steps));
    }
    return out;
}

// Turns the verifier's outcome into a status: 201 for a new best, 200 for a real run that was not
// faster, 422 for a claim that did not hold, and 503 where the same run may succeed later.
ContentServer::Answer OutcomeAnswer(const RunOutcome& outcome) {
    using Kind = RunOutcome::Kind;
    switch (outcome.kind) {
        case Kind::Stored:
            return JsonAnswer(201, RunJson(outcome.best, true));
        case Kind::NotFaster: {
            Json body = Json::MakeObject();
            body.Set("kept", false);
            char reason[96];
            std::snprintf(reason, sizeof reason, "not faster than your best of %.3f s",
                          RunSeconds(outcome.best.steps));
            body.Set("reason", std::string(reason));
            // This is the stored best, not the time of the run just sent.
            body.Set("seconds", RunSeconds(outcome.best.steps));
            return JsonAnswer(200, body);
        }
        case Kind::Refused:
            return JsonRefusal(422, outcome.reason);
        case Kind::Busy:
        case Kind::Failed:
            return JsonRefusal(503, outcome.reason);
    }
    return JsonRefusal(500, "the server failed on this run");
}

const char* OutcomeWord(RunOutcome::Kind kind) {
    switch (kind) {
        case RunOutcome::Kind::Stored:
            return "kept";
        case RunOutcome::Kind::NotFaster:
            return "not faster";
        case RunOutcome::Kind::Refused:
            return "refused";
        case RunOutcome::Kind::Busy:
            return "not replayed in time";
        case RunOutcome::Kind::Failed:
            return "not stored";
    }
    return "?";
}

}  // namespace

// Returns false, without replying, when the path is none of the three runs endpoints. True means
// the request is taken, though for a posted run the reply may come later, from a worker thread.
bool ContentServer::HandleRuns(const Request& request, const Reply& reply) {
    const auto method = request.message.method();
    const bool get = method == http::verb::get || method == http::verb::head;
    std::optional<std::string> level = Segment(request.path, std::string(LevelsPath) + "/", "/times");
    std::optional<std::string> run = Segment(request.path, std::string(RunsPath) + "/", "/route");
    const bool post = request.path == RunsPath;
    if (!level && !run && !post) return false;
    // The first test catches POST on a read path and any other method on the runs path. The second
    // catches what is left, such as DELETE on a board, where both sides of the first test are
    // false.
    if (post != (method == http::verb::post) || (!post && !get)) {
        Answer a = JsonRefusal(405, post ? "runs are sent with POST" : "only GET and HEAD are answered here");
        a.headers.emplace_back("Allow", post ? "POST" : "GET, HEAD");
        reply(std::move(a));
        return true;
    }
    // This guards the reads as well: GetTimes and GetRunRoute use mRuns without checking it, so
    // mRuns must be set whenever mVerifier is.
    if (!mVerifier) {
        reply(JsonRefusal(503, "this server keeps no runs"));
        return true;
    }
    if (post)
        PostRun(request, reply);
    else
        reply(level ? GetTimes(request, *level) : GetRunRoute(*run));
    return true;
}

void ContentServer::PostRun(const Request& req, const Reply& reply) {
    const bool log = mOptions.logUploads;
    // Captures by reference, so it may only be used while PostRun runs. The callback given to the
    // verifier outlives this call and therefore copies what it needs.
    auto refuse = [&](unsigned status, const std::string& reason) {
        if (log)
            LogLine("run from " + req.address + " refused (" + std::to_string(status) +
                    "): " + OneLine(reason));
        reply(JsonRefusal(status, reason));
    };
    // Asked before the type and body are looked at, so malformed posts go through the limiter too
    // and a refused sender costs no parsing.
    if (!mRunLimiter.Allow(req.address))
        return refuse(429, "too many runs from this address; try again in a minute");
    const std::string contentType = req.Header(http::field::content_type);
    // Drops parameters: "application/json; charset=utf-8" is compared as "application/json".
    // Without a ';' find gives npos and the whole value is kept.
    const std::string_view mediaType = std::string_view(contentType).substr(0, contentType.find(';'));
    if (!boost::beast::iequals(mediaType, "application/json"))
        return refuse(415, "a run must be sent as application/json");
    auto claim = ReadClaim(req.message.body());
    if (auto* problem = std::get_if<std::string>(&claim)) return refuse(400, *problem);
    RunClaim& c = std::get<RunClaim>(claim);
    c.address = req.address;
    // Built before the claim is moved away below. The level is the sender's own text, so it is
    // logged only when it is a valid id and is "?" otherwise.
    const std::string what =
        "run of " + (Content::IsValidId(c.level) ? c.level : std::string("?")) + " from " + req.address;
    // The callback runs on a worker after this function has returned. Either Submit takes the run
    // and the callback replies, or it returns false, never calls the callback, and the refusal
    // below replies; the request is not answered twice.
    const bool queued = mVerifier->Submit(std::move(c), [reply, log, what](RunOutcome outcome) {
        if (log) {
            char seconds[48] = "";
            // Only these two kinds come with a filled best; for the others its steps would be a
            // meaningless 0.
            if (outcome.kind == RunOutcome::Kind::Stored || outcome.kind == RunOutcome::Kind::NotFaster)
                std::snprintf(seconds, sizeof seconds, " (best %.3f s)", RunSeconds(outcome.best.steps));
            LogLine(what + " " + OutcomeWord(outcome.kind) + seconds +
                    (outcome.reason.empty() ? "" : ": " + OneLine(outcome.reason)));
        }
        reply(OutcomeAnswer(outcome));
    });
    if (!queued) refuse(503, "the server is busy replaying other runs; try again in a moment");
}

// Without a nick in the query the body has no "you" at all; with a nick that has no run on the
// level, "you" is there but holds a default Json value.
ContentServer::Answer ContentServer::GetTimes(const Request& req, const std::string& level) {
    auto board = mRuns->Board(level, BoardPlaces);
    if (!board) {
        LogLine("runs: the board of a level is not read: " + board.error());
        return JsonRefusal(503, "the run board is unavailable; try again later");
    }
    Json body = Json::MakeObject();
    body.Set("level", level);
    Json times = Json::MakeArray();
    for (const RunRecord& r : board.value()) {
        Json entry = Json::MakeObject();
        entry.Set("rank", r.rank);
        entry.Set("id", r.id);
        entry.Set("nick", r.nick);
        entry.Set("seconds", RunSeconds(r.steps));
        times.Push(std::move(entry));
    }
    body.Set("times", std::move(times));
    // The board and the place are two separate reads, so a run stored between them can make "you"
    // disagree with the list above it.
    if (auto nick = QueryParameter(req.message.target(), "nick")) {
        auto place = mRuns->Place(level, *nick);
        if (!place) {
            LogLine("runs: a place on a board is not read: " + place.error());
            return JsonRefusal(503, "the run board is unavailable; try again later");
        }
        body.Set("you", place.value() ? RunJson(*place.value(), false) : Json());
    }
    return JsonAnswer(200, body);
}

ContentServer::Answer ContentServer::GetRunRoute(const std::string& id) {
    std::int64_t number = 0;
    const auto [end, ec] = std::from_chars(id.data(), id.data() + id.size(), number);
    // Leaves each run one written id: "12x" stops before its end, "+7" is not taken by from_chars,
    // "007" starts with 0, and a number too large for 64 bits sets ec. The test of id[0] comes
    // last, after an empty id has already failed.
    if (ec != std::errc{} || end != id.data() + id.size() || number <= 0 || id[0] == '0')
        return JsonRefusal(404, "there is no such run");
    auto route = mRuns->Route(number);
    if (!route) {
        LogLine("runs: a route is not read: " + route.error());
        return JsonRefusal(503, "the run board is unavailable; try again later");
    }
    // The id can be named back here because the checks above leave nothing but digits in it.
    if (!route.value()) return JsonRefusal(404, "there is no run " + id);
    Answer a;
    a.contentType = "text/plain; charset=utf-8";
    a.body = *route.value();
    return a;
}

}  // namespace Skyhop::Server
