#include "server/ContentServer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <iostream>
#include <map>
#include <mutex>

#include "engine/data/Json.h"
#include "server/HttpTypes.h"
#include "server/MultipartForm.h"
#include "server/TextUtils.h"
#include "server/UploadForm.h"

namespace fs = std::filesystem;

namespace Skyhop::Server {

namespace {

std::mutex gLogMutex;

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
    // The hidden-name rule holds for where a link leads too (a link to the review queue is no way in).
    for (auto it = fileIt; it != real.end(); ++it) {
        const std::string segment = it->string();
        if (segment.empty() || segment[0] == '.') return std::nullopt;
    }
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
    return "application/octet-stream";
}


namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

std::chrono::steady_clock::duration Seconds(double s) {
    return std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(s));
}

// A request path with its %XX escapes decoded; nothing when an escape is broken.
std::optional<std::string> DecodePath(std::string_view target) {
    target = target.substr(0, target.find('?'));
    std::string out;
    out.reserve(target.size());
    auto hex = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    for (std::size_t i = 0; i < target.size(); ++i) {
        if (target[i] != '%') {
            out += target[i];
            continue;
        }
        if (i + 2 >= target.size()) return std::nullopt;
        const int hi = hex(target[i + 1]), lo = hex(target[i + 2]);
        if (hi < 0 || lo < 0) return std::nullopt;
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
    }
    return out;
}

}  // namespace

void LogLine(const std::string& line) {
    std::lock_guard lock(gLogMutex);
    std::cerr << "skyhop-server: " << line << std::endl;
}

std::string OneLine(std::string text) {
    for (char& c : text)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = ' ';
    return text;
}

ContentServer::Answer Refusal(unsigned status, const std::string& reason, bool close) {
    ContentServer::Answer a;
    a.status = status;
    a.contentType = "text/plain; charset=utf-8";
    a.body = OneLine(reason) + "\n";
    a.close = close;
    return a;
}

struct ContentServer::Listener {
    explicit Listener(asio::io_context& io) : acceptor(io), retry(io) {}
    tcp::acceptor acceptor;
    asio::steady_timer retry;
};

// One connection: reads each request head and body under the limits and deadlines, hands the request to
// the pool and writes the answer. All of it runs on the connection's strand; no thread waits on a client.
class ContentServer::Session : public std::enable_shared_from_this<ContentServer::Session> {
public:
    Session(ContentServer& server, tcp::socket socket)
        : mServer(server),
          mOptions(server.mOptions),
          mStream(std::move(socket)),
          mBuffer(server.mOptions.maxHeadBytes + 16 * 1024) {
        beast::error_code ec;
        auto endpoint = mStream.socket().remote_endpoint(ec);
        if (!ec) mAddress = endpoint.address().to_string();
    }
    ~Session() {
        Release();
        --mServer.mConnections;
    }

    void Start() {
        asio::dispatch(mStream.get_executor(), [self = shared_from_this()] { self->ReadHead(); });
    }

private:
    void ReadHead() {
        mHead = false;
        mParser.emplace();
        mParser->header_limit(static_cast<std::uint32_t>(mOptions.maxHeadBytes));
        mParser->body_limit(static_cast<std::uint64_t>(MaxUploadBodyBytes));
        mStream.expires_after(Seconds(mOptions.headSeconds));
        http::async_read_header(mStream, mBuffer, *mParser,
                                beast::bind_front_handler(&Session::OnHead, shared_from_this()));
    }

