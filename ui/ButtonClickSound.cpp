#include "ui/ButtonClickSound.h"

#include "engine/core/SceneObject.h"
#include "engine/ui/Button.h"

namespace Skyhop {

void ButtonClickSound::Awake() {
    mSource = sceneObject()->GetComponent<engine::AudioSource>();
    if (!mSource) mSource = sceneObject()->AddComponent<engine::AudioSource>();
    if (!Clip) Clip = engine::AudioClip::LoadResource("Sounds/ClickSound");
}

void ButtonClickSound::OnEnable() {
    mPressed = engine::Button::AnyPressed().Connect([this](engine::Button&) {
        // A press that loads another scene still ticks: the one-shot outlives nothing but this frame.
        if (mSource && Clip) mSource->PlayOneShot(Clip, 0.8f);
    });
}

void ButtonClickSound::OnDisable() {
    mPressed.Disconnect();
}

}  // namespace Skyhop
