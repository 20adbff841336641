// HTTP(S) requests and downloads on curl worker threads, each result posted to the main thread. Easy to
// get wrong: only the last response's headers count (redirects, 100 Continue), an error or redirect body
// is no download progress, and query strings and user info stay out of messages and the log.
#include "engine/net/WebRequest.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>

#include "engine/core/Log.h"
#include "engine/core/Threads.h"
#include "engine/net/AtomicFile.h"

namespace engine {
namespace {

// Raised when the workers are destroyed and not lowered again; OnProgress polls it, so transfers
// run through Perform stop as well.
std::atomic<bool> gShuttingDown{false};

void InitCurlOnce() {
    static std::once_flag once;
    // call_once counts a normal return as done, so a failed init is logged once and not tried
    // again.
    std::call_once(once, [] {
        CURLcode code = curl_global_init(CURL_GLOBAL_DEFAULT);
        if (code != CURLE_OK) Log::Error(std::string("curl_global_init failed: ") + curl_easy_strerror(code));
    });
}

// The network workers. Their destructor first flags shutdown so running transfers abort instead of holding
// the process at exit for a whole timeout.
struct NetworkWorkers {
    // Whatever these workers rely on is set up before them, so it is torn down only after they are joined:
    // OpenSSL frees a thread's state at thread exit only while it is itself still alive.
    NetworkWorkers() {
        MainThreadQueue::Instance();
        InitCurlOnce();
    }
    ~NetworkWorkers() { gShuttingDown = true; }
    // A destructor's body runs before its members are destroyed, so the shutdown flag is already
    // up when the pool goes away.
    ThreadPool pool{4};
};

NetworkWorkers& Workers() {
    static NetworkWorkers workers;
    return workers;
}

std::string Lower(std::string_view text) {
    std::string out(text);
    // tolower is undefined for negative values, which a plain char can hold for bytes above 127;
    // hence the cast.
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

std::string Trim(std::string_view text) {
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && std::isspace(static_cast<unsigned char>(text[begin]))) ++begin;
    while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1]))) --end;
    return std::string(text.substr(begin, end - begin));
}

// Query strings and user info may hold tokens; they stay out of messages and the log.
std::string RedactUrl(const std::string& url) {
    std::string out = url.substr(0, url.find_first_of("?#"));
    std::size_t scheme = out.find("://");
    std::size_t hostStart = scheme == std::string::npos ? 0 : scheme + 3;
    std::size_t pathStart = out.find('/', hostStart);
    // The search runs backwards from the first slash of the path: an '@' in the path is not
    // mistaken for user info, and a password that itself contains '@' is removed whole.
    std::size_t at = out.rfind('@', pathStart == std::string::npos ? std::string::npos : pathStart);
    if (at != std::string::npos && at >= hostStart) out.erase(hostStart, at + 1 - hostStart);
    return out;
}

const char* MethodName(WebRequest::Method method) {
    return method == WebRequest::Method::Post ? "POST" : "GET";
}

// What curl's callbacks share during one transfer. The pointers are borrowed from
// PerformWebRequest's arguments and locals, which stay alive until curl_easy_perform returns. When
// file is set, body bytes go there and body stays empty.
struct Transfer {
    const std::atomic<bool>* cancel = nullptr;
    std::string* body = nullptr;
    detail::AtomicFile* file = nullptr;
    std::vector<std::pair<std::string, std::string>>* headers = nullptr;
    const std::function<void(float)>* onProgress = nullptr;
    float lastProgress = 0.0f;
    int status = 0;  // of the response being received
    std::uint64_t maxBytes = 0;
    std::uint64_t received = 0;  // body bytes of the wanted response
    // Tells a refusal by size from a failed disk write, as curl reports CURLE_WRITE_ERROR for
    // both.
    bool tooLarge = false;
};

// Returning fewer bytes than were handed over makes curl end the transfer with CURLE_WRITE_ERROR.
std::size_t OnBody(char* data, std::size_t size, std::size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    std::size_t bytes = size * count;
    if (t->maxBytes > 0) {
        // Counted before anything is stored, which also covers answers that announce no length.
        // With a limit of 10, the tenth byte is still accepted and the chunk that brings the
        // eleventh is refused.
        t->received += bytes;
        if (t->received > t->maxBytes) {
            t->tooLarge = true;
            return 0;  // ends the transfer before the rest is fetched
        }
    }
    if (t->file) return t->file->Write(data, bytes) ? bytes : 0;
    t->body->append(data, bytes);
    return bytes;
}

