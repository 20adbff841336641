#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/data/Result.h"

// App folders and whole-file reads and writes. Nothing here throws: failures are values or logged errors.
namespace engine::Files {

// The persistent data folder, created on demand: the SetDataDir folder, else $XDG_DATA_HOME/skyhop,
// else ~/.local/share/skyhop.
std::filesystem::path DataDir();
// The cache folder, created on demand: the SetCacheDir folder, else $XDG_CACHE_HOME/skyhop,
// else ~/.cache/skyhop.
std::filesystem::path CacheDir();
// Overrides the data folder (--data-dir, tests); an empty path goes back to the default.
void SetDataDir(const std::filesystem::path& dir);
// Overrides the cache folder (--cache-dir, tests); an empty path goes back to the default.
void SetCacheDir(const std::filesystem::path& dir);

// The whole file as text (bytes as they are), or why it could not be read.
Result<std::string> ReadText(const std::filesystem::path& path);
// The whole file as bytes, or why it could not be read.
Result<std::vector<uint8_t>> ReadBytes(const std::filesystem::path& path);

// The whole of a regular file of at most maxBytes as text; a device, FIFO, socket or folder, or a larger
// file, is refused without reading it ("F is not a regular file (a device)", "F is larger than ...").
Result<std::string> ReadRegularFile(const std::filesystem::path& path, std::uint64_t maxBytes);
// What kind of thing is at path, for messages: "a regular file", "a folder", "a device", "a FIFO",
// "a socket", "a symbolic link", "nothing".
std::string KindOf(const std::filesystem::path& path);

// Replaces the file's content all at once: writes a temp file in the same folder, fsyncs it, renames it
// over the target and fsyncs the folder. Creates missing parent folders; a file replaced keeps its
// permission bits. On any failure the old file is left as it was, the temp file is removed, the error is
// logged and false is returned (with the logged text in `error` when given).
bool WriteFileAtomic(const std::filesystem::path& path, std::string_view bytes, std::string* error = nullptr);
bool WriteFileAtomic(const std::filesystem::path& path, std::span<const uint8_t> bytes,
                     std::string* error = nullptr);

// Regular files directly in folder whose names match pattern ('*' any run, '?' one character), sorted by
// name. A missing folder gives an empty list.
std::vector<std::filesystem::path> ListFiles(const std::filesystem::path& folder,
                                             std::string_view pattern = "*");
// True when name matches the glob pattern ('*' and '?', case-sensitive).
bool MatchGlob(std::string_view pattern, std::string_view name);
// Removes what lies directly in folder (files or whole folders) whose name matches pattern and that was last
// changed at least minAge ago: leftovers of runs that were killed, never a file a live run still writes.
// Returns how many were removed; a missing folder removes nothing.
std::size_t RemoveStale(const std::filesystem::path& folder, std::string_view pattern,
                        std::chrono::seconds minAge);
// True when something exists at path.
bool Exists(const std::filesystem::path& path);
// Removes a file or a whole folder tree; true when nothing is left at path (also when there was nothing).
bool Delete(const std::filesystem::path& path);
// Creates the folder and its parents; true when it exists afterwards.
bool CreateDirectories(const std::filesystem::path& path);

namespace Testing {
// Makes the next WriteFileAtomic fail with "no space left" once `bytes` bytes of it (or all, if fewer)
// reached its temp file, as a full disk would. Each call arms one failure.
void FailNextWriteAfter(std::size_t bytes);
// Disarms a pending failure.
void ClearWriteFailure();
}  // namespace Testing

}  // namespace engine::Files