    void OnHead(beast::error_code ec, std::size_t) {
        if (ec == beast::error::timeout || ec == http::error::end_of_stream || ec == asio::error::eof ||
            ec == asio::error::connection_reset || ec == asio::error::operation_aborted)
            return Close();  // the deadline closed the socket, or the client left
        if (ec == http::error::header_limit || ec == http::error::buffer_overflow) {
            const auto data = mBuffer.cdata();
            std::string_view received(static_cast<const char*>(data.data()), data.size());
            // The parser takes the request line off the buffer once it is whole (it has a target then).
            const bool lineDone = !mParser->get().target().empty();
            const std::size_t lineEnd = received.find("\r\n");
            if (!lineDone && (lineEnd == std::string_view::npos || lineEnd > mOptions.maxRequestLineBytes))
                return Refuse(414, "the request line is longer than " + std::to_string(mOptions.maxRequestLineBytes) + " bytes");
            return Refuse(431, "the request head is larger than " + std::to_string(mOptions.maxHeadBytes) + " bytes");
        }
        if (ec == http::error::body_limit) return Refuse(413, TooLarge());
        if (ec) return Refuse(400, "the request is not well-formed HTTP/1.1");

        const auto& message = mParser->get();
        // A run is a small form: its own cap, a declared length over it is refused before any is read.
        mRun = DecodePath(message.target()).value_or("") == RunsPath;
        if (mRun) {
            if (mParser->content_length() && *mParser->content_length() > MaxRunBodyBytes)
                return Refuse(413, TooLarge());
            mParser->body_limit(static_cast<std::uint64_t>(MaxRunBodyBytes));
        }
        if (message.target().size() > mOptions.maxRequestLineBytes)
            return Refuse(414, "the request line is longer than " + std::to_string(mOptions.maxRequestLineBytes) + " bytes");
        if (static_cast<std::size_t>(std::distance(message.begin(), message.end())) > mOptions.maxHeaderCount)
            return Refuse(431, "the request has more than " + std::to_string(mOptions.maxHeaderCount) + " header lines");
        const bool hasBody = !mParser->is_done();
        if (auto encoding = message.find(http::field::content_encoding);
            hasBody && encoding != message.end() && !beast::iequals(encoding->value(), "identity"))
            return Refuse(415, "a body with a Content-Encoding is not accepted; send it as it is");
        if (message.method() == http::verb::post && !mParser->chunked() && !mParser->content_length())
            return Refuse(411, "an upload needs a Content-Length");
        if (hasBody) {
            const std::size_t want = mParser->content_length() ? static_cast<std::size_t>(*mParser->content_length())
                                     : mRun                    ? MaxRunBodyBytes
                                                               : MaxUploadBodyBytes;
            if (mServer.mBodyBytes.fetch_add(want) + want > mOptions.maxBodyBytesInFlight) {
                mServer.mBodyBytes -= want;
                return Refuse(503, "the server is busy with other uploads; try again in a moment");
            }
            mReserved = want;
        }
        if (hasBody && beast::iequals(message[http::field::expect], "100-continue")) {
            mContinue = std::make_unique<http::response<http::empty_body>>(http::status::continue_, 11);
            mStream.expires_after(Seconds(mOptions.writeSeconds));
            return http::async_write(mStream, *mContinue, [self = shared_from_this()](beast::error_code ec, std::size_t) {
                if (ec) return self->Close();
                self->ReadBody();
            });
        }
        ReadBody();
    }

    void ReadBody() {
        if (mParser->is_done()) return Dispatch();
        mStream.expires_after(Seconds(mOptions.bodySeconds));
        http::async_read(mStream, mBuffer, *mParser, [self = shared_from_this()](beast::error_code ec, std::size_t) {
            if (ec == http::error::body_limit) return self->Refuse(413, self->TooLarge());
            if (ec == beast::error::timeout) return self->Close();
            if (ec) return self->Refuse(400, "the request body is not well-formed");
            self->Dispatch();
        });
    }

