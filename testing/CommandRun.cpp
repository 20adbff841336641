/*
 * Runs a shell command through popen and collects its output and exit code, sending standard error
 * either down the same pipe or through a temp file that is read back and deleted.
 */
#include "testing/CommandRun.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace engine {

namespace {
// A fresh empty file for one run's standard error; empty when none could be made.
std::string ErrorFile() {
    // mkstemp overwrites the six X's in place, so path ends up holding the real file name.
    std::string path = (std::filesystem::temp_directory_path() / "skyhop-stderr-XXXXXX").string();
    const int fd = ::mkstemp(path.data());
    if (fd < 0) return {};
    ::close(fd);
    return path;
}
}  // namespace

CommandRun RunCommand(const std::string& commandLine, StandardError standardError) {
    CommandRun run;
    const std::string errFile = standardError == StandardError::Apart ? ErrorFile() : std::string();
    if (standardError == StandardError::Apart && errFile.empty()) {
        run.err = "no temp file for the standard error of: " + commandLine;
        return run;
    }
    const std::string redirect = errFile.empty() ? " 2>&1" : " 2>'" + errFile + "'";
    FILE* pipe = ::popen((commandLine + redirect).c_str(), "r");
    if (pipe) {
        char buf[4096];
        // Reads to the end before pclose, so a command with much output can't block on a full
        // pipe.
        std::size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, pipe)) > 0) run.out.append(buf, n);
        const int status = ::pclose(pipe);
        // An exit with 3 gives 3; a command the shell can't find gives the shell's own 127.
        run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    if (!errFile.empty()) {
        std::ifstream in(errFile, std::ios::binary);
        run.err.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        std::filesystem::remove(errFile);
    }
    return run;
}

}  // namespace engine
