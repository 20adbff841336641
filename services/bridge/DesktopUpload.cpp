/*
 * Turns one level upload into a multipart/form-data POST and reduces the server's answer to
 * uploaded or not. Send drives the rest: it asks for the address, has MakeRequest pick a boundary
 * and build the body around it, then lets UploadIdOf judge the response. Address and time limit
 * are read from the settings at each upload, so no state is kept between uploads. Both the early
 * exit without an address and the answered request report through the same job on a network
 * worker.
 */
#include "services/bridge/DesktopUpload.h"

#include <random>

#include "content/UploadForm.h"
#include "engine/core/Log.h"
#include "engine/data/Json.h"
#include "services/common/PlatformSettings.h"
#include "services/remoteconfig/RemoteConfig.h"

namespace Skyhop {

namespace {

constexpr float kDefaultTimeoutSeconds = 60;
// The server's refusal reason goes to the log; a runaway body does not.
constexpr std::size_t kReasonLogLimit = 200;

// A header parameter value must not end the quoted string or the header line.
std::string QuotedSafe(std::string_view text) {
    // Each offending character becomes an underscore, so a"b.map is announced as a_b.map; the
    // unchanged name still travels in the separate file name field.
    std::string out(text);
    for (char& c : out)
        if (c == '"' || c == '\r' || c == '\n' || c == '\\') c = '_';
    return out;
}

// Looks at no more than the first 200 bytes and stops at the first line break, so "too
// big\r\nmore" is logged as "too big".
std::string OneLine(std::string_view text) {
    std::string out;
    for (char c : text.substr(0, kReasonLogLimit)) {
        if (c == '\n' || c == '\r') break;
        // The cast matters where char is signed: bytes of 0x80 and above would compare as negative
        // and UTF-8 text would turn into spaces.
        out.push_back(static_cast<unsigned char>(c) < 0x20 ? ' ' : c);
    }
    return out;
}

// The value goes in raw, with no escaping; this holds because BoundaryFor has already made sure
// the boundary does not occur in it. The closing line break belongs to the next delimiter, not to
// the value.
void AppendField(std::string& body, std::string_view boundary, std::string_view name,
                 std::string_view value) {
    body += "--";
    body += boundary;
    body += "\r\nContent-Disposition: form-data; name=\"";
    body += name;
    body += "\"\r\n\r\n";
    body += value;
    body += "\r\n";
}

// Each text is searched on its own, which is enough because part headers stand between them in the
// body. The map is viewed in place as characters, not copied.
bool Contains(const DesktopUploadRequest& u, const std::string& needle) {
    std::string_view map(reinterpret_cast<const char*>(u.map.data()), u.map.size());
    for (std::string_view text :
         {map, std::string_view(u.fileName), std::string_view(u.nickName), std::string_view(u.levelName),
          std::string_view(u.description), std::string_view(u.folder)})
        if (text.find(needle) != std::string_view::npos) return true;
    return false;
}

}  // namespace

std::string DesktopUpload::Address() {
    return RemoteConfig::instance()->LevelUploadUrl();
}

std::chrono::milliseconds DesktopUpload::Timeout() {
    float seconds = PlatformSettings::Current().UploadTimeoutSeconds;
    // Written as a negated comparison so that NaN also falls back to the default, along with zero
    // and negative settings.
    if (!(seconds > 0)) seconds = kDefaultTimeoutSeconds;
    // Multiplied before the cut to whole numbers, so 2.5 seconds gives 2500 ms rather than 2000.
    return std::chrono::milliseconds(static_cast<long long>(seconds * 1000));
}

std::string DesktopUpload::MultipartBody(const DesktopUploadRequest& upload, std::string_view boundary) {
    std::string body;
    // The extra 1024 bytes are an estimate for headers and texts; longer ones just make the string
    // grow.
    body.reserve(upload.map.size() + 1024);
    body += "--";
    body += boundary;
    body += "\r\nContent-Disposition: form-data; name=\"";
    body += Content::UploadFields::Map;
    body += "\"; filename=\"";
    body += QuotedSafe(upload.fileName);
    body += "\"\r\nContent-Type: application/octet-stream\r\n\r\n";
    // Appended with an explicit length, since a map may contain zero bytes.
    body.append(reinterpret_cast<const char*>(upload.map.data()), upload.map.size());
    body += "\r\n";
    AppendField(body, boundary, Content::UploadFields::FileName, upload.fileName);
    AppendField(body, boundary, Content::UploadFields::NickName, upload.nickName);
    AppendField(body, boundary, Content::UploadFields::LevelName, upload.levelName);
    AppendField(body, boundary, Content::UploadFields::Description, upload.description);
    AppendField(body, boundary, Content::UploadFields::Folder, upload.folder);
    // The last delimiter carries two more dashes after the boundary, which marks the end of the
    // multipart body.
    body += "--";
    body += boundary;
    body += "--\r\n";
    return body;
}

std::string DesktopUpload::BoundaryFor(const DesktopUploadRequest& upload) {
    static const char* const kHex = "0123456789abcdef";
    std::random_device device;
    std::mt19937_64 random(device());
    for (;;) {
        std::string boundary = "skyhop-";
        // Sixteen divides the generator's 64-bit range evenly, so each hex digit is equally
        // likely. With the prefix the boundary has 39 characters, under the 70 that multipart
        // allows.
        for (int i = 0; i < 32; ++i) boundary.push_back(kHex[random() % 16]);
        if (!Contains(upload, boundary)) return boundary;
    }
}

engine::WebRequest DesktopUpload::MakeRequest(const DesktopUploadRequest& upload,
                                              const std::string& address) {
    // Made once and used for both the body and the Content-Type header; the server can split the
    // parts only if the two agree.
    std::string boundary = BoundaryFor(upload);
    engine::WebRequest request = engine::WebRequest::Post(address, MultipartBody(upload, boundary),
                                                          "multipart/form-data; boundary=" + boundary);
    std::chrono::milliseconds timeout = Timeout();
    request.SetTimeout(timeout);
    // Connecting may not outlast the whole request: with a 5 second limit, a longer connect limit
    // comes down to 5 seconds, while a shorter one stays.
    request.SetConnectTimeout(std::min(timeout, request.connectTimeout));
    return request;
}

std::optional<std::int64_t> DesktopUpload::UploadIdOf(const engine::WebResponse& response) {
    // Another success status such as 200 does not count as a taken upload, whatever its body says.
    if (response.result != engine::WebResult::Ok || response.status != 201) return std::nullopt;
    auto parsed = engine::json::Parse(response.body);
    if (!parsed.ok() || !parsed.value().IsObject()) return std::nullopt;
    const engine::json::Value* id = parsed.value().Find("id");
    // An id sent as a string, such as "12", is refused like a missing one.
    if (!id || !id->IsInteger()) return std::nullopt;
    return id->AsInt64();
}

void DesktopUpload::Send(DesktopUploadRequest upload, std::function<void(bool uploaded)> done) {
    // done runs on a worker, as the phone's plug-in answers on a thread of its own.
    auto answer = [done = std::move(done)](bool uploaded) {
        engine::detail::SubmitNetworkJob([done, uploaded] { done(uploaded); });
    };
    const std::string address = Address();
    if (address.empty()) {
        engine::Log::Error(
            "Level upload: no upload address (remote configuration has neither LevelUploadUrl nor an http(s) "
            "LevelPacksPath)");
        answer(false);
        return;
    }
    // Sent the platform's way (a network worker on a desktop, the browser's fetch in a page, whose one
    // thread cannot wait for an answer); the answer is read on the main thread.
    MakeRequest(upload, address).Send([fileName = upload.fileName, answer](engine::WebResponse response) {
        if (std::optional<std::int64_t> id = UploadIdOf(response)) {
            engine::Log::Info("Level upload: " + fileName + " is in the review queue as upload " +
                              std::to_string(*id));
            answer(true);
            return;
        }
        // The last branch below is for answers that arrived well but that UploadIdOf did not
        // accept, for example a 201 whose body has no integer id.
        if (response.result == engine::WebResult::HttpError)
            engine::Log::Warning("Level upload refused (HTTP " + std::to_string(response.status) +
                                 "): " + OneLine(response.body));
        else if (!response.Ok())
            engine::Log::Warning("Level upload failed: " + response.error);
        else
            engine::Log::Warning("Level upload: the server's answer (HTTP " +
                                 std::to_string(response.status) +
                                 ") carries no upload id; counted as failed");
        answer(false);
    });
}

}  // namespace Skyhop
