// The layers of the source tree and the one check of them: a folder includes only itself and the folders
// listed for it below, and only the platform backends include SDL, GLES, EGL or Emscripten.
#pragma once

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace layers {

// Every engine module but the platform: what the game folders build on.
inline const std::vector<std::string> EngineModules = {
    "engine/core",  "engine/data",  "engine/async", "engine/render", "engine/physics",
    "engine/input", "engine/audio", "engine/net",   "engine/ui",     "engine/kit"};

// The allowed directions, top to bottom: app -> scenes -> the game folders -> engine, inside the engine
// core at the ground and the platform backends above the rest. "engine" stands for EngineModules.
// tests/, bench/ and fuzz/ may include anything and are not checked.
inline const std::map<std::string, std::vector<std::string>> MayInclude = {
    {"engine/core", {}},
    {"engine/data", {"engine/core"}},
    {"engine/async", {"engine/core"}},
    {"engine/input", {"engine/core"}},
    {"engine/render", {"engine/core", "engine/data"}},
    {"engine/physics", {"engine/core"}},
    {"engine/audio", {"engine/core", "engine/data"}},
    {"engine/net", {"engine/core", "engine/data", "engine/async"}},
    {"engine/ui", {"engine/core", "engine/data", "engine/async", "engine/input", "engine/render"}},
    {"engine/kit",
     {"engine/core", "engine/data", "engine/input", "engine/render", "engine/physics", "engine/ui"}},
    {"engine/platform", {"engine"}},
    {"voxel", {"engine"}},
    {"levels", {"voxel", "engine"}},
    {"ui", {"engine"}},
    {"services", {"engine"}},
    {"game", {"services", "ui", "levels", "voxel", "engine"}},
    {"builder", {"game", "services", "ui", "levels", "voxel", "engine"}},
    {"packs", {"game", "services", "ui", "voxel", "engine"}},
    {"scenes", {"builder", "packs", "game", "services", "ui", "levels", "voxel", "engine"}},
    {"server", {"levels", "voxel", "engine"}},
    {"testing", {"engine"}},
    {"app",
     {"scenes", "builder", "packs", "game", "services", "ui", "levels", "voxel", "testing", "engine",
      "engine/platform"}},
    {"tools",
     {"app", "scenes", "builder", "packs", "game", "services", "ui", "levels", "voxel", "server", "engine",
      "engine/platform"}},
};

// Folders that hold backends and so may include SDL, GLES, EGL and Emscripten: the platform, and any
// sdl/, gles/ or web/ folder under it or beside the module it serves (render/gles/, net/web/, app/web/).
inline bool IsBackendFolder(const std::string& file) {
    return file.rfind("engine/platform/", 0) == 0 || file.find("/sdl/") != std::string::npos ||
           file.find("/gles/") != std::string::npos || file.find("/web/") != std::string::npos;
}

// Includes the tree has today against the rules, each waiting for its own change. An entry that no longer
// matches anything is reported by the test as one to delete.
struct KnownException {
    std::string file;      // the including file, or a folder ending in '/'
    std::string includes;  // the included folder, or "<backend>" for SDL, GLES, EGL and Emscripten headers
    std::string why;
};
inline const std::vector<KnownException> KnownExceptions = {
    {"engine/audio/", "<backend>", "sound plays through SDL_mixer in the audio module itself"},
    {"services/bridge/DesktopPlugins.cpp", "<backend>",
     "the clipboard and locale come from SDL on the desktop and from the page in a browser"},
};

struct Violation {
    std::string file;
    std::string include;
    std::string rule;
    bool operator==(const Violation&) const = default;
};

// The layer a source path belongs to: an engine module ("engine/ui") or a top-level folder ("game").
inline std::string LayerOf(const std::string& path) {
    const std::size_t first = path.find('/');
    if (first == std::string::npos) return "";
    std::string top = path.substr(0, first);
    if (top != "engine") return top;
    const std::size_t second = path.find('/', first + 1);
    return second == std::string::npos ? "" : path.substr(0, second);
}

inline bool Allowed(const std::string& from, const std::string& to) {
    if (from == to) return true;
    auto rule = MayInclude.find(from);
    if (rule == MayInclude.end()) return false;
    for (const std::string& allowed : rule->second) {
        if (allowed == to) return true;
        if (allowed == "engine" &&
            std::find(EngineModules.begin(), EngineModules.end(), to) != EngineModules.end())
            return true;
    }
    return false;
}

inline const KnownException* FindException(const std::string& file, const std::string& includes) {
    for (const KnownException& e : KnownExceptions) {
        const bool fileMatches = e.file.back() == '/' ? file.rfind(e.file, 0) == 0 : file == e.file;
        if (fileMatches && e.includes == includes) return &e;
    }
    return nullptr;
}

// The source folders directly under `root` that the rules do not know (tests, bench and fuzz aside).
inline std::vector<std::string> UnknownFolders(const std::filesystem::path& root) {
    static const std::set<std::string> unchecked = {"tests",  "bench", "fuzz",  "build",
                                                    "assets", "docs",  "cmake", "scripts"};
    std::vector<std::string> unknown;
    for (const auto& entry : std::filesystem::directory_iterator(root)) {
        const std::string name = entry.path().filename().string();
        if (!entry.is_directory() || name.front() == '.' || unchecked.count(name)) continue;
        if (name == "engine" || MayInclude.count(name)) continue;
        for (const auto& f : std::filesystem::recursive_directory_iterator(entry.path())) {
            const std::string ext = f.path().extension().string();
            if (ext == ".h" || ext == ".cpp") {
                unknown.push_back(name);
                break;
            }
        }
    }
    return unknown;
}

// Every include in the checked folders under `root` that breaks a rule. Known exceptions are left out and
// put in *used (when given).
inline std::vector<Violation> CheckTree(const std::filesystem::path& root,
                                        std::set<const KnownException*>* used = nullptr) {
    static const std::regex quoted(R"(^\s*#\s*include\s*"([^"]+)\")");
    static const std::regex backend(R"(^\s*#\s*include\s*<((SDL|GLES|EGL|KHR|AL/|emscripten)[^>]*)>)");
    std::vector<Violation> out;
    std::vector<std::string> folders = {"engine"};
    for (const auto& [folder, _] : MayInclude)
        if (folder.rfind("engine/", 0) != 0) folders.push_back(folder);
    for (const std::string& folder : folders) {
        if (!std::filesystem::is_directory(root / folder)) continue;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(root / folder)) {
            const std::string ext = entry.path().extension().string();
            if (!entry.is_regular_file() || (ext != ".h" && ext != ".cpp")) continue;
            const std::string file = std::filesystem::relative(entry.path(), root).generic_string();
            const std::string layer = LayerOf(file);
            std::ifstream in(entry.path());
            std::string line;
            while (std::getline(in, line)) {
                const std::size_t start = line.find_first_not_of(" \t");
                if (start == std::string::npos || line[start] != '#') continue;
                std::smatch m;
                std::string target, rule;
                if (std::regex_search(line, m, quoted)) {
                    const std::string include = m[1];
                    if (include.find('/') == std::string::npos) continue;  // beside the file itself
                    const std::string to = LayerOf(include);
                    if (Allowed(layer, to)) continue;
                    target = to;
                    rule = layer + " may not include " + to;
                } else if (std::regex_search(line, m, backend)) {
                    if (IsBackendFolder(file)) continue;
                    target = "<backend>";
                    rule = "only the platform backends include " + std::string(m[1]);
                } else {
                    continue;
                }
                if (const KnownException* e = FindException(file, target)) {
                    if (used) used->insert(e);
                    continue;
                }
                out.push_back({file, line, rule});
            }
        }
    }
    return out;
}

}  // namespace layers