    void Dispatch() {
        auto request = std::make_shared<Request>();
        request->message = mParser->release();
        request->address = mAddress;
        mKeepAlive = request->message.keep_alive();
        mHead = request->message.method() == http::verb::head;
        auto path = DecodePath(request->message.target());
        if (!path) return Refuse(400, "the request path has a broken %-escape");
        request->path = std::move(*path);
        mStream.expires_never();
        asio::post(*mServer.mPool, [self = shared_from_this(), request] {
            // A handler may hand the answer on (a run's replay answers from its worker); only the first
            // answer goes out, so a failure after that cannot answer twice.
            auto sent = std::make_shared<std::atomic<bool>>(false);
            const Reply reply = [self, sent](Answer answer) {
                if (sent->exchange(true)) return;
                asio::post(self->mStream.get_executor(),
                           [self, answer = std::move(answer)]() mutable { self->Write(std::move(answer)); });
            };
            try {
                self->mServer.Handle(*request, reply);
            } catch (const std::exception& e) {
                LogLine(std::string("error while answering ") + std::string(request->message.target()) + ": " + e.what());
                reply(Refusal(500, "the server failed on this request"));
            } catch (...) {
                reply(Refusal(500, "the server failed on this request"));
            }
        });
    }

    std::string TooLarge() const {
        return mRun ? "the run is larger than " + std::to_string(MaxRunBodyBytes / 1024) + " KiB"
                    : "the upload is larger than a 4 MiB map and its form";
    }

    // Answers with a refusal and closes: what is still coming of this request is not read as another.
    void Refuse(unsigned status, const std::string& reason) {
        mKeepAlive = false;
        Write(Refusal(status, reason, true));
    }

    void Release() {
        mServer.mBodyBytes -= mReserved;
        mReserved = 0;
    }

    void Write(Answer answer) {
        Release();  // the request and its body are gone by now
        mAnswer = std::move(answer);
        mClose = mAnswer.close || !mKeepAlive;
        mResponse = std::make_unique<http::response<http::buffer_body>>(static_cast<http::status>(mAnswer.status), 11);
        for (auto& [name, value] : mAnswer.headers) mResponse->set(name, value);
        const bool bodiless = mAnswer.status == 304 || mAnswer.status == 204 || mAnswer.status < 200;
        if (!mAnswer.contentType.empty() && !bodiless) mResponse->set(http::field::content_type, mAnswer.contentType);
        const std::uintmax_t length = mAnswer.file ? mAnswer.length : mAnswer.body.size();
        if (!bodiless) mResponse->set(http::field::content_length, std::to_string(length));
        mResponse->keep_alive(!mClose);
        mRemaining = (mHead || bodiless) ? 0 : length;
        mResponse->body().data = nullptr;
        mResponse->body().size = 0;
        mResponse->body().more = mRemaining > 0;
        mSerializer.emplace(*mResponse);
        mStream.expires_after(Seconds(mOptions.writeSeconds));
        http::async_write_header(mStream, *mSerializer, beast::bind_front_handler(&Session::OnWritten, shared_from_this()));
    }

    void OnWritten(beast::error_code ec, std::size_t) {
        if (ec && ec != http::error::need_buffer) return Close();
        if (mSerializer->is_done() || mRemaining == 0) return Finished();
        auto& body = mResponse->body();
        if (mAnswer.file) {
            const std::size_t want = static_cast<std::size_t>(std::min<std::uintmax_t>(mRemaining, sizeof mChunk));
            const ssize_t n = ::pread(*mAnswer.file, mChunk, want, static_cast<off_t>(mAnswer.offset));
            if (n <= 0) return Close();  // the file shrank under the answer: the client sees a short body
            mAnswer.offset += static_cast<std::uintmax_t>(n);
            mRemaining -= static_cast<std::uintmax_t>(n);
            body.data = mChunk;
            body.size = static_cast<std::size_t>(n);
        } else {
            body.data = mAnswer.body.data();
            body.size = mAnswer.body.size();
            mRemaining = 0;
        }
        body.more = mRemaining > 0;
        mStream.expires_after(Seconds(mOptions.writeSeconds));
        http::async_write(mStream, *mSerializer, beast::bind_front_handler(&Session::OnWritten, shared_from_this()));
    }

    void Finished() {
        mSerializer.reset();
        mResponse.reset();
        mAnswer = Answer{};
        if (!mClose) return ReadHead();
        // The answer is out; what the client still sends is read and dropped for a moment (bounded), so
        // a close does not reset the connection before the client has read the answer.
        beast::error_code ec;
        mStream.socket().shutdown(tcp::socket::shutdown_send, ec);
        mDrained = 0;
        mStream.expires_after(std::chrono::seconds(2));
        Drain();
    }

