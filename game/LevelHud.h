#pragma once

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/Text.h"
#include "game/LevelController.h"
#include "game/LevelRunTimer.h"

namespace Skyhop::Level {

// The level scene's play aids around the state widgets: the running time and a centre dot while playing,
// the key-hint strip for a keyboard player (the first seconds of each attempt, and in the pause menu), and
// on the level-passed panel the attempt's time, the best time and "new best".
class LevelHud : public engine::Behaviour {
public:
    // How long the key hints stay up after a level or a restart begins.
    static constexpr float HintSeconds = 6.0f;

    // Set by the scene layout.
    engine::Ref<LevelController> controller;
    engine::Ref<LevelRunTimer> timer;
    engine::Ref<engine::Text> TimerText;
    engine::Ref<engine::SceneObject> CenterDot;
    engine::Ref<engine::SceneObject> KeyHints;
    engine::Ref<engine::Text> ResultText;
    engine::Ref<engine::Text> NewBestText;

    // The result line of the level-passed panel: "Time: 0:12.40   Best: 0:11.05" (no best: the time only).
    static std::string ResultLine(float time, std::optional<float> best);

    // Listens for the level's start and restarts.
    void Start() override;
    // Shows and fills the aids for the current state.
    void Update() override;

private:
    float mHintsUntil = -1;  // scene time; negative: until the level is ready plus HintSeconds
};

}  // namespace Skyhop::Level
