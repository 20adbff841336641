// Requests in a page go through the browser (emscripten_fetch): same-origin rules, TLS and redirects are
// the browser's. Callbacks arrive on the main thread between frames, so results reach subscribers as the
// desktop's do, through the main-thread queue.
#include <emscripten/fetch.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>
#include <optional>

#include "engine/core/Log.h"
#include "engine/core/Threads.h"
#include "engine/data/Files.h"
#include "engine/net/WebRequest.h"

namespace engine {

namespace {

const char* MethodName(WebRequest::Method method) {
    return method == WebRequest::Method::Post ? "POST" : "GET";
}

// The address without query, fragment or user part, for messages.
std::string RedactUrl(const std::string& url) {
    std::string out = url.substr(0, url.find_first_of("?#"));
    std::size_t scheme = out.find("://");
    std::size_t hostStart = scheme == std::string::npos ? 0 : scheme + 3;
    std::size_t pathStart = out.find('/', hostStart);
    std::size_t at = out.rfind('@', pathStart == std::string::npos ? std::string::npos : pathStart);
    if (at != std::string::npos && at >= hostStart) out.erase(hostStart, at + 1 - hostStart);
    return out;
}

bool AllowedScheme(const std::string& url) {
    std::string lower = url.substr(0, 8);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    // A path on the page's own server ("/api/...") is fine too; other schemes are not.
    return lower.rfind("http://", 0) == 0 || lower.rfind("https://", 0) == 0 || url.rfind('/', 0) == 0;
}

// One request in flight: owned by the fetch callbacks, which free it at the end.
struct Pending {
    // A copy of its own, because the fetch is given a pointer to this body and needs it until
    // Finish.
    WebRequest request;
    Emitter<WebResponse> out;
    bool failWhenNotOk = false;
    std::optional<std::filesystem::path> file;
    WebRequest::Progress progress;
    // Shared with the emitter's cancel handler, which may still run after Finish has freed this
    // object.
    std::shared_ptr<bool> cancelled = std::make_shared<bool>(false);
    // Names and values in turn. headerList points into these strings and ends with a null, so the
    // store must not change once the pointers are taken.
    std::vector<std::string> headerStore;
    std::vector<const char*> headerList;
};

void ReadHeaders(emscripten_fetch_t* fetch, WebResponse& response) {
    const std::size_t length = emscripten_fetch_get_response_headers_length(fetch);
    if (length == 0) return;
    // One byte more than the length, for the terminating zero.
    std::string text(length + 1, '\0');
    emscripten_fetch_get_response_headers(fetch, text.data(), text.size());
    char** pairs = emscripten_fetch_unpack_response_headers(text.c_str());
    if (!pairs) return;
    for (char** p = pairs; p[0] && p[1]; p += 2) {
        std::string name = p[0];
        // WebResponse::Header compares with lower-case names, so a name stored in mixed case would
        // never be found.
        std::transform(name.begin(), name.end(), name.begin(),
                       [](unsigned char c) { return char(std::tolower(c)); });
        std::string value = p[1];
        while (!value.empty() && std::isspace(static_cast<unsigned char>(value.back()))) value.pop_back();
        while (!value.empty() && std::isspace(static_cast<unsigned char>(value.front()))) value.erase(0, 1);
        response.headers.emplace_back(std::move(name), std::move(value));
    }
    // The names and values were copied into the response, so the unpacked array can go.
    emscripten_fetch_free_unpacked_response_headers(pairs);
}

// Hands the result to the subscriber, or drops it when the request was disposed. Progress 1 comes
// before the value and only for an Ok response, so a failed download never reports completion.
void Deliver(const Pending& p, WebResponse response) {
    if (*p.cancelled) return;
    if (response.Ok() && p.progress) p.progress(1.0f);
    if (p.failWhenNotOk && !response.Ok()) return p.out.OnError(response.ToError());
    p.out.OnSuccess(std::move(response));
}

void Finish(emscripten_fetch_t* fetch, bool transferred) {
    // Takes back the ownership StartRequest released, so Pending is freed on leaving. This must
    // therefore run just once for a fetch.
    std::unique_ptr<Pending> p(static_cast<Pending*>(fetch->userData));
    const std::string what = std::string(MethodName(p->request.method)) + " " + RedactUrl(p->request.url);
    WebResponse response;
    response.url = p->request.url;
    response.status = fetch->status;
    ReadHeaders(fetch, response);
    // The caller's limit comes first. Without one a file has none (0), and a body in memory may
    // have 16 << 20 = 16777216 bytes; exactly that many still pass.
    const std::uint64_t limit = p->request.maxBytes ? p->request.maxBytes
                                : p->file           ? 0
                                                    : WebRequest::DefaultMaxBodyBytes;
    if (!transferred || fetch->status == 0) {
        // The browser says no more than that: refused, unreachable, blocked by CORS, or timed out.
        response.result = WebResult::NetworkError;
        response.status = 0;
        response.error = what + " failed: no answer";
    } else if (limit && fetch->numBytes > limit) {
        // Tested ahead of the status, so an oversized error page counts as TooLarge, not
        // HttpError. The whole body has arrived by then; the limit decides only whether it is
        // kept.
        response.result = WebResult::TooLarge;
        response.error = what + " failed: the body is larger than " + std::to_string(limit) + " bytes";
    } else if (fetch->status >= 400) {
        response.result = WebResult::HttpError;
        response.error = what + " failed: HTTP " + std::to_string(fetch->status);
    } else {
        response.result = WebResult::Ok;
        // Only a view of the fetch's buffer, so it must be written or copied before the fetch is
        // closed. The explicit length keeps zero bytes in the body.
        std::string_view body(fetch->data, std::size_t(fetch->numBytes));
        if (p->file) {
            std::string error;
            // Reached only with a status below 400 and a body within the limit, so an error page
            // never replaces the file.
            if (!Files::WriteFileAtomic(*p->file, body, &error)) {
                response.result = WebResult::FileError;
                response.error = what + ": the file could not be written: " + error;
            }
        } else {
            response.body.assign(body);
        }
    }
    // Status, headers and body have all been taken by now. Closing before Deliver means that
    // subscriber code runs with the fetch already gone.
    emscripten_fetch_close(fetch);
    Deliver(*p, std::move(response));
}

void OnFetchSuccess(emscripten_fetch_t* fetch) {
    Finish(fetch, true);
}
void OnFetchError(emscripten_fetch_t* fetch) {
    // HTTP errors come through this callback too. A 404 has a status and counts as transferred, so
    // Finish reports HttpError; status 0 means that no answer came.
    Finish(fetch, fetch->status != 0);
}

void OnFetchProgress(emscripten_fetch_t* fetch) {
    // Only borrowed here: Finish still has to free it.
    auto* p = static_cast<Pending*>(fetch->userData);
    // A total of 0 means the length is unknown. Skipping it avoids a division by zero, and such a
    // download reports nothing before the final 1.
    if (*p->cancelled || !p->progress || fetch->totalBytes == 0) return;
    // The last step (1) is given with the result, once the file is in place.
    const double done = double(fetch->dataOffset + fetch->numBytes) / double(fetch->totalBytes);
    // 50 of 200 bytes give 0.25, while 200 of 200 give 0.99.
    p->progress(float(std::min(0.99, done)));
}

Single<WebResponse> StartRequest(WebRequest request, bool failWhenNotOk,
                                 std::optional<std::filesystem::path> file, WebRequest::Progress progress) {
    // The subscribe function below may run more than once. Each run shares this unchanging request
    // but makes its own Pending and its own fetch.
    auto shared = std::make_shared<const WebRequest>(std::move(request));
    return Single<WebResponse>::Create([shared, failWhenNotOk, file, progress](Emitter<WebResponse> out) {
        if (!AllowedScheme(shared->url)) {
            WebResponse response;
            response.url = shared->url;
            // result and status keep their defaults, NetworkError and 0, so this counts as a
            // failure without an answer.
            response.error = std::string(MethodName(shared->method)) + " " + RedactUrl(shared->url) +
                             " failed: only http and https are allowed";
            MainThreadQueue::Instance().Post([out, response, failWhenNotOk]() mutable {
                // The subscriber may have disposed between the post and this job, and no cancel
                // handler is set on this path.
                if (out.IsDisposed()) return;
                if (failWhenNotOk) return out.OnError(response.ToError());
                out.OnSuccess(std::move(response));
            });
            return;
        }
        // Held by the unique_ptr while the fetch is being set up, so it is freed unless the fetch
        // takes it over.
        auto p = std::make_unique<Pending>(Pending{*shared, out, failWhenNotOk, file, progress});
        // A disposed request is let run to its end and dropped there: closing a fetch in flight from
        // here could free it under its own callback.
        out.SetCancel([cancelled = p->cancelled] { *cancelled = true; });
        for (const auto& [name, value] : shared->headers) {
            p->headerStore.push_back(name);
            p->headerStore.push_back(value);
        }
        if (shared->method == WebRequest::Method::Post && !shared->contentType.empty()) {
            p->headerStore.push_back("Content-Type");
            p->headerStore.push_back(shared->contentType);
        }
        // A separate pass after the store is complete: a push_back could move the strings and
        // leave earlier pointers dangling. One header plus a content type gives four pointers and
        // the closing null.
        for (const std::string& h : p->headerStore) p->headerList.push_back(h.c_str());
        p->headerList.push_back(nullptr);

        emscripten_fetch_attr_t attr;
        emscripten_fetch_attr_init(&attr);
        // requestMethod is an array inside attr, so the name is copied in, after the init call
        // that resets the structure.
        std::strcpy(attr.requestMethod, MethodName(shared->method));
        // Keeps the whole body in memory, for downloads to a file too; Finish reads it from
        // fetch->data.
        attr.attributes = EMSCRIPTEN_FETCH_LOAD_TO_MEMORY;
        // The browser takes 0 as no time limit, so the value is kept from 1 to 3600000 ms: two
        // hours, 7200000, become 3600000.
        attr.timeoutMSecs = static_cast<unsigned long>(
            std::clamp<long long>(shared->timeout.count(), 1, WebRequest::MaxTimeout.count()));
        attr.requestHeaders = p->headerList.data();
        if (shared->method == WebRequest::Method::Post) {
            // Points into Pending's copy, which lives until Finish, rather than into a local.
            attr.requestData = p->request.body.data();
            attr.requestDataSize = p->request.body.size();
        }
        attr.onsuccess = OnFetchSuccess;
        attr.onerror = OnFetchError;
        attr.onprogress = OnFetchProgress;
        attr.userData = p.get();
        const std::string url = shared->url;
        // Once the fetch has started, its callbacks own Pending through userData. On null the
        // unique_ptr keeps it and frees it here.
        if (emscripten_fetch(&attr, url.c_str())) p.release();
    });
}

}  // namespace

namespace detail {

void SubmitNetworkJob(std::function<void()> job) {
    ThreadPool::Shared().Submit(std::move(job));
}

WebResponse PerformWebRequest(const WebRequest& request, const std::atomic<bool>*,
                              const std::filesystem::path*, const std::function<void(float)>&) {
    // A page cannot wait for the network on its only thread; every caller in the game uses Send.
    WebResponse response;
    // result stays at its default, NetworkError, so the caller gets a failure at once. The file
    // and the progress callback are not touched.
    response.url = request.url;
    response.error = std::string(MethodName(request.method)) + " " + RedactUrl(request.url) +
                     " failed: a page cannot wait for a request";
    Log::Error("WebRequest: " + response.error);
    return response;
}

}  // namespace detail

Single<WebResponse> WebRequest::Send() const {
    return StartRequest(*this, false, std::nullopt, {});
}

Single<WebResponse> WebRequest::SendOrFail() const {
    return StartRequest(*this, true, std::nullopt, {});
}

Subscription WebRequest::Send(std::function<void(WebResponse)> done) const {
    // Send() delivers failures as values, so done also receives responses that are not Ok.
    return Send().Subscribe(std::move(done));
}

Single<WebResponse> WebRequest::DownloadToFile(std::filesystem::path path, Progress progress) const {
    // With failWhenNotOk false, a file that could not be written arrives as a FileError response,
    // not as a stream error.
    return StartRequest(*this, false, std::move(path), std::move(progress));
}

WebResponse WebRequest::Perform() const {
    return detail::PerformWebRequest(*this, nullptr, nullptr, {});
}

}  // namespace engine
