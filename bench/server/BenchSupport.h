// What the server benches share: a throw-away content root, level file names for uploads and latency
// percentiles.
#pragma once

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "server/ContentServer.h"
#include "server/SqliteReviewQueue.h"
#include "testing/TempFolder.h"

namespace serverbench {

// A content root and review queue in a fresh temporary folder, removed with it.
struct Workspace {
    engine::TempFolder folder;
    std::filesystem::path dir, root;
    std::shared_ptr<Skyhop::Server::SqliteReviewQueue> queue;

    explicit Workspace(const std::string& name) : folder(name), dir(folder.path()), root(dir / "root") {
        // nginx's workers run as nobody and must pass through to the root.
        std::filesystem::permissions(dir,
                                     std::filesystem::perms::group_exec | std::filesystem::perms::others_exec,
                                     std::filesystem::perm_options::add);
        std::filesystem::create_directories(root);
        queue = Skyhop::Server::SqliteReviewQueue::Open(dir / "review.db").value();
    }
    ~Workspace() { queue.reset(); }
    Workspace(const Workspace&) = delete;
    Workspace& operator=(const Workspace&) = delete;

    // A server of this root on a free loopback port. Every bench client is 127.0.0.1, so the per-address
    // upload limit is off, its connection cap raised past the benches' hundreds at once, and the upload
    // log off.
    Skyhop::Server::ServerOptions Options() const {
        Skyhop::Server::ServerOptions options;
        options.root = root;
        options.port = 0;
        options.uploadsPerMinute = 0;
        options.maxConnectionsPerAddress = 1024;
        options.logUploads = false;
        return options;
    }
};

// The n-th distinct level file name (32 lowercase hex digits and ".map").
inline std::string FileNameOf(int n) {
    char hex[33];
    std::snprintf(hex, sizeof hex, "%032x", n + 1);
    return std::string(hex) + ".map";
}

// The p-th quantile (0..1) of the samples; 0 when there are none.
inline double Percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<std::size_t>(p * static_cast<double>(v.size())))];
}

}  // namespace serverbench
