// skyhop-server's HTTP/1.1 side: one event loop per I/O thread, each connection read head then body under
// size limits and deadlines, root files answered on the loop, other requests on the worker pool, and
// answers written straight to the socket (sendfile for file bodies). Easy to get wrong: a deadline must
// end a read that is under way, and a close with unread bytes resets the connection before the client has
// read its answer, so such a close drains first.
#include "server/ContentServer.h"

#include <pthread.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/sendfile.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iostream>
#include <mutex>
#include <thread>

#include "server/HttpTypes.h"
#include "server/TextUtils.h"
#include "server/UploadForm.h"

namespace fs = std::filesystem;

namespace Skyhop::Server {

namespace {

// Keeps lines from different pool threads from mixing on stderr.
std::mutex gLogMutex;

}  // namespace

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

// One line per event on stderr.
void LogLine(const std::string& line) {
    std::lock_guard lock(gLogMutex);
    std::cerr << "skyhop-server: " << line << std::endl;
}

// A reason may quote the sender's text (a parser's message); it goes out and into the log as one line
// without control characters.
std::string OneLine(std::string text) {
    // The cast keeps bytes from 0x80 up out of the comparison with 0x20 where char is signed, so
    // UTF-8 text survives. A reason "a\nb" becomes "a b".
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

// One acceptor per I/O thread on the one listening socket (each its own descriptor of it): whichever
// thread is free takes the next connection, and keeps it.
struct ContentServer::Listener {
    struct Door {
        explicit Door(asio::io_context& io) : acceptor(io), retry(io) {}
        tcp::acceptor acceptor;
        asio::steady_timer retry;
    };
    std::vector<std::unique_ptr<Door>> doors;
};

// One I/O thread: its own event loop (a connection stays on the thread that took it, so nothing it does
// takes a lock) and its cache of root files.
struct ContentServer::IoThread {
    explicit IoThread(const fs::path& root) : files(root) {}
    FileCache files;
    asio::io_context io{1};
    asio::executor_work_guard<asio::io_context::executor_type> work{io.get_executor()};
    std::atomic<int> connections{0};  // its sessions
    std::thread thread;
};

namespace {

using Clock = std::chrono::steady_clock;

// Requests for the root's files are answered on the I/O thread itself: the file is found in the thread's
// cache or opened, and the body goes out with sendfile. Everything else (uploads, runs, boards, the page)
// goes to the worker pool, which may block.
bool OnIoThread(const ContentServer::Request& request, bool webPage) {
    const auto method = request.message.method();
    if (method != http::verb::get && method != http::verb::head) return false;
    if (request.path.rfind("/api/", 0) == 0) return false;
    return !(webPage && (request.path == "/play" || request.path.rfind("/play/", 0) == 0));
}

}  // namespace

// One connection: reads each request head and body under the limits and deadlines, answers root files
// itself and hands other requests to the pool, and writes the answer straight to the socket (sendfile
// for file bodies), waiting for the socket only when it is full. It runs on its I/O thread only.
class ContentServer::Session : public std::enable_shared_from_this<ContentServer::Session> {
public:
    Session(ContentServer& server, IoThread& thread, tcp::socket socket, std::string address, bool counted)
        : mServer(server),
          mOptions(server.mOptions),
          mThread(thread),
          mSocket(std::move(socket)),
          mTimer(mSocket.get_executor()),
          mBuffer(server.mOptions.maxHeadBytes + 16 * 1024),
          mAddress(std::move(address)),
          mCounted(counted) {
        ++mThread.connections;
    }
    ~Session() {
        --mThread.connections;
        Release();
        if (mCounted) mServer.LeaveAddress(mAddress);
        --mServer.mConnections;
    }

    // Serves the connection, or, given a refusal, sends only that and closes.
    void Start(std::optional<Answer> refusal) {
        asio::dispatch(mSocket.get_executor(),
                       [self = shared_from_this(), refusal = std::move(refusal)]() mutable {
                           beast::error_code ec;
                           // sendfile and the direct writes need it; Asio's own operations go on as before.
                           self->mSocket.non_blocking(true, ec);
                           if (ec) return self->Close();
                           if (refusal) {
                               self->mKeepAlive = false;
                               self->mRefused = true;
                               return self->Write(std::move(*refusal));
                           }
                           self->ReadHead();
                       });
    }

private:
    enum class Stage { Head, Body, Handling, Writing, Draining };
    enum class Then { Finish, ReadBody };

    // The deadline of what the connection waits for now. The timer is only moved earlier, never for each
    // request: when it fires early it waits on to the current deadline.
    void SetDeadline(double seconds) {
        mExpired = false;
        mDeadline = Clock::now() + Seconds(seconds);
        if (!mTimerArmed || mDeadline < mTimerAt) Arm(mDeadline);
    }
    void NoDeadline() { mDeadline = Clock::time_point::max(); }
    void Arm(Clock::time_point at) {
        mTimerArmed = true;
        mTimerAt = at;
        const unsigned generation = ++mTimerGeneration;
        mTimer.expires_at(at);
        mTimer.async_wait([self = shared_from_this(), generation](beast::error_code ec) {
            if (ec || generation != self->mTimerGeneration || self->mClosed) return;
            self->mTimerArmed = false;
            if (self->mDeadline == Clock::time_point::max()) return;
            if (Clock::now() < self->mDeadline) return self->Arm(self->mDeadline);
            self->Expired();
        });
    }
    void Expired() {
        mExpired = true;
        if (mStage == Stage::Head || mStage == Stage::Body) {
            // The read under way ends with operation_aborted and its handler answers 408 or closes. A read
            // that had just completed may be followed by another: cancelled too, soon after.
            beast::error_code ec;
            mSocket.cancel(ec);
            return Arm(Clock::now() + std::chrono::milliseconds(50));
        }
        if (mStage == Stage::Writing || mStage == Stage::Draining) Close();
    }

    void ReadHead() {
        mStage = Stage::Head;
        mHead = false;
        mParser.emplace();
        mParser->header_limit(static_cast<std::uint32_t>(mOptions.maxHeadBytes));
        mParser->body_limit(static_cast<std::uint64_t>(mOptions.maxUploadBodyBytes));
        SetDeadline(mOptions.headSeconds);
        http::async_read_header(mSocket, mBuffer, *mParser,
                                beast::bind_front_handler(&Session::OnHead, shared_from_this()));
    }

    void OnHead(beast::error_code ec, std::size_t) {
        if (mClosed) return;
        if (mExpired && ec) {
            // Kept open with nothing sent: just closed. A head begun and not finished is told so.
            if (mBuffer.size() == 0 && !mParser->got_some()) return Close();
            return Refuse(408, "the request head did not arrive within " + SecondsText(mOptions.headSeconds));
        }
        if (ec == http::error::end_of_stream || ec == asio::error::eof ||
            ec == asio::error::connection_reset || ec == asio::error::operation_aborted)
            return Close();  // the client left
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
            const std::size_t want = mParser->content_length()
                                         ? static_cast<std::size_t>(*mParser->content_length())
                                     : mRun ? MaxRunBodyBytes
                                            : mOptions.maxUploadBodyBytes;
            if (mServer.mBodyBytes.fetch_add(want) + want > mOptions.maxBodyBytesInFlight) {
                mServer.mBodyBytes -= want;
                return Refuse(503, "the server is busy with other uploads; try again in a moment");
            }
            mReserved = want;
        }
        if (hasBody && beast::iequals(message[http::field::expect], "100-continue")) {
            mOut = "HTTP/1.1 100 Continue\r\n\r\n";
            return StartWriting(Then::ReadBody);
        }
        ReadBody();
    }

    void ReadBody() {
        if (mParser->is_done()) return Dispatch();
        mStage = Stage::Body;
        SetDeadline(mOptions.bodySeconds);
        http::async_read(mSocket, mBuffer, *mParser,
                         [self = shared_from_this()](beast::error_code ec, std::size_t) {
                             if (self->mClosed) return;
                             if (self->mExpired && ec)
                                 return self->Refuse(408, "the request body did not arrive within " +
                                                              SecondsText(self->mOptions.bodySeconds));
                             if (ec == http::error::body_limit) return self->Refuse(413, self->TooLarge());
                             if (ec) return self->Refuse(400, "the request body is not well-formed");
                             self->Dispatch();
                         });
    }

    void Dispatch() {
        auto request = std::make_shared<Request>();
        request->message = mParser->release();
        request->address = mAddress;
        mKeepAlive = request->message.keep_alive();
        mHttp10 = request->message.version() == 10;
        mHead = request->message.method() == http::verb::head;
        auto path = DecodePath(request->message.target());
        if (!path) return Refuse(400, "the request path has a broken %-escape");
        request->path = std::move(*path);
        mStage = Stage::Handling;
        NoDeadline();
        if (OnIoThread(*request, !mOptions.web.empty())) {
            Answer answer;
            try {
                answer = mServer.GetFile(*request, &mThread.files);
            } catch (const std::exception& e) {
                LogLine(std::string("error while answering ") + std::string(request->message.target()) +
                        ": " + e.what());
                answer = Refusal(500, "the server failed on this request");
            } catch (...) {
                answer = Refusal(500, "the server failed on this request");
            }
            return Write(std::move(answer));
        }
        asio::post(*mServer.mPool, [self = shared_from_this(), request] {
            // A handler may hand the answer on (a run's replay answers from its worker); only the first
            // answer goes out, so a failure after that cannot answer twice.
            auto sent = std::make_shared<std::atomic<bool>>(false);
            const Reply reply = [self, sent](Answer answer) {
                if (sent->exchange(true)) return;
                asio::post(self->mSocket.get_executor(),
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

    static std::string SecondsText(double seconds) {
        char text[32];
        std::snprintf(text, sizeof text, "%g s", seconds);
        return text;
    }

    std::string TooLarge() const {
        if (mRun) return "the run is larger than " + std::to_string(MaxRunBodyBytes / 1024) + " KiB";
        if (mOptions.maxUploadBodyBytes == MaxUploadBodyBytes)
            return "the upload is larger than a 4 MiB map and its form";
        return "the upload is larger than this server's " + std::to_string(mOptions.maxUploadBodyBytes) +
               " bytes";
    }

    // Answers with a refusal and closes: what is still coming of this request is not read as another.
    void Refuse(unsigned status, const std::string& reason) {
        mKeepAlive = false;
        mRefused = true;
        Write(Refusal(status, reason, true));
    }

    void Release() {
        mServer.mBodyBytes -= mReserved;
        mReserved = 0;
    }

    // The head as the answer's lines, and where its body comes from: memory, or a descriptor to sendfile.
    void Write(Answer answer) {
        if (mClosed) return;
        Release();  // the request and its body are gone by now
        mAnswer = std::move(answer);
        mClose = mAnswer.close || !mKeepAlive;
        const bool bodiless = mAnswer.status == 304 || mAnswer.status == 204 || mAnswer.status < 200;
        const CachedFile* cached = mAnswer.cached.get();
        const std::uintmax_t length = cached || mAnswer.file ? mAnswer.length : mAnswer.body.size();
        mOut.clear();
        mOut += "HTTP/1.1 ";
        mOut += std::to_string(mAnswer.status);
        mOut += ' ';
        mOut += http::obsolete_reason(static_cast<http::status>(mAnswer.status));
        mOut += "\r\n";
        if (cached) mOut += cached->headLines;
        for (const auto& [name, value] : mAnswer.headers) {
            mOut += name;
            mOut += ": ";
            mOut += OneLine(value);
            mOut += "\r\n";
        }
        if (!mAnswer.contentType.empty() && !bodiless) {
            mOut += "Content-Type: ";
            mOut += mAnswer.contentType;
            mOut += "\r\n";
        }
        if (!bodiless) {
            mOut += "Content-Length: ";
            mOut += std::to_string(length);
            mOut += "\r\n";
        }
        if (mClose)
            mOut += "Connection: close\r\n";
        else if (mHttp10)
            mOut += "Connection: keep-alive\r\n";
        mOut += "\r\n";
        mMemory = {};
        mFileFd = -1;
        mFileLeft = 0;
        if (!mHead && !bodiless && length > 0) {
            if (cached && cached->fd < 0) {
                mMemory =
                    std::string_view(cached->bytes)
                        .substr(static_cast<std::size_t>(mAnswer.offset), static_cast<std::size_t>(length));
            } else if (cached || mAnswer.file) {
                mFileFd = cached ? cached->fd : *mAnswer.file;
                mFileOffset = static_cast<off_t>(mAnswer.offset);
                mFileLeft = length;
            } else {
                mMemory = mAnswer.body;
            }
        }
        StartWriting(Then::Finish);
    }

    void StartWriting(Then then) {
        mThen = then;
        mSent = 0;
        mStage = Stage::Writing;
        SetDeadline(mOptions.writeSeconds);
        Pump();
    }

    // Sends what the socket takes now; when it is full, waits until it takes more (no thread waits).
    void Pump() {
        const int socket = mSocket.native_handle();
        for (;;) {
            if (mClosed) return;
            if (mSent < mOut.size() || !mMemory.empty()) {
                iovec parts[2];
                int count = 0;
                if (mSent < mOut.size()) parts[count++] = {mOut.data() + mSent, mOut.size() - mSent};
                if (!mMemory.empty()) parts[count++] = {const_cast<char*>(mMemory.data()), mMemory.size()};
                msghdr message{};
                message.msg_iov = parts;
                message.msg_iovlen = static_cast<std::size_t>(count);
                // A file body follows at once: the head waits for its first bytes instead of going alone.
                const int flags = MSG_NOSIGNAL | MSG_DONTWAIT | (mFileLeft > 0 ? MSG_MORE : 0);
                const ssize_t n = ::sendmsg(socket, &message, flags);
                if (n < 0) {
                    if (errno == EINTR) continue;
                    if (errno == EAGAIN || errno == EWOULDBLOCK) return WaitWritable();
                    return Close();
                }
                std::size_t done = static_cast<std::size_t>(n);
                const std::size_t fromHead = std::min(done, mOut.size() - mSent);
                mSent += fromHead;
                mMemory.remove_prefix(done - fromHead);
                continue;
            }
            if (mFileLeft > 0) {
                // At most 1 MiB a call, so one large body does not keep the thread from its other
                // connections.
                const std::size_t want =
                    static_cast<std::size_t>(std::min<std::uintmax_t>(mFileLeft, 1u << 20));
                const ssize_t n = ::sendfile(socket, mFileFd, &mFileOffset, want);
                if (n < 0) {
                    if (errno == EINTR) continue;
                    if (errno == EAGAIN || errno == EWOULDBLOCK) return WaitWritable();
                    return Close();
                }
                if (n == 0) return Close();  // the file shrank under the answer: the client sees a short body
                mFileLeft -= static_cast<std::uintmax_t>(n);
                continue;
            }
            return mThen == Then::ReadBody ? ReadBody() : Finished();
        }
    }

    void WaitWritable() {
        mSocket.async_wait(tcp::socket::wait_write, [self = shared_from_this()](beast::error_code ec) {
            if (ec) return self->Close();
            self->Pump();
        });
    }

    void Finished() {
        mAnswer = Answer{};
        mMemory = {};
        if (!mClose) return ReadHead();
        // The answer is out. Closing with unread bytes would reset the connection, perhaps before the client
        // has read the answer: what it still sends is read and dropped for a moment (bounded). A whole
        // request that asked for the close leaves nothing to read.
        beast::error_code ec;
        if (!mRefused && mBuffer.size() == 0 && mSocket.available(ec) == 0 && !ec) return Close();
        mSocket.shutdown(tcp::socket::shutdown_send, ec);
        mDrained = 0;
        mStage = Stage::Draining;
        SetDeadline(2);
        mDrain = std::make_unique<char[]>(DrainBytes);
        Drain();
    }

    void Drain() {
        mSocket.async_read_some(
            asio::buffer(mDrain.get(), DrainBytes),
            [self = shared_from_this()](beast::error_code ec, std::size_t n) {
                self->mDrained += n;
                if (ec || self->mClosed || self->mDrained > 4 * self->mOptions.maxUploadBodyBytes)
                    return self->Close();
                self->Drain();
            });
    }

    void Close() {
        if (mClosed) return;
        mClosed = true;
        beast::error_code ec;
        mTimer.cancel();
        mSocket.shutdown(tcp::socket::shutdown_both, ec);
        mSocket.close(ec);
    }

    static constexpr std::size_t DrainBytes = 16 * 1024;

    ContentServer& mServer;
    const ServerOptions& mOptions;
    IoThread& mThread;
    tcp::socket mSocket;
    asio::steady_timer mTimer;
    beast::flat_buffer mBuffer;
    std::string mAddress;
    bool mCounted;  // holds one of its address's connections
    std::optional<http::request_parser<http::string_body>> mParser;
    Answer mAnswer;
    std::string mOut;          // the head being sent
    std::size_t mSent = 0;     // of mOut
    std::string_view mMemory;  // body bytes still to send from memory
    int mFileFd = -1;          // or from this file
    off_t mFileOffset = 0;
    std::uintmax_t mFileLeft = 0;
    Then mThen = Then::Finish;
    Stage mStage = Stage::Head;
    Clock::time_point mDeadline = Clock::time_point::max(), mTimerAt{};
    unsigned mTimerGeneration = 0;
    bool mTimerArmed = false, mExpired = false, mClosed = false;
    std::unique_ptr<char[]> mDrain;
    std::size_t mDrained = 0;
    std::size_t mReserved = 0;  // of the server's body budget
    bool mKeepAlive = true, mHttp10 = false, mHead = false, mClose = false, mRun = false;
    bool mRefused = false;  // the request may not have been read whole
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
      mVerifier(mRuns ? std::make_unique<RunVerifier>(
                            mRuns, std::make_unique<LevelMaps>(mOptions.root, mOptions.levels), mOptions.runs)
                      : nullptr),
      mPool(std::make_unique<asio::thread_pool>(
          static_cast<std::size_t>(mOptions.threads > 0 ? mOptions.threads : 8))) {
    const int ioThreads = mOptions.ioThreads > 0 ? mOptions.ioThreads : DefaultIoThreads();
    for (int i = 0; i < ioThreads; ++i) mThreads.push_back(std::make_unique<IoThread>(mOptions.root));
    if (int left = mSolver->SubmitUnchecked(); left > 0 && mOptions.logUploads)
        LogLine(std::to_string(left) + " uploads still to be solved");
}

ContentServer::~ContentServer() {
    Stop();
    // Handlers still running post their answers to the stopped loops; they are dropped with them. Replays
    // answer the same way, so they end before the loops go.
    mPool->join();
    mVerifier.reset();
    mListener.reset();
    mThreads.clear();
}

int DefaultIoThreads() {
    return std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
}

bool ContentServer::Bind(std::string* error) {
    const std::string where = mOptions.host + ":" + (mOptions.port ? std::to_string(mOptions.port) : "any port");
    auto fail = [&](const std::string& why) {
        if (error) *error = "cannot listen on " + where + ": " + why;
        mListener.reset();
        return false;
    };
    if (mOptions.port < 0 || mOptions.port > 65535) return fail("the port must be 0 to 65535");
    asio::io_context& io = mThreads.front()->io;
    mListener = std::make_unique<Listener>();
    mListener->doors.push_back(std::make_unique<Listener::Door>(io));
    beast::error_code ec;
    tcp::resolver resolver(io);
    auto found = resolver.resolve(mOptions.host, std::to_string(mOptions.port),
                                  tcp::resolver::passive | tcp::resolver::numeric_service, ec);
    if (ec || found.empty()) return fail(ec ? ec.message() : "no such address");
    const tcp::endpoint endpoint = found.begin()->endpoint();
    auto& acceptor = mListener->doors.front()->acceptor;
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
    for (std::size_t i = 1; i < mThreads.size(); ++i) {
        const int copy = ::dup(acceptor.native_handle());
        if (copy < 0) return fail(std::string("cannot share the listening socket: ") + std::strerror(errno));
        auto door = std::make_unique<Listener::Door>(mThreads[i]->io);
        door->acceptor.assign(endpoint.protocol(), copy, ec);
        if (ec) {
            ::close(copy);
            return fail(ec.message());
        }
        mListener->doors.push_back(std::move(door));
    }
    return true;
}

bool ContentServer::EnterAddress(const std::string& address) {
    std::lock_guard lock(mAddressMutex);
    int& held = mPerAddress[address];
    if (held >= mOptions.maxConnectionsPerAddress) {
        if (held == 0) mPerAddress.erase(address);
        return false;
    }
    ++held;
    return true;
}

void ContentServer::LeaveAddress(const std::string& address) {
    std::lock_guard lock(mAddressMutex);
    auto it = mPerAddress.find(address);
    if (it != mPerAddress.end() && --it->second <= 0) mPerAddress.erase(it);
}

void ContentServer::Accept(std::size_t index) {
    Listener::Door& door = *mListener->doors[index];
    IoThread& thread = *mThreads[index];
    door.acceptor.async_accept(
        thread.io, [this, index, &door, &thread](beast::error_code ec, tcp::socket socket) {
            if (ec == asio::error::operation_aborted) return;
            if (ec) {
                // Out of descriptors, say: try again shortly rather than spin.
                door.retry.expires_after(std::chrono::milliseconds(50));
                door.retry.async_wait([this, index](beast::error_code waited) {
                    if (!waited) Accept(index);
                });
                return;
            }
            if (mConnections.load() >= mOptions.maxConnections) {
                beast::error_code ignored;
                socket.close(ignored);
            } else {
                auto endpoint = socket.remote_endpoint(ec);
                std::string address = ec ? std::string() : endpoint.address().to_string();
                const bool allowed = EnterAddress(address);
                std::optional<Answer> refusal;
                if (!allowed) {
                    refusal = Refusal(
                        503, "too many connections from this address; try again when one has ended", true);
                    NoteRefusedAddress(address);
                }
                ++mConnections;
                socket.set_option(tcp::no_delay(true), ec);
                IoThread& keeper = Keeper(thread);
                if (&keeper != &thread) {
                    // Kept-alive connections stay where they land: one thread past its share passes the
                    // new one to the least busy, so a burst taken by one thread does not leave the others
                    // idle.
                    const auto protocol = socket.local_endpoint(ec).protocol();
                    const int fd = socket.release(ec);
                    if (!ec) socket = tcp::socket(keeper.io, protocol, fd);
                }
                std::make_shared<Session>(*this, keeper, std::move(socket), std::move(address), allowed)
                    ->Start(std::move(refusal));
            }
            Accept(index);
        });
}

ContentServer::IoThread& ContentServer::Keeper(IoThread& taker) {
    IoThread* least = &taker;
    for (auto& t : mThreads)
        if (t->connections.load(std::memory_order_relaxed) <
            least->connections.load(std::memory_order_relaxed))
            least = t.get();
    return taker.connections.load(std::memory_order_relaxed) >
                   least->connections.load(std::memory_order_relaxed) + 1
               ? *least
               : taker;
}

void ContentServer::NoteRefusedAddress(const std::string& address) {
    // One line at most every ten seconds, however many are refused: a flood must not flood the log too.
    const auto now = Clock::now().time_since_epoch().count();
    std::int64_t last = mLastRefusalLog.load();
    ++mRefusedConnections;
    if (last != 0 &&
        now - last < std::chrono::duration_cast<Clock::duration>(std::chrono::seconds(10)).count())
        return;
    if (!mLastRefusalLog.compare_exchange_strong(last, now)) return;
    LogLine("refused " + std::to_string(mRefusedConnections.exchange(0)) + " connection(s) past " +
            std::to_string(mOptions.maxConnectionsPerAddress) + " per address (the latest from " + address +
            ")");
}

bool ContentServer::Run() {
    if (!mListener) return false;
    // Each cached root file may hold a descriptor beside the connections': use what the system allows.
    rlimit files{};
    if (::getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
        files.rlim_cur = files.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &files);
    }
    for (std::size_t i = 0; i < mListener->doors.size(); ++i) Accept(i);
    // The I/O threads never take SIGPIPE (sendfile has no MSG_NOSIGNAL): a client gone is an error code.
    sigset_t pipe, before;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe, &before);
    for (auto& t : mThreads) {
        t->thread = std::thread([this, io = &t->io] {
            // A handler that throws (out of memory, say) loses its connection, not the server.
            for (;;) {
                try {
                    io->run();
                    return;
                } catch (const std::exception& e) {
                    LogLine(std::string("a connection failed: ") + e.what());
                } catch (...) {
                    LogLine("a connection failed");
                }
            }
        });
    }
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    mRunning = true;
    for (auto& t : mThreads) t->thread.join();
    return true;
}

bool ContentServer::Running() const {
    return mRunning;
}

void ContentServer::Stop() {
    for (auto& t : mThreads) t->io.stop();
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

}  // namespace Skyhop::Server
