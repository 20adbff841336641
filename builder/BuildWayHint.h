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
#include "engine/ui/Text.h"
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
    // Shown while trying the level out when the solver is sure no way leads to a finish: a finish or a
    // hazard only the body brushes does nothing, and a maker could not tell why the level cannot be passed.
    engine::Ref<engine::Text> NoWayText;

    // Raised on the main thread with the solver's answer (true: a way was found and is playing).
    engine::Event<bool> Answered;

    // Marks over the hazards the shown route's body brushes without its pivot entering (they do nothing).
    const std::vector<engine::Ref<engine::SceneObject>>& brushedMarks() const { return mMarks; }
    // True while the solver works on the level.
    bool solving() const { return mSolving; }
    // True while the way check of entering Passing mode has not answered.
    bool checkingWay() const { return mChecking; }

    void Start() override;
    // Shows the button in Passing mode; hides the figure when building.
    void Update() override;
    void OnDestroy() override;

private:
    void Ask();
    // Asks the solver about the level as built, on entering Passing mode.
    void CheckTheWay();
    void ShowBrushed(const std::vector<engine::Vector3Int>& cells);
    void HideBrushed();

    std::shared_ptr<int> mAlive = std::make_shared<int>(0);
    bool mSolving = false, mPlaying = false, mChecking = false;
    long mStep = -1;
    int mCheck = 0;
    std::vector<engine::Ref<engine::SceneObject>> mMarks;  // the latest way check; older answers are dropped
};

}  // namespace Skyhop::BuildingGame
