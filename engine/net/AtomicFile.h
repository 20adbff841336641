#pragma once

#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

namespace engine::detail {

// A temp file next to the target, renamed over it only once everything is written and synced, so the target
// is always either the old file or the whole new one. Dropped without Commit, the temp file is removed.
class AtomicFile {
public:
    explicit AtomicFile(std::filesystem::path target) : mTarget(std::move(target)) {}
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;
    ~AtomicFile() { Discard(); }

    // Creates the folder and the temp file; false with a message on failure.
    bool Open(std::string* error);
    // Appends bytes; false when the disk refused them (see WriteErrno).
    bool Write(const char* data, std::size_t size);
    // errno of the failed write, 0 when none failed.
    int WriteErrno() const { return mWriteErrno; }
    // Flushes, syncs and renames over the target; false with a message on failure.
    bool Commit(std::string* error);
    // Closes and removes the temp file.
    void Discard();

private:
    std::filesystem::path mTarget;
    std::filesystem::path mTempPath;
    std::FILE* mFile = nullptr;
    int mWriteErrno = 0;
};

}  // namespace engine::detail
