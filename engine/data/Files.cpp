// Files and app folders: whole-file reads with size limits, atomic writes, name patterns. Easy to get wrong:
// an atomic write goes to a hidden temp file in the same folder, is renamed over the old one and then the
// folder itself is synced, or a crash could still bring the old file back.
#include "engine/data/Files.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "engine/core/Log.h"

namespace engine::Files {

namespace fs = std::filesystem;

namespace {

// The mutex guards both overrides; an empty path means that none is set.
struct Folders {
    std::mutex mutex;
    fs::path dataOverride;
    fs::path cacheOverride;
};

// Built on first use, which C++ makes thread-safe, so it is ready even when called during static
// initialization.
Folders& folders() {
    static Folders f;
    return f;
}

// -1 means that no failure is armed; otherwise it is the number of bytes the next WriteAll lets
// through before it fails.
std::atomic<long long> gFailAfter{-1};
// Keeps temp names apart within one process; the process id in the name does so between processes.
std::atomic<unsigned> gTempCounter{0};

// An empty HOME counts as unset. The user database comes next, and the temp folder is the last
// resort.
fs::path HomeDir() {
    if (const char* home = std::getenv("HOME"); home && *home) return home;
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) return pw->pw_dir;
    return fs::temp_directory_path();
}

// $XDG_* when set to an absolute path (relative ones are invalid and ignored), else ~/fallback.
fs::path XdgDir(const char* variable, const char* fallback) {
    if (const char* v = std::getenv(variable); v && *v == '/') return fs::path(v) / "skyhop";
    return HomeDir() / fallback / "skyhop";
}

// The path is returned even when the folder could not be made; the failure is only logged, and
// callers meet it when they open something inside.
fs::path EnsureFolder(const fs::path& dir, const char* what) {
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec)
        Log::Error(std::string("Files: cannot create the ") + what + " folder " + dir.string() + ": " +
                   ec.message());
    return dir;
}

std::string ErrnoText(int err) {
    return std::strerror(err);
}

// Reads the whole file into any byte container.
template <class Container>
Result<Container> ReadWhole(const fs::path& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return Result<Container>::Failure("cannot open " + path.string() + ": " + ErrnoText(errno));
    Container out;
    struct stat st {};
    // The size is only a hint to avoid regrowing. The loop below reads until end of file, so a
    // file that grows, or one that reports size 0 like those in /proc, is still read in full.
    if (::fstat(fd, &st) == 0 && st.st_size > 0) out.reserve(static_cast<std::size_t>(st.st_size));
    char buf[65536];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        // A signal interrupted the call before any data arrived, so it is simply repeated.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            // Saved first because close may overwrite errno.
            int err = errno;
            ::close(fd);
            return Result<Container>::Failure("cannot read " + path.string() + ": " + ErrnoText(err));
        }
        if (n == 0) break;
        out.insert(out.end(), buf, buf + n);
    }
    ::close(fd);
    return Result<Container>(std::move(out));
}

bool WriteAll(int fd, const char* data, std::size_t size) {
    // Taking the value and disarming it is one atomic step, so an armed failure hits exactly one
    // write even with several threads.
    long long failAfter = gFailAfter.exchange(-1);
    std::size_t limit = size;
    if (failAfter >= 0 && static_cast<std::size_t>(failAfter) < size)
        limit = static_cast<std::size_t>(failAfter);
    std::size_t done = 0;
    while (done < limit) {
        // write may accept fewer bytes than asked; the next round goes on from `done`.
        ssize_t n = ::write(fd, data + done, limit - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        done += static_cast<std::size_t>(n);
    }
    // An armed failure fires even when all the data fitted. Armed with 10, a write of 100 bytes
    // stops after 10, and one of 4 bytes writes all 4; both then return false.
    if (failAfter >= 0) {
        errno = ENOSPC;  // the injected full disk
        return false;
    }
    return true;
}

}  // namespace

