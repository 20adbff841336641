#pragma once

#include <memory>
#include <string>

namespace engine {
class Runtime;
}

namespace Skyhop::Web {

// Scripted runs in the page. The autopilot (`?autopilot=ID`): the level solver's route for ID played
// through the real level scene by scripted input, as `skyhop demo` does, with the player's own progress
// store, so a level it finishes counts as passed. A builder script (`?build=new&script=TEXT`): a route
// script played into the level builder on a new level, as `skyhop build --new --input` does. The page
// reads Module.skyhopLevelState, skyhopScriptDone, skyhopScriptProblems and skyhopScriptFiles.
class WebAutopilot {
public:
    // Solves the level and loads the level scene; false (and a log line) when it cannot be played.
    bool Start(engine::Runtime& app, const std::string& levelId);
    // Makes a new level of the player's and opens it in the builder with the script; false (and a log
    // line) for a script that does not read or a level that cannot be made.
    bool StartBuilder(engine::Runtime& app, const std::string& scriptText);
    WebAutopilot();
    ~WebAutopilot();

private:
    struct Run;
    std::unique_ptr<Run> mRun;
};

}  // namespace Skyhop::Web
