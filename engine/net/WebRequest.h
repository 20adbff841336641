#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/async/Single.h"

namespace engine {

// How a request ended. Failures are values: a stream of WebResponse only fails through SendOrFail.
enum class WebResult {
    Ok,            // a response with a status below 400
    HttpError,     // the server answered with a status of 400 or more
    NetworkError,  // no usable answer: refused, unreachable, unknown host, broken TLS, bad URL
    Timeout,       // the connect or the total timeout ran out
    FileError,     // a download could not write its file
    Cancelled,     // disposed or shut down before the end
    TooLarge,      // the body went past the request's maxBytes
};

// The word for a result kind ("Ok", "HttpError", ...).
const char* ToString(WebResult result);

struct WebResponse {
    WebResult result = WebResult::NetworkError;
    long status = 0;   // HTTP status of the final response; 0 when none arrived
    std::string body;  // raw body bytes; empty for downloads to a file
    std::vector<std::pair<std::string, std::string>> headers;  // final response's headers, names lower-cased
    std::string error;  // e.g. "GET http://127.0.0.1:1234/x failed: connection refused"; empty when Ok
    std::string url;    // the URL asked for

    // True when result is Ok.
    bool Ok() const { return result == WebResult::Ok; }
    // The first header of that name (any case), or "" when absent.
    std::string Header(std::string_view name) const;
    // The failure as a stream error: the message, and the HTTP status as code (0 without one).
    Error ToError() const;
};

// One HTTP(S) request. Nothing is sent until a stream is subscribed (or Perform is called). The transfer runs
// on a network worker thread, bounded by the timeouts; results reach the main thread through MainThreadQueue.
// TLS peers are always verified; only http and https are allowed, also for redirects.
struct WebRequest {
    enum class Method { Get, Post };
    // Progress of a download, 0..1.
    using Progress = std::function<void(float)>;

    Method method = Method::Get;
    std::string url;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    std::string contentType;
    std::chrono::milliseconds connectTimeout{10000};
    std::chrono::milliseconds timeout{30000};  // the whole transfer; never unlimited (see MaxTimeout)
    // Largest body accepted; 0: the default, DefaultMaxBodyBytes in memory and no limit for a file.
    std::uint64_t maxBytes = 0;

    static constexpr std::uint64_t DefaultMaxBodyBytes = 16u << 20;
    static constexpr std::chrono::milliseconds MaxTimeout{std::chrono::hours(1)};

    // A GET of url.
    static WebRequest Get(std::string url);
    // A POST of body with the given content type to url.
    static WebRequest Post(std::string url, std::string body, std::string contentType);
    // Adds a request header.
    WebRequest& SetHeader(std::string name, std::string value);
    // Sets the limit for the whole transfer.
    WebRequest& SetTimeout(std::chrono::milliseconds total);
    // Sets the limit for establishing the connection.
    WebRequest& SetConnectTimeout(std::chrono::milliseconds connect);
    // Refuses a body larger than bytes (announced or as it arrives); 0: the default (see maxBytes).
    WebRequest& SetMaxBytes(std::uint64_t bytes);

    // Each subscription sends the request; the response, failures included, arrives on the main thread.
    Single<WebResponse> Send() const;
    // Like Send, but a response that is not Ok fails the stream with WebResponse::ToError().
    Single<WebResponse> SendOrFail() const;
    // Sends now and calls done with the response on the main thread; dispose the subscription to cancel.
    Subscription Send(std::function<void(WebResponse)> done) const;
    // Streams the body into path (temp file + rename in the same folder, so path is whole or untouched);
    // progress runs on the main thread and reaches 1 before a successful result. The response body is empty.
    Single<WebResponse> DownloadToFile(std::filesystem::path path, Progress progress = {}) const;

    // Runs the request on the calling thread, blocking at most for the timeouts (tools and workers).
    WebResponse Perform() const;
};

// A timeout in seconds from a setting or a document as milliseconds: not finite or not positive gives 0
// (the caller's default), anything past MaxTimeout gives MaxTimeout.
std::chrono::milliseconds TimeoutFromSeconds(double seconds);

namespace detail {
// Runs a request on the calling thread. Stops early once cancel turns true. With a file, the body goes to it
// atomically; onProgress runs on the calling thread.
WebResponse PerformWebRequest(const WebRequest& request, const std::atomic<bool>* cancel,
                              const std::filesystem::path* file,
                              const std::function<void(float)>& onProgress);
// Queues a job on the network workers (a small pool of their own, so slow servers never hold up the engine's
// pool).
void SubmitNetworkJob(std::function<void()> job);
}  // namespace detail

}  // namespace engine
