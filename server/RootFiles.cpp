// The root's files as answers: resolving a request path (the hidden-name and root rules hold for where
// links lead), ETags, conditional requests and single byte ranges, and each I/O thread's cache of opened
// files. Easy to get wrong: a cached file is only used while its path still stats to the very file that was
// checked, so a publish's rename or a changed link is seen at once, never served from the cache.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include "server/ContentServer.h"
#include "server/HttpTypes.h"
#include "server/TextUtils.h"

namespace fs = std::filesystem;

namespace Skyhop::Server {

namespace {

namespace http = boost::beast::http;

// Documents up to this size are held in memory; larger files and every archive go out with sendfile.
constexpr std::size_t HeldFileBytes = 32 * 1024;
// What one I/O thread's cache may hold: entries (each at most one descriptor) and held bytes.
constexpr std::size_t CacheEntries = 32;
constexpr std::size_t CacheBytes = 1024 * 1024;

std::string EntityTag(std::uintmax_t size, const timespec& mtime) {
    char tag[80];
    std::snprintf(tag, sizeof tag, "\"%jx-%jx-%lx\"", size, static_cast<std::intmax_t>(mtime.tv_sec),
                  static_cast<long>(mtime.tv_nsec));
    return tag;
}

bool TagMatches(const std::string& header, const std::string& tag) {
    std::size_t start = 0;
    while (start < header.size()) {
        std::size_t end = header.find(',', start);
        if (end == std::string::npos) end = header.size();
        std::string item = header.substr(start, end - start);
        std::size_t a = item.find_first_not_of(" \t"), b = item.find_last_not_of(" \t");
        item = a == std::string::npos ? "" : item.substr(a, b - a + 1);
        if (item.rfind("W/", 0) == 0) item = item.substr(2);
        if (item == "*" || item == tag) return true;
        start = end + 1;
    }
    return false;
}

struct ByteRange {
    bool valid = false;          // one satisfiable range
    bool unsatisfiable = false;  // one well-formed range wholly past the end
    std::uintmax_t first = 0, last = 0;
};

// One "bytes=a-b", "bytes=a-" or "bytes=-n" range against a file of size bytes, the end clamped to the
// file. Several ranges or another unit are answered with the whole file, as a server may.
ByteRange SingleRange(const std::string& header, std::uintmax_t size) {
    ByteRange r;
    if (header.rfind("bytes=", 0) != 0) return r;
    const std::string ranges = header.substr(6);
    if (ranges.find(',') != std::string::npos) return r;
    const std::size_t dash = ranges.find('-');
    if (dash == std::string::npos) return r;
    auto number = [](const std::string& text, std::uintmax_t& out) {
        if (text.empty() || text.size() > 18 || text.find_first_not_of("0123456789") != std::string::npos)
            return false;
        out = std::stoull(text);
        return true;
    };
    std::uintmax_t a = 0, b = 0;
    const bool hasA = number(ranges.substr(0, dash), a), hasB = number(ranges.substr(dash + 1), b);
    if (!hasA && hasB) {  // the last b bytes
        if (b == 0 || size == 0) {
            r.unsatisfiable = true;
            return r;
        }
        r.first = b >= size ? 0 : size - b;
        r.last = size - 1;
        r.valid = true;
        return r;
    }
    if (!hasA || (hasB && b < a) || (!hasB && dash + 1 != ranges.size())) return r;
    if (a >= size) {
        r.unsatisfiable = true;
        return r;
    }
    r.first = a;
    r.last = hasB ? std::min(b, size - 1) : size - 1;
    r.valid = true;
    return r;
}

bool SameTime(const timespec& a, const timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// The resolved file opened, with what its answers say; nothing when it is no longer a regular file.
std::shared_ptr<CachedFile> OpenRootFile(const fs::path& file) {
    // The resolved path has no link left in it; one put there since is not followed.
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return nullptr;
    auto opened = std::make_shared<CachedFile>();
    opened->fd = fd;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return nullptr;
    opened->device = st.st_dev;
    opened->inode = st.st_ino;
    opened->size = static_cast<std::uintmax_t>(st.st_size);
    opened->mtime = st.st_mtim;
    opened->ctime = st.st_ctim;
    opened->tag = EntityTag(opened->size, st.st_mtim);
    opened->contentType = ContentTypeFor(file);
    // Archives never change under their name (a new version gets a new name); the small documents must be
    // asked again each time.
    const bool archive = file.extension() == ".zip";
    opened->headLines = "ETag: " + opened->tag + "\r\nLast-Modified: " + HttpDate(st.st_mtim.tv_sec) +
                        "\r\nAccept-Ranges: bytes\r\nCache-Control: " +
                        (archive ? "public, max-age=31536000, immutable" : "no-cache") + "\r\n";
    if (!archive && opened->size <= HeldFileBytes) {
        std::string bytes(static_cast<std::size_t>(opened->size), '\0');
        std::size_t got = 0;
        while (got < bytes.size()) {
            const ssize_t n = ::pread(fd, bytes.data() + got, bytes.size() - got, static_cast<off_t>(got));
            if (n <= 0) break;
            got += static_cast<std::size_t>(n);
        }
        // A file that shrank while read is sent from its descriptor (and cut short) like any other.
        if (got == bytes.size()) {
            opened->bytes = std::move(bytes);
            ::close(opened->fd);
            opened->fd = -1;
        }
    }
    return opened;
}

}  // namespace

CachedFile::~CachedFile() {
    if (fd >= 0) ::close(fd);
}

std::shared_ptr<const CachedFile> FileCache::Find(const std::string& path) {
    auto it = mFiles.find(path);
    if (it == mFiles.end()) return nullptr;
    const CachedFile& f = *it->second.file;
    struct stat st {};
    if (::stat(it->second.full.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_dev == f.device &&
        st.st_ino == f.inode && static_cast<std::uintmax_t>(st.st_size) == f.size &&
        SameTime(st.st_mtim, f.mtime) && SameTime(st.st_ctim, f.ctime))
        return it->second.file;
    mBytes -= f.bytes.size();
    mFiles.erase(it);
    return nullptr;
}

void FileCache::Keep(const std::string& path, std::shared_ptr<const CachedFile> file) {
    if (file->bytes.size() > CacheBytes) return;
    if (auto it = mFiles.find(path); it != mFiles.end()) {
        mBytes -= it->second.file->bytes.size();
        mFiles.erase(it);
    }
    // Any entry makes room: a root's hot files are few, and a miss costs one resolve.
    while (!mFiles.empty() && (mFiles.size() >= CacheEntries || mBytes + file->bytes.size() > CacheBytes)) {
        mBytes -= mFiles.begin()->second.file->bytes.size();
        mFiles.erase(mFiles.begin());
    }
    mBytes += file->bytes.size();
    mFiles.emplace(path, Slot{mRoot + path, std::move(file)});
}

std::optional<fs::path> ResolveInRoot(const fs::path& root, std::string_view path) {
    if (path.empty() || path[0] != '/' || path.find('\0') != std::string_view::npos ||
        path.find('\\') != std::string_view::npos)
        return std::nullopt;
    fs::path file = root;
    for (std::size_t start = 1; start <= path.size();) {
        std::size_t end = std::min(path.find('/', start), path.size());
        std::string_view segment = path.substr(start, end - start);
        if (segment.empty() || segment[0] == '.') return std::nullopt;
        file /= std::string(segment);
        start = end + 1;
    }
    // A symbolic link inside the root must not lead out of it either.
    std::error_code ec;
    fs::path real = fs::canonical(file, ec);
    if (ec) return std::nullopt;
    fs::path realRoot = fs::canonical(root, ec);
    if (ec) return std::nullopt;
    auto [rootEnd, fileIt] = std::mismatch(realRoot.begin(), realRoot.end(), real.begin(), real.end());
    if (rootEnd != realRoot.end()) return std::nullopt;
    // The hidden-name rule holds for where a link leads too (a link to the review queue is no way in).
    for (auto it = fileIt; it != real.end(); ++it) {
        const std::string segment = it->string();
        if (segment.empty() || segment[0] == '.') return std::nullopt;
    }
    struct stat st {};
    if (::stat(real.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    return real;
}

std::string ContentTypeFor(const fs::path& file) {
    const std::string ext = file.extension().string();
    if (ext == ".json") return "application/json";
    if (ext == ".zip") return "application/zip";
    if (ext == ".png") return "image/png";
    if (ext == ".jpg" || ext == ".jpeg") return "image/jpeg";
    if (ext == ".txt") return "text/plain; charset=utf-8";
    if (ext == ".wasm") return "application/wasm";
    if (ext == ".js") return "text/javascript; charset=utf-8";
    if (ext == ".html") return "text/html; charset=utf-8";
    return "application/octet-stream";
}

ContentServer::Answer ContentServer::GetFile(const Request& req, FileCache* cache) {
    // What the answer sends is the file as opened (or found still current): a publish that renames a new
    // file in meanwhile does not change it, and what is said about it comes from that file.
    std::shared_ptr<const CachedFile> file = cache ? cache->Find(req.path) : nullptr;
    if (!file) {
        auto resolved = ResolveInRoot(mOptions.root, req.path);
        if (!resolved) return Refusal(404, "not found");
        std::shared_ptr<CachedFile> opened = OpenRootFile(*resolved);
        if (!opened) return Refusal(404, "not found");
        if (cache) cache->Keep(req.path, opened);
        file = std::move(opened);
    }

    Answer res;
    res.cached = file;
    bool notModified = false;
    if (req.Has(http::field::if_none_match)) {
        notModified = TagMatches(req.Header(http::field::if_none_match), file->tag);
    } else if (req.Has(http::field::if_modified_since)) {
        auto since = ParseHttpDate(req.Header(http::field::if_modified_since));
        notModified = since && file->mtime.tv_sec <= *since;
    }
    if (notModified) {
        res.status = 304;
        return res;
    }
    res.contentType = file->contentType;
    res.offset = 0;
    res.length = file->size;
    res.status = 200;
    if (req.Has(http::field::range)) {
        const std::string ifRange = req.Header(http::field::if_range);
        const bool current =
            ifRange.empty() || ifRange == file->tag || ifRange == HttpDate(file->mtime.tv_sec);
        // Another unit, several ranges or a malformed one: the whole file, as a server may.
        auto range = SingleRange(req.Header(http::field::range), file->size);
        if (current && range.unsatisfiable) {
            Answer refused = Refusal(416, "the range is outside the file");
            refused.headers.emplace_back("Content-Range", "bytes */" + std::to_string(file->size));
            return refused;
        }
        if (current && range.valid) {
            res.offset = range.first;
            res.length = range.last - range.first + 1;
            res.status = 206;
            res.headers.emplace_back("Content-Range", "bytes " + std::to_string(range.first) + "-" +
                                                          std::to_string(range.last) + "/" +
                                                          std::to_string(file->size));
        }
    }
    return res;
}

}  // namespace Skyhop::Server
