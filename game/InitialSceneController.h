#pragma once

#include "engine/core/Component.h"

namespace Skyhop {

// The start-up scene's only component: starts what the whole run needs, then opens the main menu. It
// waits for none of the services it starts and looks at none of their results.
class InitialSceneController : public engine::Behaviour {
public:
    // The frame rate the game runs at.
    static constexpr int TargetFrameRate = 60;

    // Plugs the strings table into the services and starts remote configuration, then in this order:
    // unlocks the initial levels, sets 60 fps, loads and hides the banner, starts the rewarded-video
    // service, initialises the upload plug-in and sends the cross-promotion request.
    void Awake() override;
    // Opens the level a link asked for (LevelLink), else loads "MainScene".
    void Start() override;
};

}  // namespace Skyhop
