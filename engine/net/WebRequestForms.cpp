// The parts of a request every platform shares: names, builders, limits.
#include <algorithm>
#include <cctype>
#include <cmath>

#include "engine/net/WebRequest.h"

namespace engine {

namespace {
std::string Lower(std::string_view text) {
    std::string out(text);
    // The lambda takes unsigned char because std::tolower is undefined for negative values, which
    // a plain char above 127 can be.
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return out;
}
}  // namespace

const char* ToString(WebResult result) {
    switch (result) {
        case WebResult::Ok:
            return "Ok";
        case WebResult::HttpError:
            return "HttpError";
        case WebResult::NetworkError:
            return "NetworkError";
        case WebResult::Timeout:
            return "Timeout";
        case WebResult::TooLarge:
            return "TooLarge";
        case WebResult::FileError:
            return "FileError";
        case WebResult::Cancelled:
            return "Cancelled";
    }
    // The switch names each enumerator and has no default, so only a value cast from outside the
    // enum gets here.
    return "Unknown";
}

std::string WebResponse::Header(std::string_view name) const {
    // Only the wanted name is lowered, since the stored names already are: "Content-Type" finds
    // "content-type". With duplicates the first one wins, and an empty result can also mean a
    // header with an empty value.
    std::string wanted = Lower(name);
    for (const auto& [key, value] : headers) {
        if (key == wanted) return value;
    }
    return {};
}

Error WebResponse::ToError() const {
    // Without a message the result's word stands in, as in "request failed: Timeout". The status
    // becomes the code for HttpError alone, so a TooLarge answer with status 200 gives code 0.
    return Error(error.empty() ? std::string("request failed: ") + ToString(result) : error,
                 result == WebResult::HttpError ? static_cast<int>(status) : 0);
}

WebRequest WebRequest::Get(std::string url) {
    WebRequest request;
    request.url = std::move(url);
    return request;
}

WebRequest WebRequest::Post(std::string url, std::string body, std::string contentType) {
    WebRequest request;
    request.method = Method::Post;
    request.url = std::move(url);
    request.body = std::move(body);
    request.contentType = std::move(contentType);
    return request;
}

WebRequest& WebRequest::SetHeader(std::string name, std::string value) {
    // Appends without looking for the name, so setting a header twice keeps both entries.
    headers.emplace_back(std::move(name), std::move(value));
    return *this;
}

WebRequest& WebRequest::SetTimeout(std::chrono::milliseconds total) {
    timeout = total;
    return *this;
}

WebRequest& WebRequest::SetConnectTimeout(std::chrono::milliseconds connect) {
    connectTimeout = connect;
    return *this;
}

WebRequest& WebRequest::SetMaxBytes(std::uint64_t bytes) {
    maxBytes = bytes;
    return *this;
}

std::chrono::milliseconds TimeoutFromSeconds(double seconds) {
    // The finite test must come first: NaN would pass the comparison, and infinity gives 0 here,
    // not MaxTimeout.
    if (!std::isfinite(seconds) || seconds <= 0) return std::chrono::milliseconds(0);
    const double maxSeconds = static_cast<double>(WebRequest::MaxTimeout.count()) / 1000.0;
    // Compared before multiplying, so a huge number cannot overflow llround. The bound is 3600000
    // / 1000 = 3600 seconds.
    if (seconds >= maxSeconds) return WebRequest::MaxTimeout;
    // 1.5 gives 1500. A tiny positive value such as 0.0001 rounds to 0, which would mean the
    // default, so it is raised to 1.
    return std::chrono::milliseconds(std::max<long long>(1, std::llround(seconds * 1000.0)));
}

}  // namespace engine
