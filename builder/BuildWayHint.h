#pragma once

#include <memory>
#include <string>
#include <vector>

#include "builder/BuildLevelContoller.h"
#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Ref.h"
#include "engine/kit/FirstPersonMovement.h"
#include "engine/ui/Button.h"
#include "game/GhostFigure.h"

namespace Skyhop::BuildingGame {

// "Show me the way" in the pause menu while trying a level out in Passing mode: the level as built right
// now goes to the solver on a worker; once it answers, play resumes with the player at the start and a
// see-through figure walking the solver's route beside them, or a short message says the solver found no
// way through. Makers see
// whether their level can be passed before they send it. Sits beside BuildLevelContoller.
class BuildWayHint : public engine::Behaviour {
public:
    // Set by the scene layout.
    engine::Ref<BuildLevelContoller> controller;
    engine::Ref<engine::FirstPersonMovement> movement;
    engine::Ref<Level::GhostFigure> WayGhost;
    engine::Ref<engine::Button> ShowMeTheWayButton;

    // Raised on the main thread with the solver's answer (true: a way was found and is playing).
    engine::Event<bool> Answered;

    // True while the solver works on the level.
    bool solving() const { return mSolving; }

    void Start() override;
    // Shows the button in Passing mode; hides the figure when building.
    void Update() override;
    void OnDestroy() override;

private:
    void Ask();

    std::shared_ptr<int> mAlive = std::make_shared<int>(0);
    bool mSolving = false, mPlaying = false;
    long mStep = -1;
    engine::SubscriptionToken mStepToken;
};

}  // namespace Skyhop::BuildingGame
