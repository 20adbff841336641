// skyhop-server: serves a content root (remote configuration, catalogue, archives, other games), takes
// level uploads into the review queue and keeps verified best times; `review` and `publish` are the
// makers' side of that queue, `runs` the operator's look at the boards.
#include <CLI/CLI.hpp>
#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <iostream>
#include <thread>

#include "server/ContentServer.h"
#include "server/PgReviewQueue.h"
#include "server/PgRunBoard.h"
#include "server/Publisher.h"
#include "server/SqliteReviewQueue.h"
#include "server/SqliteRunBoard.h"

namespace fs = std::filesystem;
using namespace Skyhop::Server;

namespace {

// Text from uploads, made safe for a terminal: control characters are shown as escapes.
std::string Printable(const std::string& text) {
    // Every byte below 0x20, and 0x7f, becomes four characters, so a tab comes out as \x09 and
    // cannot break the tab-separated lists. Other bytes are copied as they are, which keeps UTF-8
    // names readable.
    std::string out;
    // The loop variable is unsigned because a plain char may be signed: bytes from 0x80 up would
    // then be negative, pass the test below 0x20 and be escaped.
    for (unsigned char c : text) {
        if (c < 0x20 || c == 0x7f) {
            char esc[8];
            std::snprintf(esc, sizeof esc, "\\x%02x", c);
            out += esc;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

// Formats seconds since the epoch in UTC, whatever the machine's time zone: 0 gives 1970-01-01
// 00:00:00Z. gmtime_r fills the caller's own tm, so no static buffer is shared between threads.
std::string Time(std::int64_t seconds) {
    std::time_t t = static_cast<std::time_t>(seconds);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char out[32];
    std::strftime(out, sizeof out, "%Y-%m-%d %H:%M:%SZ", &tm);
    return out;
}

// Runs the server on the calling thread until a signal or a socket error ends it, and returns the
// process's exit code. The order of steps matters: block the signals, bind, start the waiter, run,
// then release and join the waiter.
int Serve(const ServerOptions& options, std::shared_ptr<IReviewQueue> queue, std::shared_ptr<IRunBoard> runs) {
    // Signals are taken by one thread that stops the server, so Ctrl-C and kill end it cleanly.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    // Threads inherit the mask of the thread that starts them, so this comes before the server and
    // the waiter are made. A thread with SIGTERM unblocked could be handed the signal, and its
    // default action would end the process at once.
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    // Writing to a connection the client has closed raises SIGPIPE, which would end the process by
    // default. Ignored, the write just fails with an error.
    signal(SIGPIPE, SIG_IGN);

    ContentServer server(options, std::move(queue), std::move(runs));
    std::string error;
    // Binding comes before the waiter exists, so a port that cannot be taken returns from here
    // with no thread left to join.
    if (!server.Bind(&error)) {
        std::cerr << "skyhop-server: " << error << "\n";
        return 1;
    }
    std::atomic<bool> finished{false};
    std::thread waiter([&] {
        int sig = 0;
        // Takes one pending signal out of the blocked set. A signal that came while the server was
        // still binding has stayed pending and is picked up here, so it is not lost.
        sigwait(&signals, &sig);
        // A stop before the accept loop runs would be lost, so it waits for the loop (or its end).
        while (!finished && !server.Running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        server.Stop();
    });
    // The port is asked of the server, not read from the options, since port 0 means any free one
    // and the number is known only once bound.
    std::cerr << "skyhop-server: serving " << options.root.string() << " on http://" << options.host << ":"
              << server.Port() << " (uploads: POST " << UploadPath << ", runs: POST " << RunsPath << ")"
              << std::endl;
    if (!options.web.empty())
        std::cerr << "skyhop-server: the browser build at http://" << options.host << ":" << server.Port()
                  << "/play/" << std::endl;
    // Blocks this thread until the waiter calls Stop or the loop fails by itself.
    bool ok = server.Run();
    // Set before the waiter is woken: with Run over, Running may never be true again, and without
    // this flag the waiter would go round its sleep loop for ever.
    finished = true;
    // Run also ends on its own (a socket error); the waiter then needs a signal to leave.
    pthread_kill(waiter.native_handle(), SIGTERM);
    // The waiter's lambda holds references to the signal set, the flag and the server, so it must
    // be over before they go out of scope. Destroying a thread that is still joinable would also
    // terminate the program.
    waiter.join();
    std::cerr << "skyhop-server: stopped" << std::endl;
    return ok ? 0 : 1;
}

// "proven 12.345s 7 jumps", "not_proven" or "unchecked".
std::string VerdictText(const UploadVerdict& v) {
    // The route's time and jumps are printed for a proven level alone; the other verdicts are just
    // their name.
    if (v.verdict != Verdict::Proven) return ToString(v.verdict);
    char buf[64];
    std::snprintf(buf, sizeof buf, "proven %.3fs %d jumps", v.routeTime, v.routeJumps);
    return buf;
}

// The review queue and run board at `db`: a PostgreSQL address, else a SQLite file (`dbFile`).
engine::Result<std::shared_ptr<IReviewQueue>> OpenQueue(const std::string& db, const fs::path& dbFile) {
    using R = engine::Result<std::shared_ptr<IReviewQueue>>;
    // The choice is made on the text as given, not on dbFile: for a PostgreSQL address dbFile is
    // only that address turned into a path, and it is not used.
    if (IsPostgresUrl(db)) {
        auto opened = PgReviewQueue::Open(db);
        if (!opened) return R::Failure(opened.error());
        // Handing back the interface type lets the commands work the same on either store.
        return std::shared_ptr<IReviewQueue>(opened.value());
    }
    auto opened = SqliteReviewQueue::Open(dbFile);
    if (!opened) return R::Failure(opened.error());
    return std::shared_ptr<IReviewQueue>(opened.value());
}

// Makes the same choice of store as OpenQueue but reports differently: it prints the error itself
// and returns null, so callers only have to turn null into exit code 1.
std::shared_ptr<IRunBoard> OpenBoard(const std::string& db, const fs::path& dbFile) {
    if (IsPostgresUrl(db)) {
        auto board = PgRunBoard::Open(db);
        if (!board) std::cerr << "skyhop-server: " << board.error() << "\n";
        return board ? board.value() : nullptr;
    }
    auto board = SqliteRunBoard::Open(dbFile);
    if (!board) std::cerr << "skyhop-server: " << board.error() << "\n";
    return board ? board.value() : nullptr;
}

// InitRoot returns the files it wrote, as paths relative to the root. When it wrote none, nothing
// is printed and the command still succeeds.
int InitCommand(const fs::path& root, const std::string& baseUrl, const std::string& privacy) {
    auto written = InitRoot(root, baseUrl, privacy);
    if (!written) {
        std::cerr << "skyhop-server init: " << written.error() << "\n";
        return 1;
    }
    for (const auto& f : written.value()) std::cout << "wrote " << (root / f).string() << "\n";
    return 0;
}

// Prints one tab-separated line for each run: rank, id, nickname, seconds, time of submission. A
// level without runs prints nothing and returns 0.
int RunsList(IRunBoard& board, const std::string& level) {
    auto listed = board.Board(level, 0);
    if (!listed) {
        std::cerr << "skyhop-server runs list: " << listed.error() << "\n";
        return 1;
    }
    for (const RunRecord& r : listed.value()) {
        char seconds[48];
        // Runs are stored as step counts; RunSeconds converts them and the text keeps three
        // decimals, so 12.5 seconds reads 12.500.
        std::snprintf(seconds, sizeof seconds, "%.3f", RunSeconds(r.steps));
        std::cout << r.rank << "\t" << r.id << "\t" << Printable(r.nick) << "\t" << seconds << "\t"
                  << Time(r.submittedAt) << "\n";
    }
    return 0;
}

// The result has two layers: a failed result is an error of the store, while a successful one
// holding false means no run has this id. Both end with exit code 1, each with its own message.
int RunsRemove(IRunBoard& board, std::int64_t id) {
    auto removed = board.Remove(id);
    if (!removed) {
        std::cerr << "skyhop-server runs remove: " << removed.error() << "\n";
        return 1;
    }
    if (!removed.value()) {
        std::cerr << "skyhop-server runs remove: there is no run " << id << "\n";
        return 1;
    }
    std::cout << "run " << id << ": removed\n";
    return 0;
}

// Turns the two filter words into optional values, where unset means no filter. A word that does
// not parse returns 2 before the queue is asked, which tells a mistyped command from a failing
// store, which returns 1.
int ReviewList(IReviewQueue& queue, const std::string& stateFilter, const std::string& verdictFilter) {
    std::optional<UploadState> state;
    if (!stateFilter.empty()) {
        state = ParseUploadState(stateFilter);
        if (!state) {
            std::cerr << "skyhop-server review list: --state is pending, approved or rejected\n";
            return 2;
        }
    }
    std::optional<Verdict> verdict;
    if (!verdictFilter.empty()) {
        verdict = ParseVerdict(verdictFilter);
        if (!verdict) {
            std::cerr << "skyhop-server review list: --verdict is proven, not_proven or unchecked\n";
            return 2;
        }
    }
    auto listed = queue.ListChecked(state, verdict);
    if (!listed) {
        std::cerr << "skyhop-server review list: " << listed.error() << "\n";
        return 1;
    }
    // Each upload gives eight tab-separated columns, and a ninth with the pack's name once it has
    // been published. Scripts that split the lines should expect both lengths.
    for (const UploadRecord& r : listed.value())
        std::cout << r.id << "\t" << ToString(r.state) << "\t" << VerdictText(r.verdict) << "\t"
                  << Time(r.receivedAt) << "\t" << r.size << "\t" << r.upload.fileName << "\t"
                  << Printable(r.upload.nickName) << "\t" << Printable(r.upload.levelName)
                  << (r.publishedPack.empty() ? "" : "\tin " + r.publishedPack) << "\n";
    return 0;
}

// Prints one upload in full and, when mapOut is given, also writes its map bytes to that file. As
// in the other commands, a store error and an unknown id have separate messages and both return 1.
int ReviewShow(IReviewQueue& queue, std::int64_t id, const std::string& mapOut) {
    auto got = queue.GetChecked(id);
    if (!got) {
        std::cerr << "skyhop-server review show: " << got.error() << "\n";
        return 1;
    }
    const std::optional<UploadRecord>& r = got.value();
    if (!r) {
        std::cerr << "skyhop-server review show: there is no upload " << id << "\n";
        return 1;
    }
    // Labels are printed even when their value is empty, so the lines stay the same for every
    // upload; only the bracketed reason after the verdict is left out when there is none.
    std::cout << "id: " << r->id << "\nstate: " << ToString(r->state) << "\nreceived: " << Time(r->receivedAt)
              << "\nfrom: " << r->upload.address << "\nfile: " << r->upload.fileName
              << "\nnickName: " << Printable(r->upload.nickName) << "\nlevelName: " << Printable(r->upload.levelName)
              << "\ndescription: " << Printable(r->upload.description) << "\nfolder: " << r->upload.folder
              << "\nsize: " << r->size << "\nsha256: " << r->sha256 << "\nwhy: " << Printable(r->why)
              << "\npublished in: " << r->publishedPack << "\nverdict: " << VerdictText(r->verdict)
              << (r->verdict.why.empty() ? "" : " (" + Printable(r->verdict.why) + ")") << "\n";
    if (!mapOut.empty()) {
        // Opening for output empties a file that already exists. Binary mode keeps the map's bytes
        // from being changed by newline translation.
        std::ofstream out(mapOut, std::ios::binary);
        out.write(r->upload.map.data(), static_cast<std::streamsize>(r->upload.map.size()));
        // This also catches a file that could not be opened, since writing to such a stream leaves
        // it failed. The details above have been printed by then, but the exit code is still 1.
        if (!out) {
            std::cerr << "skyhop-server review show: cannot write " << mapOut << "\n";
            return 1;
        }
    }
    return 0;
}

// Shared by approve and reject, which differ only in the state and reason passed in. A successful
// result holding false means there is no such upload.
int ReviewDecide(IReviewQueue& queue, std::int64_t id, UploadState state, const std::string& why) {
    auto set = queue.SetStateChecked(id, state, why);
    if (!set) {
        std::cerr << "skyhop-server review: " << set.error() << "\n";
        return 1;
    }
    if (!set.value()) {
        std::cerr << "skyhop-server review: there is no upload " << id << "\n";
        return 1;
    }
    std::cout << "upload " << id << ": " << ToString(state) << "\n";
    return 0;
}

int PublishCommand(const fs::path& root, IReviewQueue& queue, const PublishRequest& publish) {
    auto result = Publish(root, queue, publish);
    if (!result) {
        std::cerr << "skyhop-server publish: " << result.error() << "\n";
        return 1;
    }
    const PublishResult& r = result.value();
    // Publish may report something it recovered; that goes out on a line of its own before the
    // summary, and only when there is something to tell.
    if (!r.recovered.empty()) std::cout << r.recovered << "\n";
    std::cout << "published " << publish.packId << " version " << r.version << ": " << r.levels << " levels ("
              << r.added << " new) at " << r.archive << "; ActualPacksVersion " << r.actualPacksVersion << "\n";
    return 0;
}

}  // namespace

// Declares the options and commands, parses them, checks what spans several options, and then runs
// one command. init goes first because it needs neither an existing root nor a database;
// everything after it opens the review queue, and only runs and serving open the board.
int main(int argc, char** argv) {
    CLI::App app{"Skyhop content server: remote configuration, pack catalogue and archives, level uploads"};
    // None or one command is accepted; with none, control falls through all the tests at the end
    // and the program serves.
    app.require_subcommand(0, 1);
    app.fallthrough();  // --root and --db may also follow the subcommand
    ServerOptions options;
    std::string root = ".", db;
    app.add_option("--root", root, "The content root to serve (default: the current folder)");
    std::string web;
    app.add_option("--web", web, "The browser build's folder, served at /play/ (default: build/web/play "
                                 "beside this program's build, when there)");
    app.add_option("--host", options.host, "Address to listen on")->capture_default_str();
    app.add_option("--port", options.port, "Port to listen on (0: any free port)")->capture_default_str();
    app.add_option("--db", db,
                   std::string("The review queue and run board: a SQLite file (default: ROOT/") + DefaultDbPath +
                       ") or a PostgreSQL address, postgresql://user@host/database");
    app.add_option("--uploads-per-minute", options.uploadsPerMinute,
                   "Uploads one address may send a minute, after a burst (0: no limit)")
        ->capture_default_str();
    app.add_option("--upload-burst", options.uploadBurst, "Uploads one address may send at once")
        ->capture_default_str();
    app.add_option("--threads", options.threads,
                   "Worker threads for uploads, runs and boards (they may block)")
        ->capture_default_str();
    // What the HTTP side holds and waits for; the defaults are ServerOptions'.
    const std::string limits = "Serving limits";
    // The default depends on the machine, so it is worked out here and written into the help text.
    app.add_option("--io-threads", options.ioThreads,
                   "Threads running the connections and answering the root's files (default: one a core, " +
                       std::to_string(DefaultIoThreads()) + " here)")
        ->check(CLI::Range(1, 1024))
        ->group(limits);
    app.add_option("--max-connections", options.maxConnections,
                   "Connections held at once; more are closed as they come")
        ->check(CLI::Range(1, 1000000))
        ->capture_default_str()
        ->group(limits);
    app.add_option(
           "--max-connections-per-address", options.maxConnectionsPerAddress,
           "Connections one address may hold, loopback too; more are answered 503 and closed (raise it "
           "behind a front such as nginx, whose connections all come from one address)")
        ->check(CLI::Range(1, 1000000))
        ->capture_default_str()
        ->group(limits);
    // The transform runs before the range check, so the range is compared in bytes: 16KiB becomes
    // 16384 first. The false makes KB count as 1024 too. The size options below work in the same
    // way.
    app.add_option("--max-request-line", options.maxRequestLineBytes,
                   "Bytes of a request line; a longer one is answered 414 and closed (units: KiB, MiB)")
        ->transform(CLI::AsSizeValue(false))
        ->check(CLI::Range(std::size_t{16}, std::size_t{1} << 30))
        ->capture_default_str()
        ->group(limits);
    app.add_option(
           "--max-head", options.maxHeadBytes,
           "Bytes of a request head (the request line and every header); more is answered 431 and closed")
        ->transform(CLI::AsSizeValue(false))
        ->check(CLI::Range(std::size_t{64}, std::size_t{1} << 30))
        ->capture_default_str()
        ->group(limits);
    app.add_option("--max-headers", options.maxHeaderCount,
                   "Header lines of a request; more are answered 431")
        ->check(CLI::Range(std::size_t{1}, std::size_t{1000000}))
        ->capture_default_str()
        ->group(limits);
    // The upper bound is 4 GiB. The shifted 1 is a size_t because shifting a 32-bit int by 32
    // places is undefined; the next option's shift by 40 needs this too.
    app.add_option("--max-upload", options.maxUploadBodyBytes,
                   "Bytes of an upload's body as read, whatever its framing; more is answered 413 (the map "
                   "inside is limited to 4 MiB in any case)")
        ->transform(CLI::AsSizeValue(false))
        ->check(CLI::Range(std::size_t{1024}, std::size_t{1} << 32))
        ->capture_default_str()
        ->group(limits);
    app.add_option("--max-bodies-in-flight", options.maxBodyBytesInFlight,
                   "Bytes of request bodies held at once; an upload past it is answered 503")
        ->transform(CLI::AsSizeValue(false))
        ->check(CLI::Range(std::size_t{1024}, std::size_t{1} << 40))
        ->capture_default_str()
        ->group(limits);
    // The range leaves out zero and negative times, so a wait cannot be switched off here; the
    // longest is 86400 seconds, one day. The two time limits below share these bounds.
    app.add_option(
           "--head-seconds", options.headSeconds,
           "Seconds a request head may take, and a kept-alive connection may sit idle; a head begun and "
           "not whole by then is answered 408")
        ->check(CLI::Range(0.001, 86400.0))
        ->capture_default_str()
        ->group(limits);
    app.add_option("--body-seconds", options.bodySeconds, "Seconds a request body may take; then 408")
        ->check(CLI::Range(0.001, 86400.0))
        ->capture_default_str()
        ->group(limits);
    app.add_option("--write-seconds", options.writeSeconds,
                   "Seconds an answer may take to go out (a client that stops reading is closed then)")
        ->check(CLI::Range(0.001, 86400.0))
        ->capture_default_str()
        ->group(limits);
    app.add_option("--solver-workers", options.solverWorkers, "Threads solving uploaded levels")
        ->capture_default_str();
    app.add_option("--solver-seconds", options.solver.seconds, "Seconds the solver may spend on one upload")
        ->capture_default_str();
    std::string levels;
    app.add_option("--levels", levels,
                   "An assets root with the shipped levels (Levels/...), so their runs are kept too");
    app.add_option("--run-workers", options.runs.workers, "Threads replaying submitted runs")->capture_default_str();
    app.add_option("--run-seconds", options.runs.seconds, "Seconds one run's replay may take")->capture_default_str();

    // Serving is also what runs without a command; its options are the program's own.
    app.add_subcommand("serve", "Serves the root and takes uploads (what runs without a command)");
    auto* review = app.add_subcommand("review", "Look at and decide on uploaded levels");
    review->require_subcommand(1);
    std::string stateFilter, verdictFilter;
    auto* list = review->add_subcommand("list", "Lists the uploads");
    list->add_option("--state", stateFilter, "Only pending, approved or rejected ones");
    list->add_option("--verdict", verdictFilter, "Only proven, not_proven or unchecked ones (the solver's verdict)");
    // One variable serves review show, approve and reject as well as runs remove. That works
    // because one command at most is parsed, and review and runs each take exactly one subcommand.
    std::int64_t id = 0;
    std::string mapOut, why;
    auto* show = review->add_subcommand("show", "Shows one upload");
    show->add_option("ID", id)->required();
    show->add_option("--map-out", mapOut, "Writes the map bytes to this file");
    auto* approve = review->add_subcommand("approve", "Approves an upload for publishing");
    approve->add_option("ID", id)->required();
    auto* reject = review->add_subcommand("reject", "Rejects an upload");
    reject->add_option("ID", id)->required();
    reject->add_option("--why", why, "The reason");

    auto* runsCmd = app.add_subcommand("runs", "Look at and remove the verified best times");
    runsCmd->require_subcommand(1);
    std::string runsLevel;
    auto* runsList = runsCmd->add_subcommand("list", "Lists a level's runs, fastest first");
    runsList->add_option("LEVEL", runsLevel, "The level id")->required();
    auto* runsRemove = runsCmd->add_subcommand("remove", "Removes a run");
    runsRemove->add_option("ID", id)->required();

    // The options write straight into the request that is handed to Publish. Leaving out --from or
    // --base-url leaves that field as PublishRequest sets it.
    PublishRequest publish;
    auto* publishCmd = app.add_subcommand("publish", "Makes approved levels into a pack and publishes it");
    publishCmd->add_option("--pack", publish.packId, "Pack id")->required();
    publishCmd->add_option("--name", publish.name, "Pack name shown to players")->required();
    publishCmd->add_option("--from", publish.from, "Upload ids (default: every approved one not yet published)");
    publishCmd->add_option("--base-url", publish.baseUrl,
                           "Base of the published addresses (default: the one in remote-config.json)");

    std::string baseUrl, privacy = "https://larkspur.example/skyhop/privacy-policy.html";
    auto* init = app.add_subcommand("init", "Writes a remote configuration and an empty catalogue where missing");
    init->add_option("--base-url", baseUrl, "Where the root is served from, e.g. http://127.0.0.1:8780")
        ->required();
    init->add_option("--privacy-policy", privacy, "PrivacyPolicyAndroid value")->capture_default_str();

    // The macro returns from main by itself on a parse error or --help, with the exit code CLI11
    // gives, so the code below sees only options that passed their own checks.
    CLI11_PARSE(app, argc, argv);
    // A check on one option cannot see another, so the two sizes are compared after parsing. Equal
    // values pass; a 16 KiB line with an 8 KiB head is refused with 2, whichever command was
    // given.
    if (options.maxRequestLineBytes > options.maxHeadBytes) {
        std::cerr << "skyhop-server: --max-request-line (" << options.maxRequestLineBytes
                  << " bytes) cannot exceed --max-head (" << options.maxHeadBytes
                  << " bytes): the head holds it\n";
        return 2;
    }
    options.root = root;
    options.levels = levels;
    // A folder given by hand is taken as it is, while the guessed one is used only when its
    // index.html exists.
    if (!web.empty()) {
        options.web = web;
    } else {
        // build/<tree>/server/skyhop-server finds the page in build/web/play.
        std::error_code ec;
        // From /src/build/linux/server/skyhop-server, two parent steps give /src/build/linux, and
        // one more with web/play added gives /src/build/web/play. The error code keeps a failed
        // read from throwing.
        const fs::path tree = fs::read_symlink("/proc/self/exe", ec).parent_path().parent_path();
        const fs::path page = tree.parent_path() / "web" / "play";
        // The first test of ec is about reading the link: had that failed, page would be the
        // relative web/play and be looked up in the current folder. Finding no page is no error;
        // options.web just stays as it was.
        if (!ec && fs::is_regular_file(page / "index.html", ec)) options.web = page;
    }
    if (!levels.empty() && !fs::is_directory(levels)) {
        std::cerr << "skyhop-server: --levels " << levels << " is not a folder\n";
        return 1;
    }
    // Without --db the SQLite file sits under the root, so each content root has its own queue and
    // board.
    const fs::path dbFile = db.empty() ? options.root / DefaultDbPath : fs::path(db);

    // Runs before the root is checked, so a folder that does not exist yet is not refused here,
    // and no database is opened.
    if (init->parsed()) return InitCommand(options.root, baseUrl, privacy);
    if (!fs::is_directory(options.root)) {
        std::cerr << "skyhop-server: the root " << options.root.string() << " is not a folder\n";
        return 1;
    }
    // Every command from here on needs this to succeed, the runs commands included, though they
    // use only the board.
    auto queue = OpenQueue(db, dbFile);
    if (!queue) {
        std::cerr << "skyhop-server: " << queue.error() << "\n";
        return 1;
    }
    // Only serving and the runs commands need the board: a review or publish never waits on its table.
    if (runsCmd->parsed()) {
        std::shared_ptr<IRunBoard> board = OpenBoard(db, dbFile);
        if (!board) return 1;
        // runs requires exactly one subcommand, so when it is not list it must be remove.
        return runsList->parsed() ? RunsList(*board, runsLevel) : RunsRemove(*board, id);
    }
    if (list->parsed()) return ReviewList(*queue.value(), stateFilter, verdictFilter);
    if (show->parsed()) return ReviewShow(*queue.value(), id, mapOut);
    // Only reject has a --why option, so the reason is empty for an approval.
    if (approve->parsed()) return ReviewDecide(*queue.value(), id, UploadState::Approved, why);
    if (reject->parsed()) return ReviewDecide(*queue.value(), id, UploadState::Rejected, why);
    if (publishCmd->parsed()) return PublishCommand(options.root, *queue.value(), publish);
    // Reached by serve and by no command at all. Without a board the server does not start;
    // OpenBoard has already said why.
    std::shared_ptr<IRunBoard> board = OpenBoard(db, dbFile);
    if (!board) return 1;
    return Serve(options, queue.value(), board);
}
