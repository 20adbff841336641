// Shipped read-only resources by root-relative path, the root found once (set, beside the executable,
// else the source tree). Easy to get wrong: paths may come from downloaded data, so an absolute one, a
// ".." step, a backslash or a NUL is refused before it is ever joined to the root.
#include "engine/data/Resources.h"

#include <unistd.h>

#include <map>
#include <mutex>
#include <utility>

#include "engine/core/StaticReset.h"
#include "engine/data/Files.h"

namespace engine {

namespace fs = std::filesystem;

namespace {

// The mutex guards every other field. An empty explicitRoot means none was set, and
// defaultResolved is kept apart from defaultRoot so that a lookup that found nothing is remembered
// too.
struct RootState {
    std::mutex mutex;
    fs::path explicitRoot;
    fs::path defaultRoot;
    bool defaultResolved = false;
};

RootState& state() {
    static RootState s;
    return s;
}

// Relies on Linux's /proc link to the running program; where that can't be read, the empty path
// tells ResolveDefaultRoot to skip this choice.
fs::path ExecutableDir() {
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    return ec ? fs::path() : exe.parent_path();
}

// Root() calls this while holding the state's mutex, which is not recursive, so nothing in here
// may call Root() or SetRoot().
fs::path ResolveDefaultRoot() {
    std::error_code ec;
    fs::path besideExe = ExecutableDir() / "assets";
    // With an empty executable folder, besideExe would be just "assets" and would match against
    // the working directory, hence the first test.
    if (!ExecutableDir().empty() && fs::is_directory(besideExe, ec)) {
        Log::Info("Resources: using " + besideExe.string() + " (next to the executable)");
        return besideExe;
    }
    // This file sits at <source>/engine/data/, so the source tree's assets are three steps up.
    fs::path source = fs::path(__FILE__).parent_path().parent_path().parent_path() / "assets";
    // __FILE__ can be relative, depending on how the compiler was called; such a path would also
    // hang on the working directory.
    if (source.is_absolute() && fs::is_directory(source, ec)) {
        Log::Info("Resources: using " + source.string() + " (the source tree; none next to the executable)");
        return source;
    }
    Log::Error("Resources: no assets folder next to the executable (" + besideExe.string() +
               ") nor in the source tree; every resource will be missing");
    return besideExe;
}

// Why a resource path is refused, or empty when it is fine.
std::string Refusal(std::string_view path) {
    // Must stay the first test, as front() on an empty view is undefined.
    if (path.empty()) return "empty path";
    if (path.front() == '/') return "absolute path";
    // Where a backslash is no separator, "..\x" is one single step and would pass the ".." test
    // below.
    if (path.find('\\') != std::string_view::npos) return "backslash in path";
    // System calls end a name at the NUL, so the file opened would not be the name that was
    // checked.
    if (path.find('\0') != std::string_view::npos) return "NUL in path";
    // Whole steps are compared: "a/../b" is refused, while "a..b/c" passes.
    for (const auto& step : fs::path(path)) {
        if (step == "..") return "path leaves the resource folder";
    }
    return {};
}

std::optional<std::string> ReadIfFile(const fs::path& file) {
    std::error_code ec;
    if (!fs::is_regular_file(file, ec)) return std::nullopt;
    auto text = Files::ReadText(file);
    if (!text.ok()) {
        Log::Error("Resources: " + text.error());
        return std::nullopt;
    }
    return std::move(text).value();
}

// Tried in order by appending, with the bare path last, so "a.json" is first looked for as
// "a.json.json".
constexpr const char* kTextExtensions[] = {".json", ".txt", ".xml", ""};

}  // namespace

void Resources::SetRoot(const fs::path& root) {
    std::lock_guard lock(state().mutex);
    state().explicitRoot = root;
}

fs::path Resources::Root() {
    RootState& s = state();
    std::lock_guard lock(s.mutex);
    if (!s.explicitRoot.empty()) return s.explicitRoot;
    // Looked up once per run, whatever the outcome: an assets folder that appears later is not
    // noticed.
    if (!s.defaultResolved) {
        s.defaultRoot = ResolveDefaultRoot();
        s.defaultResolved = true;
    }
    return s.defaultRoot;
}

std::optional<fs::path> Resources::FullPath(std::string_view path) {
    std::string why = Refusal(path);
    if (!why.empty()) {
        Log::Error("Resources: refused \"" + std::string(path) + "\": " + why);
        return std::nullopt;
    }
    return Root() / fs::path(path);
}

std::optional<fs::path> Resources::FindText(std::string_view path) {
    auto base = FullPath(path);
    if (!base) return std::nullopt;
    std::error_code ec;
    for (const char* ext : kTextExtensions) {
        // Appended as text because replace_extension would turn "v1.2" into "v1.json".
        fs::path candidate = base->string() + ext;
        if (fs::is_regular_file(candidate, ec)) return candidate;
    }
    return std::nullopt;
}

std::optional<std::string> Resources::LoadText(std::string_view path) {
    auto file = FindText(path);
    if (!file) return std::nullopt;
    return ReadIfFile(*file);
}

// A missing file gives nullopt silently; a file that is there but fails to read is logged as well.
std::optional<std::vector<uint8_t>> Resources::LoadBytes(std::string_view path, std::string_view ext) {
    auto base = FullPath(path);
    if (!base) return std::nullopt;
    std::string name = base->string();
    if (!ext.empty()) {
        if (ext.front() != '.') name += '.';
        name += ext;
    }
    std::error_code ec;
    if (!fs::is_regular_file(name, ec)) return std::nullopt;
    auto bytes = Files::ReadBytes(name);
    if (!bytes.ok()) {
        Log::Error("Resources: " + bytes.error());
        return std::nullopt;
    }
    return std::move(bytes).value();
}

namespace {

using BytesDone = std::function<void(std::optional<std::vector<uint8_t>>)>;

// Has no lock, unlike RootState, so it must stay on the main thread.
struct FetchState {
    Resources::Fetcher fetcher;
    // Callers waiting for each file on its way, in the order they asked.
    std::map<std::string, std::vector<std::pair<std::string, BytesDone>>> waiting;
};

FetchState& fetchState() {
    static FetchState s;
    // Resetting drops the waiting callers without calling them; a fetch that finishes afterwards
    // finds no entry and does nothing.
    static const ResetHook resetHook("Resources.fetcher", [] { fetchState() = FetchState{}; });
    return s;
}

// Has to build names by the same rule as LoadBytes, or a fetched file would not be found again.
std::string WithExtension(std::string_view path, std::string_view ext) {
    std::string name(path);
    if (!ext.empty()) {
        if (ext.front() != '.') name += '.';
        name += ext;
    }
    return name;
}

}  // namespace

void Resources::SetFetcher(Fetcher fetcher) {
    fetchState().fetcher = std::move(fetcher);
}

void Resources::LoadBytesWhenReady(std::string_view path, std::string_view ext, BytesDone done) {
    FetchState& s = fetchState();
    const std::optional<fs::path> base = FullPath(path);
    const std::string file = WithExtension(path, ext);
    std::error_code ec;
    // A refused path also goes this way: LoadBytes gives nullopt for it, and the fetcher never
    // sees the name.
    if (!base || !s.fetcher || fs::is_regular_file(WithExtension(base->string(), ext), ec)) {
        done(LoadBytes(path, ext));
        return;
    }
    auto& queue = s.waiting[file];
    // Queued before the fetcher runs, so that one which calls back at once still finds this
    // caller. That callback erases the entry, so queue must not be used after the fetcher call.
    queue.emplace_back(std::string(path), std::move(done));
    if (queue.size() > 1) return;  // already on its way
    const std::string extension(ext);
    // Captures its own strings, since the views passed in may be gone by then. The bool is
    // ignored: LoadBytes decides by whether the file is really there.
    s.fetcher(file, [file, extension](bool) {
        std::vector<std::pair<std::string, BytesDone>> callers;
        if (auto it = fetchState().waiting.find(file); it != fetchState().waiting.end()) {
            // Taken out and erased before any callback runs, so a callback asking for the same
            // file starts a new fetch instead of growing the list being walked.
            callers = std::move(it->second);
            fetchState().waiting.erase(it);
        }
        for (auto& [asked, callback] : callers) callback(LoadBytes(asked, extension));
    });
}

// Covers text lookups only: with just "a.png" on disk, "a" does not exist.
bool Resources::Exists(std::string_view path) {
    return FindText(path).has_value();
}

}  // namespace engine
