// A download cache of "<key>-<version>" files, the key a 128-bit hash of the URL. Easy to get wrong: the
// URL stored beside each entry settles a hash collision, and a temp file of a download still running is
// never cleared as a leftover.
#include "engine/net/DownloadCache.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <map>
#include <memory>
#include <system_error>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Threads.h"
#include "engine/data/Files.h"

namespace engine {
namespace {

// The caller passes the starting hash, so KeyOf can run the same text from two starts and get two
// different 64-bit halves.
std::uint64_t Fnv1a(std::string_view text, std::uint64_t hash) {
    for (unsigned char c : text) {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    return hash;
}

// 128 bits of hash as hex; the stored URL next to each entry settles any collision.
std::string KeyOf(std::string_view url) {
    // Two halves of 16 zero-padded hex digits plus the terminator: 16 + 16 + 1 = 33.
    char text[33];
    std::snprintf(text, sizeof text, "%016llx%016llx",
                  static_cast<unsigned long long>(Fnv1a(url, 14695981039346656037ull)),
                  static_cast<unsigned long long>(Fnv1a(url, 0x6c62272e07bb0142ull)));
    return text;
}

std::filesystem::path EntryPath(const std::filesystem::path& folder, std::string_view url,
                                std::uint32_t version) {
    return folder / (KeyOf(url) + "-" + std::to_string(version));
}

std::filesystem::path UrlPath(const std::filesystem::path& folder, std::string_view url) {
    return folder / (KeyOf(url) + ".url");
}

bool IsCached(const std::filesystem::path& folder, std::string_view url, std::uint32_t version) {
    std::error_code ec;
    // The error_code form makes a missing folder a plain miss instead of an exception. An entry
    // whose record is absent or names another URL is a miss too.
    if (!std::filesystem::is_regular_file(EntryPath(folder, url, version), ec)) return false;
    auto stored = Files::ReadText(UrlPath(folder, url));
    return stored.ok() && stored.value() == url;
}

// Removes the url's entries except keep; a temp file of a download still running is left alone.
void RemoveEntries(const std::filesystem::path& folder, std::string_view url,
                   const std::filesystem::path* keep) {
    // The dash keeps the URL record out of the match, because its name has a dot after the hash.
    const std::string prefix = KeyOf(url) + "-";
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        std::string name = entry.path().filename().string();
        if (!name.starts_with(prefix)) continue;
        std::string_view version = std::string_view(name).substr(prefix.size());
        bool isEntry = !version.empty();
        // Entries end in digits alone: "<hash>-3" qualifies, while its temp file
        // "<hash>-3.part-..." has other characters and is skipped.
        for (char c : version) isEntry = isEntry && std::isdigit(static_cast<unsigned char>(c));
        if (!isEntry || (keep && entry.path().filename() == keep->filename())) continue;
        std::error_code removeError;
        std::filesystem::remove(entry.path(), removeError);
        if (removeError)
            Log::Warning("download cache: could not remove " + name + ": " + removeError.message());
    }
}

// Drops the url's record when no entry of it is left, so a failed download leaves nothing behind.
void ForgetIfNoEntries(const std::filesystem::path& folder, std::string_view url) {
    const std::string prefix = KeyOf(url) + "-";
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
        if (entry.path().filename().string().starts_with(prefix)) return;
    std::filesystem::remove(UrlPath(folder, url), ec);
}

}  // namespace

DownloadCache::DownloadCache(std::filesystem::path folder) : mFolder(std::move(folder)) {}

std::filesystem::path DownloadCache::PathFor(std::string_view url, std::uint32_t version) const {
    return EntryPath(mFolder, url, version);
}

bool DownloadCache::Contains(std::string_view url, std::uint32_t version) const {
    return IsCached(mFolder, url, version);
}

std::size_t DownloadCache::RemoveLeftovers(std::chrono::seconds minAge) const {
    std::size_t removed = Files::RemoveStale(mFolder, "*.part-*", minAge);
    // Entries are "<key>-<version>": per key, every version below the highest is a leftover.
    std::map<std::string, std::vector<std::pair<std::uint64_t, std::filesystem::path>>> byKey;
    std::error_code ec;
    for (auto it = std::filesystem::directory_iterator(mFolder, ec);
         !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
        const std::string name = it->path().filename().string();
        const std::size_t dash = name.rfind('-');
        if (dash == std::string::npos || dash + 1 >= name.size() || name.size() - dash > 11) continue;
        bool digits = true;
        for (std::size_t k = dash + 1; k < name.size(); ++k)
            digits = digits && std::isdigit(static_cast<unsigned char>(name[k]));
        if (!digits) continue;
        byKey[name.substr(0, dash)].emplace_back(std::stoull(name.substr(dash + 1)), it->path());
    }
    const auto now = std::filesystem::file_time_type::clock::now();
    for (auto& [key, versions] : byKey) {
        std::sort(versions.begin(), versions.end());
        for (std::size_t k = 0; k + 1 < versions.size(); ++k) {
            std::error_code timeError;
            const auto changed = std::filesystem::last_write_time(versions[k].second, timeError);
            if (timeError || now - changed < minAge) continue;
            std::error_code removeError;
            if (std::filesystem::remove(versions[k].second, removeError)) ++removed;
        }
    }
    return removed;
}

void DownloadCache::Remove(std::string_view url) const {
    RemoveEntries(mFolder, url, nullptr);
    std::error_code ec;
    std::filesystem::remove(UrlPath(mFolder, url), ec);
}

void DownloadCache::SetMaxBytes(std::uint64_t bytes) {
    mMaxBytes = bytes;
}

void DownloadCache::SetTimeouts(std::chrono::milliseconds connect, std::chrono::milliseconds total) {
    mConnectTimeout = connect;
    mTimeout = total;
}

Single<std::filesystem::path> DownloadCache::Fetch(std::string url, std::uint32_t version,
                                                   WebRequest::Progress progress) const {
    // The stream copies what it needs: it may well outlive this cache object.
    auto request = std::make_shared<const WebRequest>(WebRequest::Get(std::move(url))
                                                          .SetConnectTimeout(mConnectTimeout)
                                                          .SetTimeout(mTimeout)
                                                          .SetMaxBytes(mMaxBytes));
    auto folder = mFolder;
    using Path = std::filesystem::path;
    return Single<Path>::Create([request, folder, version, progress](Emitter<Path> out) {
        Path path = EntryPath(folder, request->url, version);
        if (IsCached(folder, request->url, version)) {
            MainThreadQueue::Instance().Post([out, path, progress] {
                if (out.IsDisposed()) return;
                if (progress) progress(1.0f);
                out.OnSuccess(path);
            });
            return;
        }
        // The URL record goes first: a transfer given up after its file is in place still leaves a whole
        // entry, and a failed one takes the record away again. Without it the file is only fetched again
        // next time; Files logs why it failed.
        Files::WriteFileAtomic(UrlPath(folder, request->url), request->url);
        // The transfer is the request's own, so it runs where the platform runs requests: a network worker
        // on a desktop, the browser's fetch in a page (whose one thread cannot wait for the network).
        WebRequest::Progress report;
        if (progress)
            report = [out, progress](float p) {
                if (!out.IsDisposed()) progress(p);
            };
        const Single<WebResponse> download = request->DownloadToFile(path, report);
        Subscription transfer = download.Subscribe(
            [out, folder, request, path](WebResponse response) {
                if (!response.Ok()) {
                    ForgetIfNoEntries(folder, request->url);
                    return out.OnError(response.ToError());
                }
                RemoveEntries(folder, request->url, &path);
                out.OnSuccess(path);
            },
            [out, folder, request](Error error) {
                ForgetIfNoEntries(folder, request->url);
                out.OnError(std::move(error));
            });
        out.SetDisposable(transfer);
    });
}

}  // namespace engine
