#pragma once

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/SceneObject.h"

namespace engine {

// Shows the on-screen controls only to a touch player: on a phone platform, or from the first touch on
// (remembered for the rest of the run, so the next screen shows them at once). A keyboard-and-mouse
// player never has them over the view.
class TouchControlsGate : public Behaviour {
public:
    // The on-screen controls' root, shown or hidden here.
    Ref<SceneObject> controls;

    // True once a finger touched the screen in this run.
    static bool touchSeen();
    // Forgets the touch (each test starts clean; also registered with StaticReset).
    static void ForgetTouch();
    // True when the controls are for this player: a phone platform or a touch seen.
    static bool wanted();

    // Applies the rule before the first frame is drawn.
    void Awake() override;
    // A new touch shows the controls.
    void Update() override;

private:
    void Apply();
};

}  // namespace engine
