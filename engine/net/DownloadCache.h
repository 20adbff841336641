#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "engine/async/Single.h"
#include "engine/net/WebRequest.h"

namespace engine {

// Downloaded archives kept on disk, keyed by URL and a version number the caller picks. The same URL and
// version is served from disk without any network; another version is downloaded anew and then replaces the
// older copies of that URL. File names are a hash of the URL, so no URL can steer where a file lands.
class DownloadCache {
public:
    // Keeps its files in folder (created when first needed).
    explicit DownloadCache(std::filesystem::path folder);

    // The cache folder.
    const std::filesystem::path& Folder() const { return mFolder; }
    // Where url at version is kept, whether or not it is there yet.
    std::filesystem::path PathFor(std::string_view url, std::uint32_t version) const;
    // True when url at version is on disk.
    bool Contains(std::string_view url, std::uint32_t version) const;
    // At subscribe: the file of url at version, from disk when present, else downloaded (older versions of
    // the url are then removed). Delivered on the main thread; a failed download fails the stream and leaves
    // the cache as it was. progress runs on the main thread and reaches 1 before the value.
    Single<std::filesystem::path> Fetch(std::string url, std::uint32_t version,
                                        WebRequest::Progress progress = {}) const;
    // Clears what killed runs left: temp files of downloads (".part-") and older versions still beside a
    // newer one of the same url, each only when last changed at least minAge ago (never a live download's).
    // Returns how many files went.
    std::size_t RemoveLeftovers(std::chrono::seconds minAge) const;
    // Removes every cached version of url.
    void Remove(std::string_view url) const;
    // Limits for downloads made from now on.
    void SetTimeouts(std::chrono::milliseconds connect, std::chrono::milliseconds total);
    // Refuses downloads larger than bytes from now on (0: no limit); nothing of such a body is kept.
    void SetMaxBytes(std::uint64_t bytes);

private:
    std::filesystem::path mFolder;
    std::chrono::milliseconds mConnectTimeout{10000};
    std::chrono::milliseconds mTimeout{120000};
    std::uint64_t mMaxBytes = 0;
};

}  // namespace engine