std::size_t OnHeader(char* data, std::size_t size, std::size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    std::size_t bytes = size * count;
    std::string_view line(data, bytes);
    // Every status line starts a new response (redirects, 100 Continue): keep only the last one's headers.
    if (line.starts_with("HTTP/")) {
        t->headers->clear();
        t->received = 0;
        std::size_t space = line.find(' ');
        // In "HTTP/1.1 404 Not Found" the first space is at 8, and the three characters after it
        // give 404.
        t->status =
            space == std::string_view::npos ? 0 : std::atoi(std::string(line.substr(space + 1, 3)).c_str());
        return bytes;
    }
    // Only the first colon splits, so a value such as a URL keeps its own colons. The blank line
    // that ends the headers has none and is skipped.
    std::size_t colon = line.find(':');
    if (colon != std::string_view::npos) {
        t->headers->emplace_back(Lower(Trim(line.substr(0, colon))), Trim(line.substr(colon + 1)));
    }
    return bytes;
}

// A non-zero return makes curl stop with CURLE_ABORTED_BY_CALLBACK, which Classify maps to
// Cancelled. Shutdown and a subscriber's disposal both end a running transfer this way.
int OnProgress(void* user, curl_off_t downloadTotal, curl_off_t downloadNow, curl_off_t, curl_off_t) {
    auto* t = static_cast<Transfer*>(user);
    if (gShuttingDown.load() || (t->cancel && t->cancel->load())) return 1;
    // An error page or a redirect body is not the download: its bytes are no progress.
    bool wanted = t->status >= 200 && t->status < 300;
    // The total is 0 while the length is unknown, so such a download reports no fractions. The
    // inner test guards against calling an empty std::function, which would throw.
    if (wanted && t->onProgress && *t->onProgress && downloadTotal > 0) {
        float p = static_cast<float>(static_cast<double>(downloadNow) / static_cast<double>(downloadTotal));
        p = std::clamp(p, 0.0f, 1.0f);
        // 1 is reported only once the file is in place; small steps are not worth a main-thread job each.
        if (p < 1.0f && p - t->lastProgress >= 0.01f) {
            // Steps are measured from the last value reported, so small ones add up: after 0.50,
            // 0.505 is skipped and 0.512 is passed on.
            t->lastProgress = p;
            (*t->onProgress)(p);
        }
    }
    return 0;
}

struct CurlHandle {
    CURL* handle = curl_easy_init();
    ~CurlHandle() {
        if (handle) curl_easy_cleanup(handle);
    }
};

struct HeaderList {
    curl_slist* list = nullptr;
    void Add(const std::string& line) {
        // On failure curl_slist_append returns null and leaves the old list intact; keeping the
        // old pointer loses one header but lets the destructor free the rest.
        if (curl_slist* grown = curl_slist_append(list, line.c_str())) list = grown;
    }
    ~HeaderList() { curl_slist_free_all(list); }
};

// Sorts a curl failure into a result kind and a short reason.
std::pair<WebResult, std::string> Classify(CURLcode code, CURL* curl, const char* errorBuffer,
                                           const WebRequest& request) {
    // curl does not fill the buffer for every error; an empty one falls back to the generic text
    // for the code.
    std::string detail = errorBuffer[0] ? errorBuffer : curl_easy_strerror(code);
    switch (code) {
        case CURLE_OPERATION_TIMEDOUT:
            return {WebResult::Timeout,
                    "timed out (connect limit " + std::to_string(request.connectTimeout.count()) +
                        " ms, total limit " + std::to_string(request.timeout.count()) + " ms): " + detail};
        case CURLE_COULDNT_CONNECT: {
            long osErrno = 0;
            // curl has one code for all failed connects; the system errno singles out a refusal,
            // meaning the host answered but nothing accepts on that port.
            curl_easy_getinfo(curl, CURLINFO_OS_ERRNO, &osErrno);
            if (osErrno == ECONNREFUSED) return {WebResult::NetworkError, "connection refused"};
            return {WebResult::NetworkError, "could not connect: " + detail};
        }
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY:
            return {WebResult::NetworkError, "could not resolve host: " + detail};
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CACERT_BADFILE:
        case CURLE_SSL_CONNECT_ERROR:
            return {WebResult::NetworkError, "TLS failed: " + detail};
        case CURLE_URL_MALFORMAT:
        case CURLE_UNSUPPORTED_PROTOCOL:
            return {WebResult::NetworkError, "bad URL: " + detail};
        case CURLE_ABORTED_BY_CALLBACK:
            return {WebResult::Cancelled, "cancelled"};
        default:
            return {WebResult::NetworkError, detail};
    }
}

}  // namespace

