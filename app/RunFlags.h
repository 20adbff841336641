#pragma once

#include <functional>
#include <string>

#include <CLI/CLI.hpp>

// The options `skyhop play` and `skyhop build` share: how the scene runs and what the run reports.
namespace Skyhop::Cli {

struct RunFlags {
    bool headless = false;
    bool nullDevice = false;
    std::string input;    // the script
    std::string summary;  // a file, "-" for stdout
    double seconds = -1;
    bool mobile = false;
    std::string size = "1280x720";
    double fixedDt = 0;
};

// Adds --headless, --null-device, --input, --summary, --seconds, --mobile, --size and --fixed-dt.
void AddRunFlags(CLI::App& sub, RunFlags& flags);

// Reads the script, opens the platform as the flags say (with the scripted services when there is a script
// or a summary), runs `load` and then the scene, and reports; the exit code. Problems with the flags are
// printed as "skyhop <command>: ..." and exit 2.
int RunWithFlags(const RunFlags& flags, const std::string& command, const std::string& levelId,
                 const std::string& describe, std::function<bool()> load);

}  // namespace Skyhop::Cli