fs::path DataDir() {
    fs::path dir;
    {
        // The lock covers only the copy, so no folder is created while it is held.
        std::lock_guard lock(folders().mutex);
        dir = folders().dataOverride;
    }
    if (dir.empty()) dir = XdgDir("XDG_DATA_HOME", ".local/share");
    return EnsureFolder(dir, "data");
}

fs::path CacheDir() {
    fs::path dir;
    {
        std::lock_guard lock(folders().mutex);
        dir = folders().cacheOverride;
    }
    if (dir.empty()) dir = XdgDir("XDG_CACHE_HOME", ".cache");
    return EnsureFolder(dir, "cache");
}

void SetDataDir(const fs::path& dir) {
    std::lock_guard lock(folders().mutex);
    folders().dataOverride = dir;
}

void SetCacheDir(const fs::path& dir) {
    std::lock_guard lock(folders().mutex);
    folders().cacheOverride = dir;
}

std::string KindOf(const fs::path& path) {
    struct stat st {};
    // lstat does not follow links, so a symbolic link is named as such and not as its target. A
    // path that can't be examined also counts as "nothing".
    if (::lstat(path.c_str(), &st) != 0) return "nothing";
    if (S_ISREG(st.st_mode)) return "a regular file";
    if (S_ISDIR(st.st_mode)) return "a folder";
    if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) return "a device";
    if (S_ISFIFO(st.st_mode)) return "a FIFO";
    if (S_ISSOCK(st.st_mode)) return "a socket";
    if (S_ISLNK(st.st_mode)) return "a symbolic link";
    return "not a file";
}

Result<std::string> ReadRegularFile(const fs::path& path, std::uint64_t maxBytes) {
    // Non-blocking, so that opening a FIFO never waits for a writer; it is refused right after.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return Result<std::string>::Failure("cannot open " + path.string() + ": " + ErrnoText(errno));
    struct stat st {};
    // The check is made on the open descriptor, so it describes the very file that is read below,
    // even if the path is replaced meanwhile.
    if (::fstat(fd, &st) != 0) {
        int err = errno;
        ::close(fd);
        return Result<std::string>::Failure("cannot read " + path.string() + ": " + ErrnoText(err));
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        std::string kind = S_ISDIR(st.st_mode)                          ? "a folder"
                           : S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode) ? "a device"
                           : S_ISFIFO(st.st_mode)                       ? "a FIFO"
                           : S_ISSOCK(st.st_mode)                       ? "a socket"
                                                                        : "not a file";
        return Result<std::string>::Failure(path.string() + " is not a regular file (" + kind + ")");
    }
    auto tooLarge = [&] {
        // Whole mebibytes are shown as such: 2097152 becomes "2 MiB", while 1500 stays "1500
        // bytes".
        std::string limit = maxBytes % (1u << 20) == 0 ? std::to_string(maxBytes >> 20) + " MiB"
                                                       : std::to_string(maxBytes) + " bytes";
        return Result<std::string>::Failure(path.string() + " is larger than the limit of " + limit);
    };
    // Tested before the reserve, so an oversized file never causes a large allocation. A file of
    // exactly maxBytes is accepted.
    if (static_cast<std::uint64_t>(st.st_size) > maxBytes) {
        ::close(fd);
        return tooLarge();
    }
    std::string out;
    out.reserve(static_cast<std::size_t>(st.st_size));
    char buf[65536];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            int err = errno;
            ::close(fd);
            return Result<std::string>::Failure("cannot read " + path.string() + ": " + ErrnoText(err));
        }
        if (n == 0) break;
        if (out.size() + static_cast<std::size_t>(n) > maxBytes) {  // it grew while being read
            ::close(fd);
            return tooLarge();
        }
        out.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return Result<std::string>(std::move(out));
}

Result<std::string> ReadText(const fs::path& path) {
    return ReadWhole<std::string>(path);
}

Result<std::vector<uint8_t>> ReadBytes(const fs::path& path) {
    return ReadWhole<std::vector<uint8_t>>(path);
}

bool WriteFileAtomic(const fs::path& path, std::span<const uint8_t> bytes, std::string* error) {
    return WriteFileAtomic(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
                           error);
}