namespace detail {

void SubmitNetworkJob(std::function<void()> job) {
    Workers().pool.Submit(std::move(job));
}

// Blocks the calling thread for the whole transfer. A null cancel means only shutdown can abort
// it, and a null file collects the body in memory.
WebResponse PerformWebRequest(const WebRequest& request, const std::atomic<bool>* cancel,
                              const std::filesystem::path* file,
                              const std::function<void(float)>& onProgress) {
    InitCurlOnce();
    WebResponse response;
    response.url = request.url;
    const std::string what = std::string(MethodName(request.method)) + " " + RedactUrl(request.url);
    // Drops any partial body but keeps the status and headers received so far, so a failed
    // response can still carry them.
    auto fail = [&](WebResult result, const std::string& reason) {
        response.result = result;
        response.error = what + " failed: " + reason;
        response.body.clear();
        return response;
    };

    CurlHandle curl;
    if (!curl.handle) return fail(WebResult::NetworkError, "could not start a transfer");

    // Opened before the transfer, so an unwritable folder fails without network traffic. Each
    // return that skips Commit destroys it and thereby removes the temp file, leaving an existing
    // target as it was.
    std::optional<detail::AtomicFile> target;
    if (file) {
        std::string error;
        target.emplace(*file);
        if (!target->Open(&error)) return fail(WebResult::FileError, error);
    }

    Transfer transfer;
    transfer.cancel = cancel;
    transfer.body = &response.body;
    transfer.file = target ? &*target : nullptr;
    transfer.headers = &response.headers;
    transfer.onProgress = &onProgress;
    // In memory a body always has a limit; a file only when the caller sets one.
    transfer.maxBytes = request.maxBytes ? request.maxBytes : (file ? 0 : WebRequest::DefaultMaxBodyBytes);

    // curl keeps a pointer to this list instead of copying it, so it has to live until
    // curl_easy_perform returns.
    HeaderList headerList;
    for (const auto& [name, value] : request.headers) headerList.Add(name + ": " + value);
    if (request.method == WebRequest::Method::Post) {
        if (!request.contentType.empty()) headerList.Add("Content-Type: " + request.contentType);
        headerList.Add("Expect:");  // no 100-continue round trip for larger bodies
    }

    char errorBuffer[CURL_ERROR_SIZE] = {};
    CURL* c = curl.handle;
    curl_easy_setopt(c, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errorBuffer);
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);  // signals and worker threads do not mix
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    // Redirects are held to the same schemes, so an answer cannot lead the transfer on to ftp, for
    // example.
    curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(c, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    // curl takes 0 as "no limit"; every transfer here has a deadline.
    auto bounded = [](std::chrono::milliseconds limit, std::chrono::milliseconds fallback) {
        if (limit.count() <= 0) return static_cast<long>(fallback.count());
        return static_cast<long>(std::min(limit, WebRequest::MaxTimeout).count());
    };
    // The fallback is the value a default-constructed request holds, so 0 or a negative limit
    // means the default, and anything above MaxTimeout is cut to it.
    const long totalMs = bounded(request.timeout, WebRequest{}.timeout);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS,
                     std::min(totalMs, bounded(request.connectTimeout, WebRequest{}.connectTimeout)));
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, totalMs);
    curl_easy_setopt(c, CURLOPT_USERAGENT, "Skyhop");
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &OnBody);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, &OnHeader);
    curl_easy_setopt(c, CURLOPT_HEADERDATA, &transfer);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, &OnProgress);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, &transfer);
    // curl leaves the progress callback alone unless this is 0; without it cancellation and
    // shutdown would go unnoticed.
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    if (headerList.list) curl_easy_setopt(c, CURLOPT_HTTPHEADER, headerList.list);
    if (transfer.maxBytes > 0)  // refuses at once an answer that announces a larger length
        curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(transfer.maxBytes));
    if (request.method == WebRequest::Method::Post) {
        curl_easy_setopt(c, CURLOPT_POST, 1L);
        // The body is not copied by curl, so request must outlive the transfer. The explicit size
        // lets it contain zero bytes.
        curl_easy_setopt(c, CURLOPT_POSTFIELDS, request.body.data());
        curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
    }

    CURLcode code = curl_easy_perform(c);
    // Read before the error checks, so failed responses carry the status too, when one arrived.
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &response.status);

    const std::string limit =
        "the body is larger than the limit of " + std::to_string(transfer.maxBytes) + " bytes";
    // The size limit shows up in two ways: curl refuses an announced length, or OnBody stops a
    // body that grew past it. This test comes first because the next one would take the second
    // case for a disk error.
    if (code == CURLE_FILESIZE_EXCEEDED || (code == CURLE_WRITE_ERROR && transfer.tooLarge))
        return fail(WebResult::TooLarge, limit);
    // With size ruled out, a write error on a file means the disk. Classify would report it as a
    // NetworkError.
    if (code == CURLE_WRITE_ERROR && target) {
        int err = target->WriteErrno();
        return fail(WebResult::FileError, "could not write " + file->string() +
                                              (err ? std::string(": ") + std::strerror(err) : ""));
    }
    if (code != CURLE_OK) {
        auto [result, reason] = Classify(code, c, errorBuffer, request);
        return fail(result, reason);
    }
    // curl counts a 404 as a completed transfer, so the status needs its own check. For a file
    // download the error page went to the temp file, which is dropped uncommitted, and body is
    // empty.
    if (response.status >= 400) {
        response.result = WebResult::HttpError;
        response.error = what + " failed: HTTP " + std::to_string(response.status);
        return response;  // the body stays: servers explain their errors there
    }
    if (target) {
        std::string error;
        if (!target->Commit(&error)) return fail(WebResult::FileError, error);
    }
    response.result = WebResult::Ok;
    return response;
}

}  // namespace detail

