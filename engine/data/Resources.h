#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Log.h"
#include "engine/data/Json.h"

namespace engine {

// Shipped, read-only resources under one root folder, addressed by root-relative paths with '/' and
// without extension ("Levels/2018/12", "strings"). The root is, in this order: the folder given to
// SetRoot; the `assets` folder next to the executable; the source tree's `assets` folder. The choice is
// logged once. A missing resource is nullopt, never an exception. A path that is empty, absolute, holds
// a ".." step, a backslash or a NUL is refused with a logged error (paths may come from downloaded data).
class Resources {
public:
    // Uses root for every later load; an empty path goes back to the default lookup.
    static void SetRoot(const std::filesystem::path& root);
    // The root in use.
    static std::filesystem::path Root();

    // The text of path + ".json", else ".txt", else ".xml", else path exactly as given.
    static std::optional<std::string> LoadText(std::string_view path);
    // LoadText parsed as a T; malformed content is logged as an error and gives nullopt.
    template <json::Supported T>
    static std::optional<T> LoadRecord(std::string_view path);
    // The bytes of path + "." + ext (ext with or without its dot; empty = path as given).
    static std::optional<std::vector<uint8_t>> LoadBytes(std::string_view path, std::string_view ext = "");
    // Brings a file that is not under the root yet (a root-relative name with its extension): it puts the
    // file under the root and then calls `done` on the main thread, true when the file is there now.
    using Fetcher = std::function<void(const std::string& file, std::function<void(bool)> done)>;
    // Installs where missing files come from (the page's server); null: nowhere, a missing file stays so.
    static void SetFetcher(Fetcher fetcher);
    // LoadBytes for a caller that can wait: a file not under the root is first asked of the fetcher, once
    // however many ask for it meanwhile. `done` gets what LoadBytes then gives, on the main thread; with the
    // file at hand or no fetcher it runs before this returns. Main thread only.
    static void LoadBytesWhenReady(std::string_view path, std::string_view ext,
                                   std::function<void(std::optional<std::vector<uint8_t>>)> done);
    // True when LoadText would find something for path.
    static bool Exists(std::string_view path);
    // root/path when path is acceptable (existence is not checked), else nullopt with a logged error.
    static std::optional<std::filesystem::path> FullPath(std::string_view path);
    // The file LoadText(path) would read, or nullopt.
    static std::optional<std::filesystem::path> FindText(std::string_view path);
};

template <json::Supported T>
std::optional<T> Resources::LoadRecord(std::string_view path) {
    std::optional<std::string> text = LoadText(path);
    if (!text) return std::nullopt;
    json::Result<T> r = json::Read<T>(*text);
    if (!r.ok()) {
        Log::Error("Resources: " + std::string(path) + " is not valid: " + r.error());
        return std::nullopt;
    }
    return std::move(r).value();
}

}  // namespace engine
