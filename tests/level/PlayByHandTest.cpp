// `skyhop play --level ID|--level-file FILE` without a script is the game as played: the platform's own
// devices move the player (here SDL's, under its offscreen driver) and the run keeps the game's pace.
#include <gtest/gtest.h>

#include <SDL.h>

#include "app/PlayScript.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Application.h"
#include "engine/core/Scene.h"
#include "engine/data/Resources.h"
#include "game/InitialSceneController.h"
#include "game/LevelController.h"
#include "game/PlayableLevels.h"
#include "game/SceneUtils.h"
#include "scenes/SceneRegistry.h"
#include "testing/TestHarness.h"
#include "tests/level/LevelFixture.h"

namespace leveltest {
namespace {

// Runs the walkway level on the platform with `key` held from the first frame; the run's end.
Skyhop::Cli::SceneRunResult PlayHolding(SDL_Scancode key, bool scripted) {
    Skyhop::Cli::SceneRun run;
    run.config.display = engine::GameLoopConfig::Display::Headless;
    run.config.width = 320;
    run.config.height = 200;
    run.seconds = 3;
    run.levelId = "2018_7";
    run.load = [key] {
        Skyhop::Level::LevelController::CurrentLevelInfo =
            std::make_shared<Skyhop::TextLevelInfo>("2018_7", 7, Walkway(30));
        if (!engine::SceneManager::LoadSceneNow(Skyhop::SceneUtils::LevelScene)) return false;
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.state = SDL_PRESSED;
        e.key.keysym.scancode = key;
        return SDL_PushEvent(&e) == 1;
    };
    return Skyhop::Cli::RunSceneInLoop(run, {}, scripted, std::make_shared<Skyhop::Testing::CallRecord>());
}

class PlayByHand : public ::testing::Test {
protected:
    PlayByHand() {
        engine::Resources::SetRoot({});
        engine::AudioSystem::SetDeviceDisabled(true);
        Skyhop::RegisterAllScenes();
    }
    engine::TestHarness h;  // fresh folders and services
};

TEST_F(PlayByHand, TheKeyboardWalksThePlayerAndTheWindowKeepsTheGamesPace) {
    const Skyhop::Cli::SceneRunResult r = PlayHolding(SDL_SCANCODE_W, false);
    ASSERT_EQ(r.code, 0);
    EXPECT_EQ(r.state, "GamePlay");
    // The start is at z 1.5; three seconds of walking take the player well along the walkway.
    EXPECT_GT(r.playerPosition.z, 5.0f);
    EXPECT_NEAR(r.playerPosition.x, 1.5f, 0.01f);
    EXPECT_EQ(engine::Application::targetFrameRate(), Skyhop::InitialSceneController::TargetFrameRate);
}

TEST_F(PlayByHand, AScriptedRunIgnoresTheKeyboard) {
    const Skyhop::Cli::SceneRunResult r = PlayHolding(SDL_SCANCODE_W, true);
    ASSERT_EQ(r.code, 0);
    EXPECT_NEAR(r.playerPosition.z, 1.5f, 0.01f);
}

}  // namespace
}  // namespace leveltest