// The order carries the guarantee: the content is written and synced under the temp name, then
// renamed over the target, then the folder is synced. Until the rename the old file is untouched,
// so each earlier failure only has to drop the temp file.
bool WriteFileAtomic(const fs::path& path, std::string_view bytes, std::string* error) {
    auto report = [&](std::string text) {
        Log::Error("Files: " + text);
        if (error) *error = std::move(text);
        return false;
    };
    // The error code is passed in rather than read from errno here, since cleanup calls may have
    // changed errno by then. Both helpers return false so that a caller can return their result
    // directly.
    auto fail = [&](const std::string& step, int err) {
        return report("cannot write " + path.string() + ": " + step + ": " + ErrnoText(err));
    };
    // True for an empty path or one that ends in a slash.
    if (path.filename().empty()) return fail("no file name", EINVAL);
    fs::path folder = path.parent_path();
    // A bare file name has no parent part, but the folder must have a name to be created and
    // opened for the sync.
    if (folder.empty()) folder = ".";
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) return report("cannot write " + path.string() + ": cannot create its folder: " + ec.message());

    // A hidden temp name in the same folder, so the rename stays on one file system.
    std::string tempName(1, '.');
    // For "save.json", process 4321 and counter 0 this gives ".save.json.tmp-4321-0".
    tempName.append(path.filename().string()).append(".tmp-").append(std::to_string(::getpid()));
    tempName.append("-").append(std::to_string(gTempCounter.fetch_add(1)));
    fs::path temp = folder / tempName;
    // O_EXCL makes the open fail if the name is already there, so a leftover or another writer's
    // file is never overwritten.
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) return fail("cannot create a temp file", errno);
    // The new content takes the place of the old file, with its permissions.
    struct stat old {};
    // Set on the descriptor before the rename, so the file never appears under its final name with
    // other permissions. The mask drops the file type bits. A new file gets 0644 less the umask,
    // and a failed fchmod doesn't stop the write.
    if (::stat(path.c_str(), &old) == 0 && S_ISREG(old.st_mode)) (void)::fchmod(fd, old.st_mode & 07777);

    auto abandon = [&](const std::string& step, int err) {
        ::unlink(temp.c_str());
        return fail(step, err);
    };
    if (!WriteAll(fd, bytes.data(), bytes.size())) {
        int err = errno;
        ::close(fd);
        return abandon("write failed", err);
    }
    // Without this sync the rename could reach the disk before the data, and a crash would leave
    // an empty or partial file under the final name.
    if (::fsync(fd) != 0) {
        int err = errno;
        ::close(fd);
        return abandon("fsync failed", err);
    }
    // close can report a delayed write error, so it is checked before the old file is replaced.
    if (::close(fd) != 0) return abandon("close failed", errno);
    if (::rename(temp.c_str(), path.c_str()) != 0) return abandon("rename failed", errno);

    // The rename itself lives in the folder; without this a crash could still bring back the old file.
    int dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        // The new content is already in place at this point, so a failed folder sync is a warning
        // and the write still counts as done.
        if (::fsync(dirFd) != 0)
            Log::Warning("Files: fsync of folder " + folder.string() + " failed: " + ErrnoText(errno));
        ::close(dirFd);
    }
    return true;
}

