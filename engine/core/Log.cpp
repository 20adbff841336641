// The engine log: one line per call to stderr (from a least level), to the log file and to listeners.
// Easy to get wrong: listeners are called on a copy taken under the lock and run outside it, so one may
// log again or unsubscribe without a deadlock.
#include "engine/core/Log.h"

#include <cstdio>
#include <map>
#include <mutex>

namespace engine::Log {
namespace {

struct State {
    std::mutex mutex;
    std::FILE* file = nullptr;
    bool toStderr = true;
    LogLevel stderrLeast = LogLevel::Info;
    int nextToken = 1;
    std::map<int, Listener> listeners;
    std::function<std::string(const SceneObject*)> describer;
};

// Built on first use, so a static initialiser elsewhere can already log.
State& state() {
    static State s;
    return s;
}

const char* levelName(LogLevel level) {
    switch (level) {
        case LogLevel::Info: return "info";
        case LogLevel::Warning: return "warning";
        case LogLevel::Error: return "error";
    }
    return "?";
}

}  // namespace

void Write(LogLevel level, std::string_view message, const SceneObject* context) {
    State& s = state();
    std::string line(message);
    std::map<int, Listener> listeners;
    {
        std::lock_guard lock(s.mutex);
        // The describer runs with the mutex held and the mutex isn't recursive, so a describer
        // must not log or change log settings.
        if (context && s.describer) line += " (" + s.describer(context) + ")";
        // The level tag and newline go to stderr and the file only; listeners receive the bare
        // line plus the level.
        std::string out = std::string("[") + levelName(level) + "] " + line + "\n";
        if (s.toStderr && level >= s.stderrLeast) std::fputs(out.c_str(), stderr);
        if (s.file) {
            std::fputs(out.c_str(), s.file);
            // Flushed per line, so lines already written survive a crash of the process.
            std::fflush(s.file);
        }
        // Works on a copy, so a listener removed while this line is being delivered may still
        // receive it.
        listeners = s.listeners;
    }
    // Listeners run outside the lock so they may log or unsubscribe.
    for (auto& [token, listener] : listeners) listener(level, line);
}

void Info(std::string_view message, const SceneObject* context) { Write(LogLevel::Info, message, context); }
void Warning(std::string_view message, const SceneObject* context) {
    Write(LogLevel::Warning, message, context);
}
void Error(std::string_view message, const SceneObject* context) { Write(LogLevel::Error, message, context); }

bool OpenFile(const std::string& path) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    // The old file is closed before the new one is tried, so a failed open leaves file logging
    // off.
    if (s.file) std::fclose(s.file);
    s.file = nullptr;
    if (path.empty()) return true;
    s.file = std::fopen(path.c_str(), "a");
    return s.file != nullptr;
}

void SetStderrLevel(LogLevel least) {
    std::lock_guard lock(state().mutex);
    state().stderrLeast = least;
}

void SetStderr(bool on) {
    std::lock_guard lock(state().mutex);
    state().toStderr = on;
}

int AddListener(Listener listener) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    int token = s.nextToken++;
    // The map is ordered by token and tokens only grow, so listeners run in the order they were
    // added.
    s.listeners.emplace(token, std::move(listener));
    return token;
}

void RemoveListener(int token) {
    std::lock_guard lock(state().mutex);
    state().listeners.erase(token);
}

void SetContextDescriber(std::function<std::string(const SceneObject*)> describer) {
    std::lock_guard lock(state().mutex);
    state().describer = std::move(describer);
}

}  // namespace engine::Log