    void Drain() {
        mStream.async_read_some(asio::buffer(mChunk), [self = shared_from_this()](beast::error_code ec, std::size_t n) {
            self->mDrained += n;
            if (ec || self->mDrained > 4 * MaxUploadBodyBytes) return self->Close();
            self->Drain();
        });
    }

    void Close() {
        beast::error_code ec;
        mStream.socket().shutdown(tcp::socket::shutdown_both, ec);
        mStream.socket().close(ec);
    }

    ContentServer& mServer;
    const ServerOptions& mOptions;
    beast::tcp_stream mStream;
    beast::flat_buffer mBuffer;
    std::string mAddress;
    std::optional<http::request_parser<http::string_body>> mParser;
    std::unique_ptr<http::response<http::empty_body>> mContinue;
    std::unique_ptr<http::response<http::buffer_body>> mResponse;
    std::optional<http::response_serializer<http::buffer_body>> mSerializer;
    Answer mAnswer;
    std::uintmax_t mRemaining = 0;
    std::size_t mDrained = 0;
    std::size_t mReserved = 0;  // of the server's body budget
    bool mKeepAlive = true, mHead = false, mClose = false, mRun = false;
    char mChunk[64 * 1024];
};

ContentServer::ContentServer(ServerOptions options, std::shared_ptr<IReviewQueue> queue,
                             std::shared_ptr<IRunBoard> runs)
    : mOptions(std::move(options)),
      mQueue(std::move(queue)),
      mLimiter(mOptions.uploadsPerMinute, mOptions.uploadBurst),
      mSolver(std::make_unique<UploadSolver>(mQueue, mOptions.solverWorkers, mOptions.solver)),
      mRuns(std::move(runs)),
      // Runs count apart from uploads (a player posting a best does not use up a maker's uploads), at the
      // same rate.
      mRunLimiter(mOptions.uploadsPerMinute, mOptions.uploadBurst),
      mVerifier(mRuns ? std::make_unique<RunVerifier>(mRuns, std::make_unique<LevelMaps>(mOptions.root, mOptions.levels),
                                                      mOptions.runs)
                      : nullptr),
      mIo(std::make_unique<asio::io_context>()),
      mPool(std::make_unique<asio::thread_pool>(static_cast<std::size_t>(mOptions.threads > 0 ? mOptions.threads : 8))) {
    if (int left = mSolver->SubmitUnchecked(); left > 0 && mOptions.logUploads)
        LogLine(std::to_string(left) + " uploads still to be solved");
}

ContentServer::~ContentServer() {
    Stop();
    // Handlers still running post their answers to the stopped loop; they are dropped with it. Replays
    // answer the same way, so they end before the loop goes.
    mPool->join();
    mVerifier.reset();
    mListener.reset();
    mIo.reset();
}

bool ContentServer::Bind(std::string* error) {
    const std::string where = mOptions.host + ":" + (mOptions.port ? std::to_string(mOptions.port) : "any port");
    auto fail = [&](const std::string& why) {
        if (error) *error = "cannot listen on " + where + ": " + why;
        mListener.reset();
        return false;
    };
    if (mOptions.port < 0 || mOptions.port > 65535) return fail("the port must be 0 to 65535");
    mListener = std::make_unique<Listener>(*mIo);
    beast::error_code ec;
    tcp::resolver resolver(*mIo);
    auto found = resolver.resolve(mOptions.host, std::to_string(mOptions.port),
                                  tcp::resolver::passive | tcp::resolver::numeric_service, ec);
    if (ec || found.empty()) return fail(ec ? ec.message() : "no such address");
    const tcp::endpoint endpoint = found.begin()->endpoint();
    auto& acceptor = mListener->acceptor;
    acceptor.open(endpoint.protocol(), ec);
    if (ec) return fail(ec.message());
    // SO_REUSEADDR only lets a restart bind past old TIME_WAIT connections; a port another server holds
    // stays an error (no SO_REUSEPORT: two servers would silently split the traffic).
    acceptor.set_option(asio::socket_base::reuse_address(true), ec);
    acceptor.bind(endpoint, ec);
    if (ec) return fail(ec == asio::error::address_in_use ? "the port is in use (is another server running?)" : ec.message());
    acceptor.listen(1024, ec);
    if (ec) return fail(ec.message());
    mPort = acceptor.local_endpoint().port();
    return true;
}

