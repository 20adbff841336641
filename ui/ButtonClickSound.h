#pragma once

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Ref.h"

namespace Skyhop {

// Ticks on every button press of the scene (pointer or key) through the AudioSource on its object.
// One per scene, on the screen canvas; it loads "Sounds/ClickSound" when no clip is set.
class ButtonClickSound : public engine::Behaviour {
public:
    engine::AudioClipPtr Clip;

    // Finds or adds the audio source and loads the shipped click when none was set.
    void Awake() override;
    // Starts listening to presses.
    void OnEnable() override;
    // Stops listening.
    void OnDisable() override;

private:
    engine::Ref<engine::AudioSource> mSource;
    engine::Connection mPressed;  // while enabled
};

}  // namespace Skyhop
