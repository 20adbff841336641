// The layers of the source tree and the one check of them: a folder includes only itself and the folders
// listed for it below, and only the platform backends include SDL, GLES, EGL or Emscripten.
#pragma once

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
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
    {"leveltools", {"voxel", "engine"}},
    {"content", {"voxel", "engine"}},
    {"ui", {"engine"}},
    {"services", {"content", "engine"}},
    {"game", {"services", "ui", "leveltools", "voxel", "engine"}},
    {"builder", {"game", "services", "ui", "leveltools", "voxel", "engine"}},
    {"packs", {"game", "services", "content", "ui", "voxel", "engine"}},
    {"scenes", {"builder", "packs", "game", "services", "content", "ui", "leveltools", "voxel", "engine"}},
    {"server", {"content", "leveltools", "voxel", "engine"}},
    {"testing", {"services", "engine"}},
    {"app",
     {"scenes", "builder", "packs", "game", "services", "content", "ui", "leveltools", "voxel", "testing",
      "engine", "engine/platform"}},
    {"tools",
     {"app", "scenes", "builder", "packs", "game", "services", "content", "ui", "leveltools", "voxel",
      "server", "engine", "engine/platform"}},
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

// What a module may include, written the way the rules write it: engine modules as "engine/<name>", the
// engine as a whole as "engine" (for a folder outside it).
using LayerSet = std::set<std::string>;

inline LayerSet Expected(const std::string& folder) {
    auto rule = MayInclude.find(folder);
    if (rule == MayInclude.end()) return {};
    return LayerSet(rule->second.begin(), rule->second.end());
}

// The folder libraries' link lists, from each folder's CMakeLists.txt: the names after the library's own
// in skyhop_folder_library(<folder> ...) or target_link_libraries(<folder> PUBLIC ...), kept when they
// name a layer. Folders without a library named after them (app, tools) are not in the result.
inline std::map<std::string, LayerSet> LinkLists(const std::filesystem::path& root) {
    static const std::regex call(R"((skyhop_folder_library|target_link_libraries)\s*\(\s*([A-Za-z_]+)([^)]*)\))");
    std::map<std::string, LayerSet> out;
    for (const auto& [folder, _] : MayInclude) {
        if (folder.find('/') != std::string::npos) continue;
        std::ifstream in(root / folder / "CMakeLists.txt");
        if (!in) continue;
        std::stringstream text;
        text << in.rdbuf();
        const std::string all = text.str();
        for (auto it = std::sregex_iterator(all.begin(), all.end(), call); it != std::sregex_iterator(); ++it) {
            if ((*it)[2] != folder) continue;
            LayerSet& links = out[folder];
            std::istringstream words((*it)[3].str());
            std::string word;
            while (words >> word)
                if (word == "engine" || MayInclude.count(word)) links.insert(word);
        }
    }
    return out;
}

// The "May include" column of the layer table in docs/ARCHITECTURE.md, by module. A cell lists modules
// by name, comma separated; in an engine row a bare name is an engine module ("core"), "every engine
// module" is the engine, "nothing else" is none, and text in parentheses is a remark.
inline std::map<std::string, LayerSet> TableRows(const std::filesystem::path& markdown) {
    static const std::regex row(R"(^\|\s*`([a-z/]+)`\s*\|[^|]*\|([^|]*)\|\s*$)");
    std::map<std::string, LayerSet> out;
    std::ifstream in(markdown);
    std::string line;
    while (std::getline(in, line)) {
        std::smatch m;
        if (!std::regex_match(line, m, row)) continue;
        const std::string module = m[1];
        std::string cell = std::regex_replace(m[2].str(), std::regex(R"(\([^)]*\))"), "");
        LayerSet& names = out[module];
        std::istringstream parts(cell);
        std::string part;
        while (std::getline(parts, part, ',')) {
            part = std::regex_replace(part, std::regex(R"(^\s+|\s+$)"), "");
            if (part.empty() || part == "nothing else") continue;
            if (part == "every engine module") part = "engine";
            else if (part == "platform") part = "engine/platform";
            else if (module.rfind("engine/", 0) == 0 && part != "engine") part = "engine/" + part;
            names.insert(part);
        }
    }
    return out;
}

// Where the link lists or the table say other than MayInclude, one line each.
inline std::vector<std::string> Drift(const std::map<std::string, LayerSet>& found, bool everyModule,
                                      const std::string& where) {
    std::vector<std::string> out;
    auto Join = [](const LayerSet& set) {
        std::string text;
        for (const std::string& s : set) text += (text.empty() ? "" : ", ") + s;
        return "{" + text + "}";
    };
    for (const auto& [module, names] : found) {
        if (!MayInclude.count(module)) {
            out.push_back(where + " names " + module + ", which the rules do not place");
            continue;
        }
        if (names != Expected(module))
            out.push_back(where + ": " + module + " has " + Join(names) + ", the rules " + Join(Expected(module)));
    }
    if (everyModule)
        for (const auto& [module, _] : MayInclude)
            if (!found.count(module)) out.push_back(where + " has no row for " + module);
    return out;
}

}  // namespace layers