void ContentServer::Accept() {
    mListener->acceptor.async_accept(asio::make_strand(*mIo), [this](beast::error_code ec, tcp::socket socket) {
        if (ec == asio::error::operation_aborted) return;
        if (ec) {
            // Out of descriptors, say: try again shortly rather than spin.
            mListener->retry.expires_after(std::chrono::milliseconds(50));
            mListener->retry.async_wait([this](beast::error_code waited) {
                if (!waited) Accept();
            });
            return;
        }
        if (mConnections.load() >= mOptions.maxConnections) {
            beast::error_code ignored;
            socket.close(ignored);
        } else {
            ++mConnections;
            socket.set_option(tcp::no_delay(true), ec);  // headers and body go out in separate writes
            std::make_shared<Session>(*this, std::move(socket))->Start();
        }
        Accept();
    });
}

bool ContentServer::Run() {
    if (!mListener) return false;
    Accept();
    mRunning = true;
    // A handler that throws (out of memory, say) loses its connection, not the server.
    auto loop = [this] {
        for (;;) {
            try {
                mIo->run();
                return;
            } catch (const std::exception& e) {
                LogLine(std::string("a connection failed: ") + e.what());
            } catch (...) {
                LogLine("a connection failed");
            }
        }
    };
    std::vector<std::thread> more;
    for (int i = 1; i < 2; ++i) more.emplace_back(loop);
    loop();
    for (auto& t : more) t.join();
    return true;
}

bool ContentServer::Running() const {
    return mRunning;
}

void ContentServer::Stop() {
    if (mIo) mIo->stop();
}

void ContentServer::Handle(const Request& request, const Reply& reply) {
    if (HandleRuns(request, reply)) return;
    reply(HandleNow(request));
}

ContentServer::Answer ContentServer::HandleNow(const Request& request) {
    const auto method = request.message.method();
    if (method == http::verb::get || method == http::verb::head) {
        if (!mOptions.web.empty() && (request.path == "/play" || request.path.rfind("/play/", 0) == 0))
            return GetWebPage(request);
        return GetFile(request);
    }
    if (method == http::verb::post) {
        if (request.path == UploadPath) return PostUpload(request);
        return Refusal(404, "not found");
    }
    Answer a = Refusal(405, "only GET, HEAD and POST " + std::string(UploadPath) + " are answered");
    a.headers.emplace_back("Allow", "GET, HEAD, POST");
    return a;
}

