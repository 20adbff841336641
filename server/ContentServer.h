#pragma once

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "content/UploadForm.h"
#include "server/RateLimiter.h"
#include "server/ReviewQueue.h"
#include "server/RunBoard.h"
#include "server/RunVerifier.h"
#include "server/UploadSolver.h"

namespace boost::asio {
class io_context;
class thread_pool;
}  // namespace boost::asio

namespace Skyhop::Server {

class FileCache;

// Where the upload form is posted.
inline constexpr const char* UploadPath = "/api/uploads";
// Where the review queue lives inside a root when no --db is given (never served: hidden folders aren't).
inline constexpr const char* DefaultDbPath = ".skyhop/review.db";

struct ServerOptions {
    std::filesystem::path root;
    std::string host = "127.0.0.1";
    int port = 8780;  // 0: any free port
    double uploadsPerMinute = 6;  // per sender address; 0 or less: no limit
    double uploadBurst = 10;
    // Threads running the event loops (connections, and the root's files answered on them); 0: one a
    // core (DefaultIoThreads).
    int ioThreads = 0;
    int threads = 16;        // the worker pool: uploads, runs, boards, the page; may block
    bool logUploads = true;  // one line on stderr per upload taken or refused
    int solverWorkers = 2;   // threads solving uploads
    SolverLimits solver;
    // How long an upload's answer waits for its verdict; one still solving is answered without it (the
    // queue gets it once found). Only half the server's threads wait at a time, so other requests are
    // always answered.
    double verdictWaitSeconds = 10;
    // An assets root holding the shipped levels (Levels/...), whose runs are kept too; empty: none.
    std::filesystem::path levels;
    // The replays of submitted runs (their own workers; a run's answer waits for its replay).
    RunLimits runs;
    // What one client may send. The request line and the head are measured as received (414 and 431,
    // then the connection is closed); the body cap (MaxUploadBodyBytes) counts the bytes read, whatever
    // the framing; bodies with a Content-Encoding are refused (415), never inflated.
    std::size_t maxUploadBodyBytes = Content::MaxUploadBodyBytes;
    std::size_t maxRequestLineBytes = 8 * 1024;
    std::size_t maxHeadBytes = 32 * 1024;  // the request line and every header line
    std::size_t maxHeaderCount = 100;
    // Deadlines: for the whole head from the moment the server waits for it (so also a kept-alive
    // connection's idle time), for the whole body, and for writing an answer. A request begun and not
    // whole by its deadline is answered 408; a connection with nothing sent is just closed.
    double headSeconds = 10;
    double bodySeconds = 30;
    double writeSeconds = 30;
    // Connections held at once; more are closed as they come.
    int maxConnections = 1000;
    // Connections one address may hold at once, loopback too; more are answered 503 and closed. A front
    // (nginx) or a load test on one address needs it raised.
    int maxConnectionsPerAddress = 64;
    // Request bodies held at once, by their declared (or, chunked, the largest allowed) size; an upload
    // past it is answered 503 at once. With the per-connection head buffers this bounds the memory.
    std::size_t maxBodyBytesInFlight = 96 * 1024 * 1024;
    // The browser build's folder, served at /play/ (empty: no page). It lives outside the root.
    std::filesystem::path web;
};

// The I/O threads a server runs when not told: one a core, at least one.
int DefaultIoThreads();

// The file under root that an already decoded request path names: nothing when the path leaves the root,
// has an empty, "." or ".." segment or one starting with '.', or names no regular file.
std::optional<std::filesystem::path> ResolveInRoot(const std::filesystem::path& root, std::string_view path);
// The Content-Type of a served file by its extension.
std::string ContentTypeFor(const std::filesystem::path& file);

// skyhop-server's HTTP side (event-driven: slow or idle clients hold no thread; the root's files are
// answered on the I/O threads, other requests on a pool of `threads`): the root's files as they are on disk
// (GET and HEAD, with ETag, Last-Modified, conditional requests and byte ranges), the upload endpoint in
// front of the queue, and the verified best times (posted runs, level boards, routes) when given a run board.
class ContentServer {
public:
    // Without a run board the runs endpoints answer 503.
    ContentServer(ServerOptions options, std::shared_ptr<IReviewQueue> queue,
                  std::shared_ptr<IRunBoard> runs = nullptr);
    ~ContentServer();
    ContentServer(const ContentServer&) = delete;
    ContentServer& operator=(const ContentServer&) = delete;

    // Binds the address; false with why in *error (a port in use is an error, never shared). With port 0
    // the chosen port is Port() afterwards.
    bool Bind(std::string* error);
    // The bound port.
    int Port() const { return mPort; }
    // Serves until Stop (blocking); false when it stopped on an error.
    bool Run();
    // True once Run accepts connections (a Stop before that would be lost).
    bool Running() const;
    // Ends Run from any thread.
    void Stop();

    // One request as read, and the answer a handler makes (ContentServer.cpp).
    struct Request;
    struct Answer;
    class Session;
    // Takes a request's answer, once, from whichever thread made it.
    using Reply = std::function<void(Answer)>;

private:
    void Handle(const Request& request, const Reply& reply);
    Answer HandleNow(const Request& request);
    // RootFiles.cpp: a root file, through an I/O thread's cache when given one.
    Answer GetFile(const Request& request, FileCache* cache = nullptr);
    // UploadRoutes.cpp: an upload into the queue.
    Answer PostUpload(const Request& request);
    // RunRoutes.cpp: true when the request was one of the runs endpoints' (and reply has it or will).
    bool HandleRuns(const Request& request, const Reply& reply);
    void PostRun(const Request& request, const Reply& reply);
    Answer GetTimes(const Request& request, const std::string& level);
    Answer GetRunRoute(const std::string& id);
    // WebPage.cpp: the browser build's page and program at /play/.
    Answer GetWebPage(const Request& request);
    void Accept(std::size_t index);
    struct IoThread;
    // The thread a connection taken by `taker` goes to.
    IoThread& Keeper(IoThread& taker);
    // Takes one of the address's connections; false when it holds its cap already.
    bool EnterAddress(const std::string& address);
    void LeaveAddress(const std::string& address);
    void NoteRefusedAddress(const std::string& address);

    ServerOptions mOptions;
    std::shared_ptr<IReviewQueue> mQueue;
    RateLimiter mLimiter;
    std::unique_ptr<UploadSolver> mSolver;
    std::shared_ptr<IRunBoard> mRuns;
    RateLimiter mRunLimiter;
    std::unique_ptr<RunVerifier> mVerifier;
    std::atomic<int> mWaitingForVerdict{0};
    std::unique_ptr<boost::asio::thread_pool> mPool;
    std::atomic<bool> mRunning{false};
    std::atomic<int> mConnections{0};
    std::atomic<std::size_t> mBodyBytes{0};
    std::mutex mAddressMutex;
    std::unordered_map<std::string, int> mPerAddress;
    std::atomic<std::int64_t> mLastRefusalLog{0};
    std::atomic<int> mRefusedConnections{0};
    std::vector<std::unique_ptr<IoThread>> mThreads;
    struct Listener;
    std::unique_ptr<Listener> mListener;
    int mPort = 0;
};

}  // namespace Skyhop::Server
