#include "server/ContentServer.h"

#include <httplib.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <iostream>
#include <mutex>

#include "engine/data/Json.h"
#include "server/TextUtils.h"
#include "server/UploadForm.h"

namespace fs = std::filesystem;

namespace Skyhop::Server {

namespace {

std::mutex gLogMutex;

// One line per event on stderr.
void LogLine(const std::string& line) {
    std::lock_guard lock(gLogMutex);
    std::cerr << "skyhop-server: " << line << std::endl;
}

// A reason may quote the sender's text (a parser's message); it goes out and into the log as one line
// without control characters.
std::string OneLine(std::string text) {
    for (char& c : text)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = ' ';
    return text;
}

struct FileInfo {
    std::uintmax_t size = 0;
    std::time_t mtime = 0;
    long mtimeNs = 0;
};

std::optional<FileInfo> Stat(const fs::path& file) {
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    return FileInfo{static_cast<std::uintmax_t>(st.st_size), st.st_mtim.tv_sec, st.st_mtim.tv_nsec};
}

std::string EntityTag(const FileInfo& info) {
    char tag[80];
    std::snprintf(tag, sizeof tag, "\"%jx-%jx-%lx\"", info.size, static_cast<std::intmax_t>(info.mtime),
                  info.mtimeNs);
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

}  // namespace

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
    if (!Stat(real)) return std::nullopt;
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
    if (ext == ".html") return "text/html; charset=utf-8";
    return "application/octet-stream";
}

ContentServer::ContentServer(ServerOptions options, std::shared_ptr<IReviewQueue> queue)
    : mOptions(std::move(options)),
      mQueue(std::move(queue)),
      mLimiter(mOptions.uploadsPerMinute, mOptions.uploadBurst),
      mSolver(std::make_unique<UploadSolver>(mQueue, mOptions.solverWorkers, mOptions.solver)),
      mHttp(std::make_unique<httplib::Server>()) {
    Routes();
    if (int left = mSolver->SubmitUnchecked(); left > 0 && mOptions.logUploads)
        LogLine(std::to_string(left) + " uploads still to be solved");
}

ContentServer::~ContentServer() {
    Stop();
}

bool ContentServer::Bind(std::string* error) {
    // httplib listens with a backlog of 5, which drops connections when a crowd of players starts at
    // once; the listening socket is caught while it is made and given a real backlog after the bind.
    int listening = -1;
    mHttp->set_socket_options([&listening](socket_t sock) {
        httplib::default_socket_options(sock);
        listening = sock;
    });
    bool bound;
    if (mOptions.port == 0) {
        mPort = mHttp->bind_to_any_port(mOptions.host);
        bound = mPort > 0;
    } else {
        bound = mHttp->bind_to_port(mOptions.host, mOptions.port);
        mPort = mOptions.port;
    }
    mHttp->set_socket_options(httplib::default_socket_options);
    if (!bound) {
        if (error)
            *error = "cannot listen on " + mOptions.host + ":" + (mOptions.port ? std::to_string(mOptions.port) : "any port");
        return false;
    }
    if (listening >= 0) ::listen(listening, 1024);
    return true;
}

bool ContentServer::Run() {
    return mHttp->listen_after_bind();
}

bool ContentServer::Running() const {
    return mHttp->is_running();
}

void ContentServer::Stop() {
    if (mHttp) mHttp->stop();
}

void ContentServer::RouteWebPage() {
    // The page and its program as the build wrote them. httplib compresses text answers itself; a binary
    // one (the program, its packed resources) with a gzip twin beside it (file.gz) goes out as that twin
    // to a browser that takes gzip.
    const fs::path web = mOptions.web;
    mHttp->Get("/play", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/play/"); });
    mHttp->Get("/play/(.*)", [web](const httplib::Request& req, httplib::Response& res) {
        const std::string rest = req.matches[1];
        auto file = ResolveInRoot(web, rest.empty() ? "/index.html" : "/" + rest);
        if (!file) {
            res.status = 404;
            return;
        }
        fs::path body = *file;
        const std::string type = ContentTypeFor(*file);
        const bool text = type.rfind("text/", 0) == 0 || type == "application/json";
        if (!text && req.get_header_value("Accept-Encoding").find("gzip") != std::string::npos) {
            fs::path twin = *file;
            twin += ".gz";
            std::error_code ec;
            if (fs::is_regular_file(twin, ec)) {
                body = twin;
                res.set_header("Content-Encoding", "gzip");
            }
        }
        std::ifstream in(body, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (!in && !in.eof()) {
            res.status = 500;
            return;
        }
        res.set_header("Cache-Control", "no-cache");
        res.set_header("Vary", "Accept-Encoding");
        // Cross-origin isolated, so the page has shared memory and runs its threaded program.
        res.set_header("Cross-Origin-Opener-Policy", "same-origin");
        res.set_header("Cross-Origin-Embedder-Policy", "require-corp");
        res.set_content(std::move(bytes), type);
    });
}

void ContentServer::Routes() {
    const int threads = mOptions.threads > 0 ? mOptions.threads : 8;
    mHttp->new_task_queue = [threads] { return new httplib::ThreadPool(static_cast<std::size_t>(threads)); };
    mHttp->set_payload_max_length(MaxUploadBodyBytes);
    mHttp->set_read_timeout(10, 0);
    mHttp->set_write_timeout(30, 0);
    mHttp->set_keep_alive_timeout(2);
    // Headers and body go out in separate writes; without this each answer waits on a delayed ACK.
    mHttp->set_tcp_nodelay(true);

    // Every refusal carries a one-line reason, also those httplib makes itself (413, 404, 400).
    mHttp->set_error_handler([](const httplib::Request&, httplib::Response& res) {
        if (!res.body.empty()) return;
        std::string reason;
        switch (res.status) {
            case 404: reason = "not found"; break;
            case 413: reason = "the upload is larger than a 4 MiB map and its form"; break;
            case 416: reason = "the range is outside the file"; break;
            default: reason = "request refused (" + std::to_string(res.status) + ")"; break;
        }
        res.set_content(reason + "\n", "text/plain; charset=utf-8");
    });

    if (!mOptions.web.empty()) RouteWebPage();

    const fs::path root = mOptions.root;
    mHttp->Get(".*", [root](const httplib::Request& req, httplib::Response& res) {
        auto file = ResolveInRoot(root, req.path);
        std::optional<FileInfo> info = file ? Stat(*file) : std::nullopt;
        if (!info) {
            res.status = 404;
            return;
        }
        const std::string tag = EntityTag(*info);
        res.set_header("ETag", tag);
        res.set_header("Last-Modified", HttpDate(info->mtime));
        res.set_header("Accept-Ranges", "bytes");
        // Archives never change under their name (a new version gets a new name); the small documents
        // must be asked again each time.
        const bool archive = file->extension() == ".zip";
        res.set_header("Cache-Control", archive ? "public, max-age=31536000, immutable" : "no-cache");
        bool notModified = false;
        if (req.has_header("If-None-Match")) {
            notModified = TagMatches(req.get_header_value("If-None-Match"), tag);
        } else if (req.has_header("If-Modified-Since")) {
            auto since = ParseHttpDate(req.get_header_value("If-Modified-Since"));
            notModified = since && info->mtime <= *since;
        }
        if (notModified) {
            res.status = 304;
            return;
        }
        // The stream is opened now: a publish that renames a new file in meanwhile does not change what
        // this answer sends.
        auto in = std::make_shared<std::ifstream>(*file, std::ios::binary);
        if (!*in) {
            res.status = 404;
            return;
        }
        std::uintmax_t offset = 0, length = info->size;
        res.status = 200;
        if (req.has_header("Range")) {
            const std::string ifRange = req.get_header_value("If-Range");
            const bool current = ifRange.empty() || ifRange == tag || ifRange == HttpDate(info->mtime);
            auto range = SingleRange(req.get_header_value("Range"), info->size);
            // httplib would slice the answer again (and, for streamed bodies, without checking the range
            // against the size); the range is ours alone. The request object is httplib's own, not const.
            const_cast<httplib::Request&>(req).ranges.clear();
            if (current && range.unsatisfiable) {
                res.status = 416;
                res.set_header("Content-Range", "bytes */" + std::to_string(info->size));
                return;
            }
            if (current && range.valid) {
                offset = range.first;
                length = range.last - range.first + 1;
                res.status = 206;
                res.set_header("Content-Range", "bytes " + std::to_string(range.first) + "-" +
                                                    std::to_string(range.last) + "/" + std::to_string(info->size));
            }
        }
        res.set_content_provider(
            static_cast<std::size_t>(length), ContentTypeFor(*file),
            [in, offset](std::size_t at, std::size_t count, httplib::DataSink& sink) {
                char buffer[64 * 1024];
                in->seekg(static_cast<std::streamoff>(offset + at));
                while (count > 0) {
                    std::size_t n = std::min(count, sizeof buffer);
                    in->read(buffer, static_cast<std::streamsize>(n));
                    if (in->gcount() != static_cast<std::streamsize>(n)) return false;
                    if (!sink.write(buffer, n)) return false;
                    count -= n;
                }
                return true;
            });
    });

    mHttp->Post(UploadPath, [this](const httplib::Request& req, httplib::Response& res) {
        auto refuse = [&](int status, const std::string& reason) {
            res.status = status;
            res.set_content(OneLine(reason) + "\n", "text/plain; charset=utf-8");
            if (mOptions.logUploads)
                LogLine("upload from " + req.remote_addr + " refused (" + std::to_string(status) + "): " +
                        OneLine(reason));
        };
        if (!mLimiter.Allow(req.remote_addr))
            return refuse(429, "too many uploads from this address; try again in a minute");
        if (!req.is_multipart_form_data()) return refuse(415, "the upload must be multipart/form-data");

        UploadForm form;
        struct Slot {
            const char* name;
            std::optional<std::string>* value;
        };
        const Slot slots[] = {{"map", &form.map},           {"fileName", &form.fileName},
                              {"nickName", &form.nickName}, {"levelName", &form.levelName},
                              {"description", &form.description}, {"folder", &form.folder}};
        for (const Slot& slot : slots) {
            auto range = req.files.equal_range(slot.name);
            if (range.first == range.second) continue;
            if (std::next(range.first) != range.second)
                return refuse(400, std::string("field \"") + slot.name + "\" is sent twice");
            *slot.value = range.first->second.content;
            if (std::string_view(slot.name) == "map") form.mapFileName = range.first->second.filename;
        }
        if (auto refusal = CheckUpload(form)) return refuse(refusal->status, refusal->reason);

        const auto now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
        auto added = mQueue->Add(ToNewUpload(form, req.remote_addr), static_cast<std::int64_t>(now));
        if (!added) {
            LogLine("upload not stored: " + added.error());
            return refuse(503, "the review queue is unavailable; try again later");
        }
        const std::int64_t id = added.value().id;
        std::optional<UploadVerdict> verdict;
        if (added.value().duplicate) {
            if (auto record = mQueue->Get(id); record && record->verdict.verdict != Verdict::Unchecked)
                verdict = record->verdict;
        }
        if (!verdict) {
            std::shared_future<UploadVerdict> solving = mSolver->Submit(id);
            const int waitLimit = std::max(1, (mOptions.threads > 0 ? mOptions.threads : 8) / 2);
            if (++mWaitingForVerdict <= waitLimit &&
                solving.wait_for(std::chrono::duration<double>(mOptions.verdictWaitSeconds)) ==
                    std::future_status::ready)
                verdict = solving.get();
            --mWaitingForVerdict;
        }
        engine::json::Value body = engine::json::Value::MakeObject();
        body.Set("id", id);
        if (added.value().duplicate) body.Set("duplicate", true);
        if (verdict && verdict->verdict != Verdict::Unchecked) {
            body.Set("verdict", std::string(ToString(verdict->verdict)));
            if (verdict->verdict == Verdict::Proven) {
                body.Set("routeTime", verdict->routeTime);
                body.Set("routeJumps", verdict->routeJumps);
            }
        }
        res.status = 201;
        res.set_content(engine::json::Write(body) + "\n", "application/json");
        if (mOptions.logUploads)
            LogLine("upload " + std::to_string(added.value().id) + " from " + req.remote_addr +
                (added.value().duplicate ? " (already queued)" : " queued") + ", " +
                std::to_string(form.map->size()) + " bytes, " +
                (verdict ? ToString(verdict->verdict) : "still solving"));
    });
}

}  // namespace Skyhop::Server
