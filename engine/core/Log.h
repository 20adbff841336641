#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace engine {

class SceneObject;

enum class LogLevel { Info, Warning, Error };

// The engine log: every line goes to stderr and to the log file once one is opened.
namespace Log {
// Writes an info line.
void Info(std::string_view message, const SceneObject* context = nullptr);
// Writes a warning line.
void Warning(std::string_view message, const SceneObject* context = nullptr);
// Writes an error line; with a context object, its hierarchy path is appended.
void Error(std::string_view message, const SceneObject* context = nullptr);
// Writes a line of the given level.
void Write(LogLevel level, std::string_view message, const SceneObject* context = nullptr);

// Appends every later line to this file (created when absent). Empty path closes it.
bool OpenFile(const std::string& path);
// Turns the stderr copy on or off (tests keep it on; the headless demo may quiet it).
void SetStderr(bool on);
// The least level copied to stderr (Info by default); the log file keeps every line. A windowed game
// sets Error so its terminal shows only what went wrong.
void SetStderrLevel(LogLevel least);

// Listens to every line (tests capture the log this way). Returns a token for RemoveListener.
using Listener = std::function<void(LogLevel, const std::string& line)>;
int AddListener(Listener listener);
void RemoveListener(int token);

// How the context object's path is found; set by the scene layer so the log needs no scene types.
void SetContextDescriber(std::function<std::string(const SceneObject*)> describer);
}  // namespace Log

}  // namespace engine
