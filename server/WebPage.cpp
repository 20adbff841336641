// The browser build at /play/: the page, its program and its packed resources from the build's folder,
// beside the content root. The page is cross-origin isolated (so it gets shared memory for its threads);
// a binary with a gzip twin beside it (file.gz) goes out as the twin to a browser that takes gzip, and
// text is compressed on the way. Easy to get wrong: the twin must never be compressed again, and the
// folder's rules are the root's (no hidden names, nothing outside it).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <fstream>
#include <iterator>
#include <optional>

#include "server/ContentServer.h"
#include "server/HttpTypes.h"

namespace Skyhop::Server {

namespace fs = std::filesystem;
namespace http = boost::beast::http;

namespace {

bool TakesGzip(const ContentServer::Request& req) {
    return req.Header(http::field::accept_encoding).find("gzip") != std::string::npos;
}

// `bytes` in the gzip format; nothing when zlib fails.
std::optional<std::string> Gzip(const std::string& bytes) {
    z_stream z{};
    if (deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK) return std::nullopt;
    std::string out(deflateBound(&z, static_cast<uLong>(bytes.size())), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    z.avail_in = static_cast<uInt>(bytes.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    const int done = deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    if (done != Z_STREAM_END) return std::nullopt;
    return out;
}

// The whole of an opened regular file as an answer's body.
bool SendFile(const fs::path& file, ContentServer::Answer& a) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    auto handle = std::shared_ptr<int>(new int(fd), [](int* f) {
        ::close(*f);
        delete f;
    });
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return false;
    a.file = handle;
    a.offset = 0;
    a.length = static_cast<std::uintmax_t>(st.st_size);
    return true;
}

}  // namespace

ContentServer::Answer ContentServer::GetWebPage(const Request& req) {
    if (req.path == "/play") {
        Answer moved;
        moved.status = 302;
        moved.headers.emplace_back("Location", "/play/");
        return moved;
    }
    const std::string rest = req.path.substr(std::string("/play/").size());
    const auto file = ResolveInRoot(mOptions.web, rest.empty() ? "/index.html" : "/" + rest);
    if (!file) return Refusal(404, "not found");

    Answer a;
    a.contentType = ContentTypeFor(*file);
    a.headers.emplace_back("Cache-Control", "no-cache");
    a.headers.emplace_back("Vary", "Accept-Encoding");
    a.headers.emplace_back("Cross-Origin-Opener-Policy", "same-origin");
    a.headers.emplace_back("Cross-Origin-Embedder-Policy", "require-corp");
    const bool text = a.contentType.rfind("text/", 0) == 0 || a.contentType == "application/json";
    if (text) {
        std::ifstream in(*file, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (!in && !in.eof()) return Refusal(500, "the page could not be read");
        if (TakesGzip(req)) {
            if (std::optional<std::string> packed = Gzip(bytes)) {
                a.headers.emplace_back("Content-Encoding", "gzip");
                a.body = std::move(*packed);
                return a;
            }
        }
        a.body = std::move(bytes);
        return a;
    }
    fs::path twin = *file;
    twin += ".gz";
    std::error_code ec;
    if (TakesGzip(req) && fs::is_regular_file(twin, ec) && SendFile(twin, a)) {
        a.headers.emplace_back("Content-Encoding", "gzip");
        return a;
    }
    if (!SendFile(*file, a)) return Refusal(404, "not found");
    return a;
}

}  // namespace Skyhop::Server