namespace {

// The work behind Send and DownloadToFile: one network job per subscription, the result posted to the main
// thread straight to the subscriber, so progress jobs posted earlier run first and a disposal drops both.
Single<WebResponse> StartRequest(WebRequest request, bool failWhenNotOk,
                                 std::optional<std::filesystem::path> file, WebRequest::Progress progress) {
    // One immutable copy serves all subscriptions of the stream, so several workers may read it at
    // once.
    auto shared = std::make_shared<const WebRequest>(std::move(request));
    return Single<WebResponse>::Create([shared, failWhenNotOk, file, progress](Emitter<WebResponse> out) {
        // Made per subscription, so disposing one leaves the others running.
        auto cancel = std::make_shared<std::atomic<bool>>(false);
        out.SetCancel([cancel] { cancel->store(true); });
        detail::SubmitNetworkJob([shared, failWhenNotOk, file, progress, out, cancel] {
            if (cancel->load()) return;
            std::function<void(float)> onProgress;
            // Without a progress callback onProgress stays empty, and OnProgress then posts
            // nothing.
            if (progress) {
                onProgress = [out, progress](float p) {
                    MainThreadQueue::Instance().Post([out, progress, p] {
                        if (!out.IsDisposed()) progress(p);
                    });
                };
            }
            auto response = std::make_shared<WebResponse>(
                detail::PerformWebRequest(*shared, cancel.get(), file ? &*file : nullptr, onProgress));
            if (response->result == WebResult::Cancelled) return;  // nobody is listening any more
            // Posted ahead of the result, so the subscriber sees 1 before the value; failed
            // requests never report it.
            if (response->Ok() && onProgress) onProgress(1.0f);
            MainThreadQueue::Instance().Post([out, response, failWhenNotOk] {
                // This flag is the difference between Send and SendOrFail: a 404 arrives as an
                // ordinary response from the first and as a stream error from the second.
                if (failWhenNotOk && !response->Ok()) return out.OnError(response->ToError());
                // The posted job is the last user of the response, so the body is moved out
                // instead of copied.
                out.OnSuccess(std::move(*response));
            });
        });
    });
}

}  // namespace

Single<WebResponse> WebRequest::Send() const {
    return StartRequest(*this, false, std::nullopt, {});
}

Single<WebResponse> WebRequest::SendOrFail() const {
    return StartRequest(*this, true, std::nullopt, {});
}

Subscription WebRequest::Send(std::function<void(WebResponse)> done) const {
    return Send().Subscribe(std::move(done));
}

Single<WebResponse> WebRequest::DownloadToFile(std::filesystem::path path, Progress progress) const {
    // Passing false means a failed download arrives as a response whose result must be checked,
    // not as a stream error.
    return StartRequest(*this, false, std::move(path), std::move(progress));
}

WebResponse WebRequest::Perform() const {
    // No worker and no main-thread hop: the caller waits here until the transfer completes, fails,
    // times out or is stopped by shutdown.
    return detail::PerformWebRequest(*this, nullptr, nullptr, {});
}

}  // namespace engine
