#pragma once

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/SceneObject.h"
#include "game/LevelController.h"

namespace Skyhop::Level {

// A short flash over the view when the level is passed: the accent colour swells from the centre to the
// whole screen and fades out, so reaching the finish is felt before any panel or interstitial.
class FinishBurst : public engine::Behaviour {
public:
    static constexpr float Seconds = 0.5f;

    // Set by the scene layout: the controller, and a stretched image under the canvas (hidden).
    engine::Ref<LevelController> controller;
    engine::Ref<engine::SceneObject> Flash;

    // True while the burst plays.
    bool playing() const { return mLeft > 0; }

    // Listens for the finish.
    void Start() override;
    // Fades and grows the flash.
    void Update() override;

private:
    void Apply();

    float mLeft = 0;
};

}  // namespace Skyhop::Level
