// Writes a download to a temp file beside its target and renames it over the target once complete.
// Easy to get wrong: the data is flushed and synced before the rename and the folder synced after it,
// and every failure removes the temp file, so the target is only ever the old file or the whole new one.
#include "engine/net/AtomicFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>
#include <vector>

namespace engine::detail {

bool AtomicFile::Open(std::string* error) {
    std::error_code ec;
    // A failure here is not reported by itself; mkstemp then fails and gives the message.
    if (mTarget.has_parent_path()) std::filesystem::create_directories(mTarget.parent_path(), ec);
    std::string pattern = mTarget.string() + ".part-XXXXXX";
    // mkstemp writes the chosen name over the X's, so it needs a writable, null-terminated buffer.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    int fd = ::mkstemp(name.data());
    if (fd < 0) {
        *error = "could not create a file next to " + mTarget.string() + ": " + std::strerror(errno);
        return false;
    }
    mTempPath = name.data();
    mFile = ::fdopen(fd, "wb");
    if (!mFile) {
        *error = "could not open " + mTempPath.string() + ": " + std::strerror(errno);
        ::close(fd);
        return false;
    }
    return true;
}

bool AtomicFile::Write(const char* data, std::size_t size) {
    if (std::fwrite(data, 1, size, mFile) == size) return true;
    mWriteErrno = errno;
    return false;
}

bool AtomicFile::Commit(std::string* error) {
    if (!mFile) {
        *error = "could not write " + mTarget.string() + ": not open";
        return false;
    }
    // Cleared so that a non-zero savedErrno comes from the flush or sync; fclose adds its own only
    // when they left none.
    errno = 0;
    bool ok = std::fflush(mFile) == 0 && ::fsync(::fileno(mFile)) == 0;
    int savedErrno = errno;
    if (std::fclose(mFile) != 0) {
        ok = false;
        if (!savedErrno) savedErrno = errno;
    }
    // fclose ends the stream even when it fails; Discard would otherwise close it twice.
    mFile = nullptr;
    if (!ok) {
        *error = "could not write " + mTarget.string() + ": " + std::strerror(savedErrno);
        Discard();
        return false;
    }
    std::error_code ec;
    std::filesystem::rename(mTempPath, mTarget, ec);
    if (ec) {
        *error = "could not replace " + mTarget.string() + ": " + ec.message();
        Discard();
        return false;
    }
    mTempPath.clear();
    // The rename itself must reach the disk too.
    std::string folder = mTarget.has_parent_path() ? mTarget.parent_path().string() : std::string(".");
    int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

void AtomicFile::Discard() {
    if (mFile) {
        std::fclose(mFile);
        mFile = nullptr;
    }
    if (!mTempPath.empty()) {
        std::error_code ec;
        std::filesystem::remove(mTempPath, ec);
        mTempPath.clear();
    }
}

}  // namespace engine::detail
