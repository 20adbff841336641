#pragma once

#include <string>

namespace engine {

// What a command line printed and how it ended.
struct CommandRun {
    int exitCode = -1;  // -1 when it did not exit normally (killed by a signal) or could not start
    std::string out;    // standard output, with standard error in it when folded
    std::string err;    // standard error when kept apart
};

// Where a run's standard error goes: into `out` in the order written, or into `err` on its own.
enum class StandardError { Folded, Apart };

// Runs a shell command line whose arguments are already quoted (tests build it from fixed parts only)
// and waits for it to end.
CommandRun RunCommand(const std::string& commandLine, StandardError standardError = StandardError::Folded);

}  // namespace engine
