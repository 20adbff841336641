#pragma once

#include <memory>
#include <string>

namespace engine {
class App;
}

namespace skyhop::web {

// The autopilot in the page (`?autopilot=ID`): the level solver's route for ID played through the real
// level scene by scripted input, as `skyhop demo` does, with the player's own progress store, so a level
// it finishes counts as passed. The page reads Module.skyhopLevelState.
class WebAutopilot {
public:
    // Solves the level and loads the level scene; false (and a log line) when it cannot be played.
    bool Start(engine::App& app, const std::string& levelId);
    WebAutopilot();
    ~WebAutopilot();

private:
    struct Run;
    std::unique_ptr<Run> mRun;
};

}  // namespace skyhop::web