ContentServer::Answer ContentServer::GetFile(const Request& req) {
    auto file = ResolveInRoot(mOptions.root, req.path);
    if (!file) return Refusal(404, "not found");
    // The file is opened now: a publish that renames a new file in meanwhile does not change what this
    // answer sends; what is said about it comes from the opened file.
    const int fd = ::open(file->c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return Refusal(404, "not found");
    auto handle = std::shared_ptr<int>(new int(fd), [](int* f) {
        ::close(*f);
        delete f;
    });
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return Refusal(404, "not found");
    const FileInfo info{static_cast<std::uintmax_t>(st.st_size), st.st_mtim.tv_sec, st.st_mtim.tv_nsec};

    Answer res;
    const std::string tag = EntityTag(info);
    res.headers.emplace_back("ETag", tag);
    res.headers.emplace_back("Last-Modified", HttpDate(info.mtime));
    res.headers.emplace_back("Accept-Ranges", "bytes");
    // Archives never change under their name (a new version gets a new name); the small documents must be
    // asked again each time.
    const bool archive = file->extension() == ".zip";
    res.headers.emplace_back("Cache-Control", archive ? "public, max-age=31536000, immutable" : "no-cache");
    bool notModified = false;
    if (req.Has(http::field::if_none_match)) {
        notModified = TagMatches(req.Header(http::field::if_none_match), tag);
    } else if (req.Has(http::field::if_modified_since)) {
        auto since = ParseHttpDate(req.Header(http::field::if_modified_since));
        notModified = since && info.mtime <= *since;
    }
    if (notModified) {
        res.status = 304;
        return res;
    }
    res.contentType = ContentTypeFor(*file);
    res.file = handle;
    res.offset = 0;
    res.length = info.size;
    res.status = 200;
    if (req.Has(http::field::range)) {
        const std::string ifRange = req.Header(http::field::if_range);
        const bool current = ifRange.empty() || ifRange == tag || ifRange == HttpDate(info.mtime);
        // Another unit, several ranges or a malformed one: the whole file, as a server may.
        auto range = SingleRange(req.Header(http::field::range), info.size);
        if (current && range.unsatisfiable) {
            Answer refused = Refusal(416, "the range is outside the file");
            refused.headers.emplace_back("Content-Range", "bytes */" + std::to_string(info.size));
            return refused;
        }
        if (current && range.valid) {
            res.offset = range.first;
            res.length = range.last - range.first + 1;
            res.status = 206;
            res.headers.emplace_back("Content-Range", "bytes " + std::to_string(range.first) + "-" +
                                                          std::to_string(range.last) + "/" + std::to_string(info.size));
        }
    }
    return res;
}

ContentServer::Answer ContentServer::PostUpload(const Request& req) {
    auto refuse = [&](int status, const std::string& reason) {
        if (mOptions.logUploads)
            LogLine("upload from " + req.address + " refused (" + std::to_string(status) + "): " + OneLine(reason));
        return Refusal(static_cast<unsigned>(status), reason);
    };
    if (!mLimiter.Allow(req.address)) return refuse(429, "too many uploads from this address; try again in a minute");
    const std::string contentType = req.Header(http::field::content_type);
    if (!StartsWithNoCase(contentType, "multipart/form-data")) return refuse(415, "the upload must be multipart/form-data");
    auto parts = ParseForm(req.message.body(), HeaderParameter(contentType, "boundary").value_or(""));
    if (!parts) return refuse(400, "the upload is not a well-formed multipart form");

    UploadForm form;
    struct Slot {
        const char* name;
        std::optional<std::string>* value;
    };
    const Slot slots[] = {{"map", &form.map},           {"fileName", &form.fileName},
                          {"nickName", &form.nickName}, {"levelName", &form.levelName},
                          {"description", &form.description}, {"folder", &form.folder}};
    for (const Slot& slot : slots) {
        auto range = parts->equal_range(slot.name);
        if (range.first == range.second) continue;
        if (std::next(range.first) != range.second)
            return refuse(400, std::string("field \"") + slot.name + "\" is sent twice");
        *slot.value = range.first->second.content;
        if (std::string_view(slot.name) == "map") form.mapFileName = range.first->second.filename;
    }
    if (auto refusal = CheckUpload(form)) return refuse(refusal->status, refusal->reason);

    const auto now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    auto added = mQueue->Add(ToNewUpload(form, req.address), static_cast<std::int64_t>(now));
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
            solving.wait_for(std::chrono::duration<double>(mOptions.verdictWaitSeconds)) == std::future_status::ready)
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
    if (mOptions.logUploads)
        LogLine("upload " + std::to_string(id) + " from " + req.address +
                (added.value().duplicate ? " (already queued)" : " queued") + ", " + std::to_string(form.map->size()) +
                " bytes, " + (verdict ? ToString(verdict->verdict) : "still solving"));
    Answer res;
    res.status = 201;
    res.contentType = "application/json";
    res.body = engine::json::Write(body) + "\n";
    return res;
}

}  // namespace Skyhop::Server
