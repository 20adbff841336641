#pragma once

// The server's own view of one request and its answer, shared by the files that hold its handlers
// (ContentServer.cpp: files and uploads; RunRoutes.cpp: runs and boards). Not for use outside server/.

#include <sys/types.h>

#include <boost/beast/http.hpp>
#include <cstdint>
#include <ctime>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "server/ContentServer.h"

namespace Skyhop::Server {

struct ContentServer::Request {
    boost::beast::http::request<boost::beast::http::string_body> message;
    std::string path;     // decoded, without the query
    std::string address;  // the sender's
    std::string Header(boost::beast::http::field field) const {
        auto it = message.find(field);
        return it == message.end() ? std::string() : std::string(it->value());
    }
    bool Has(boost::beast::http::field field) const { return message.find(field) != message.end(); }
};

// A root file as it was opened: what its answers say about it, and its bytes when it is a small document
// (else an open descriptor the body is sent from with sendfile).
struct CachedFile {
    dev_t device = 0;
    ino_t inode = 0;
    std::uintmax_t size = 0;
    timespec mtime{}, ctime{};
    std::string tag;        // the ETag
    std::string headLines;  // ETag, Last-Modified, Accept-Ranges and Cache-Control, as sent
    std::string contentType;
    std::string bytes;  // the whole file when held
    int fd = -1;        // otherwise open for reading
    CachedFile() = default;
    CachedFile(const CachedFile&) = delete;
    CachedFile& operator=(const CachedFile&) = delete;
    ~CachedFile();
};

// One I/O thread's root files by request path, each still current while its path stats to the same inode,
// size, mtime and ctime (a publish renames new files in; a link changed to lead elsewhere stats to another
// inode). Only that thread uses it, so it takes no lock. Bounded in entries and held bytes.
class FileCache {
public:
    explicit FileCache(const std::filesystem::path& root) : mRoot(root.string()) {}
    // The entry for this request path if the file there is still the one it describes.
    std::shared_ptr<const CachedFile> Find(const std::string& path);
    // Keeps a file just resolved and opened for this request path.
    void Keep(const std::string& path, std::shared_ptr<const CachedFile> file);

private:
    struct Slot {
        std::string full;  // root + request path: what is stat'ed again
        std::shared_ptr<const CachedFile> file;
    };
    std::string mRoot;
    std::unordered_map<std::string, Slot> mFiles;
    std::size_t mBytes = 0;
};

struct ContentServer::Answer {
    unsigned status = 200;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string contentType;
    std::string body;
    std::shared_ptr<int> file;  // set: length bytes of this file from offset are the body
    // Set: a root file, whose head lines go first and whose bytes (length of them from offset) are the body.
    std::shared_ptr<const CachedFile> cached;
    std::uintmax_t offset = 0, length = 0;
    bool close = false;
};

// One line per event on stderr.
void LogLine(const std::string& line);
// A reason may quote the sender's text (a parser's message); it goes out and into the log as one line
// without control characters.
std::string OneLine(std::string text);
// A refusal: the status and a one-line plain-text reason.
ContentServer::Answer Refusal(unsigned status, const std::string& reason, bool close = false);

}  // namespace Skyhop::Server
