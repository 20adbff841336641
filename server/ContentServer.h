#pragma once

#include <atomic>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "server/RateLimiter.h"
#include "server/ReviewQueue.h"
#include "server/UploadSolver.h"

namespace httplib {
class Server;
}

namespace Skyhop::Server {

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
    int threads = 16;
    bool logUploads = true;  // one line on stderr per upload taken or refused
    int solverWorkers = 2;   // threads solving uploads
    SolverLimits solver;
    // How long an upload's answer waits for its verdict; one still solving is answered without it (the
    // queue gets it once found). Only half the server's threads wait at a time, so other requests are
    // always answered.
    double verdictWaitSeconds = 10;
    // The browser build's folder, served at /play/ (empty: no page). It lives outside the root.
    std::filesystem::path web;
};

// The file under root that an already decoded request path names: nothing when the path leaves the root,
// has an empty, "." or ".." segment or one starting with '.', or names no regular file.
std::optional<std::filesystem::path> ResolveInRoot(const std::filesystem::path& root, std::string_view path);
// The Content-Type of a served file by its extension.
std::string ContentTypeFor(const std::filesystem::path& file);

// skyhop-server's HTTP side: the root's files as they are on disk (GET and HEAD, with ETag,
// Last-Modified, conditional requests and byte ranges) and the upload endpoint in front of the queue.
class ContentServer {
public:
    ContentServer(ServerOptions options, std::shared_ptr<IReviewQueue> queue);
    ~ContentServer();
    ContentServer(const ContentServer&) = delete;
    ContentServer& operator=(const ContentServer&) = delete;

    // Binds the address; false with why in *error. With port 0 the chosen port is Port() afterwards.
    bool Bind(std::string* error);
    // The bound port.
    int Port() const { return mPort; }
    // Serves until Stop (blocking); false when it stopped on an error.
    bool Run();
    // True once Run accepts connections (a Stop before that would be lost).
    bool Running() const;
    // Ends Run from any thread.
    void Stop();

private:
    void Routes();
    void RouteWebPage();

    ServerOptions mOptions;
    std::shared_ptr<IReviewQueue> mQueue;
    RateLimiter mLimiter;
    std::unique_ptr<UploadSolver> mSolver;
    std::atomic<int> mWaitingForVerdict{0};
    std::unique_ptr<httplib::Server> mHttp;
    int mPort = 0;
};

}  // namespace Skyhop::Server