std::size_t RemoveStale(const fs::path& folder, std::string_view pattern, std::chrono::seconds minAge) {
    std::size_t removed = 0;
    std::error_code ec;
    // The clock of the file times, so that the two can be subtracted.
    const auto now = fs::file_time_type::clock::now();
    // Paths are gathered first and removed afterwards, so the folder doesn't change under the
    // iterator.
    std::vector<fs::path> stale;
    for (auto it = fs::directory_iterator(folder, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (!MatchGlob(pattern, name)) continue;
        std::error_code timeError;
        // last_write_time would follow a link and give the age of its target. A link is given the
        // age 0 instead, so any positive minAge leaves it alone.
        const fs::file_time_type changed = fs::symlink_status(it->path(), timeError).type() == fs::file_type::symlink
                                               ? now
                                               : fs::last_write_time(it->path(), timeError);
        // An entry whose time can't be read, perhaps because it has just vanished, is skipped
        // rather than treated as old.
        if (timeError || now - changed < minAge) continue;
        stale.push_back(it->path());
    }
    for (const fs::path& p : stale) {
        std::error_code removeError;
        // A match may be a whole folder; it counts as one removal however much it holds.
        fs::remove_all(p, removeError);
        if (removeError)
            Log::Warning("cannot remove the leftover " + p.string() + ": " + removeError.message());
        else
            ++removed;
    }
    return removed;
}

bool MatchGlob(std::string_view pattern, std::string_view name) {
    // Iterative match with one backtrack point for the last '*': linear enough for file names.
    std::size_t p = 0, n = 0, starP = std::string_view::npos, starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == name[n])) {
            ++p;
            ++n;
        } else if (p < pattern.size() && pattern[p] == '*') {
            // The star first stands for nothing. Its place in the pattern and in the name are
            // kept, so that it can be widened later.
            starP = p++;
            starN = n;
        } else if (starP != std::string_view::npos) {
            // On a mismatch the last star takes one more character and matching restarts behind
            // it. With "*.txt" and "a.b.txt" the try at the first dot fails on 'b', and the star
            // grows until it covers "a.b".
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    // The name is used up, so the pattern must be too, apart from trailing stars: "a?" doesn't
    // match "a", but "a*" does.
    return p == pattern.size();
}

std::vector<fs::path> ListFiles(const fs::path& folder, std::string_view pattern) {
    std::vector<fs::path> files;
    std::error_code ec;
    fs::directory_iterator it(folder, ec), end;
    if (ec) {
        // A missing folder is an ordinary case and stays silent; other errors are logged. Both
        // give an empty list.
        if (ec != std::errc::no_such_file_or_directory) {
            Log::Error("Files: cannot list " + folder.string() + ": " + ec.message());
        }
        return files;
    }
    for (; it != end; it.increment(ec)) {
        if (ec) {
            Log::Error("Files: listing " + folder.string() + " stopped: " + ec.message());
            break;
        }
        std::error_code typeEc;
        // This follows links, so a link to a regular file is listed. An entry whose type can't be
        // read is left out.
        if (!it->is_regular_file(typeEc)) continue;
        if (MatchGlob(pattern, it->path().filename().string())) files.push_back(it->path());
    }
    // Directory order is unspecified, so sorting makes the result repeatable. Names compare by
    // character, which puts "level10" before "level2".
    std::sort(files.begin(), files.end(), [](const fs::path& a, const fs::path& b) {
        return a.filename().string() < b.filename().string();
    });
    return files;
}

bool Exists(const fs::path& path) {
    std::error_code ec;
    // The link itself is looked at, so a dangling symbolic link exists. An error while looking
    // gives false.
    return fs::symlink_status(path, ec).type() != fs::file_type::not_found && !ec;
}

bool Delete(const fs::path& path) {
    std::error_code ec;
    // A missing path is no error for remove_all, and a symbolic link is removed without touching
    // its target.
    fs::remove_all(path, ec);
    if (ec) {
        Log::Error("Files: cannot delete " + path.string() + ": " + ec.message());
        return false;
    }
    return true;
}

bool CreateDirectories(const fs::path& path) {
    std::error_code ec;
    fs::create_directories(path, ec);
    // The second test confirms that what is at the path really is a folder; it reuses `ec`, so the
    // message below fits whichever step failed.
    if (ec || !fs::is_directory(path, ec)) {
        Log::Error("Files: cannot create folder " + path.string() + ": " +
                   (ec ? ec.message() : "not a folder"));
        return false;
    }
    return true;
}

namespace Testing {
void FailNextWriteAfter(std::size_t bytes) {
    // Only stores the count; WriteAll picks it up and disarms it. Arming again before a write
    // replaces the earlier count.
    gFailAfter = static_cast<long long>(bytes);
}
void ClearWriteFailure() {
    gFailAfter = -1;
}
}  // namespace Testing

}  // namespace engine::Files
