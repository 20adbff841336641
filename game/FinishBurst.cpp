/*
 * Plays a half-second flash from a countdown: the change to Finish sets mLeft to Seconds, Update
 * runs it down, and Apply turns what is left into opacity and size.
 */
#include "game/FinishBurst.h"

#include <algorithm>

#include "engine/core/Time.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"

namespace Skyhop::Level {

void FinishBurst::Start() {
    if (!controller) return;
    Listen(controller->StateChanged, [this](LevelUiState state) {
        if (state != LevelUiState::Finish || !Flash) return;
        mLeft = Seconds;
        Flash->SetActive(true);
        Apply();
    });
}

void FinishBurst::Update() {
    if (mLeft <= 0) return;
    // Real time: the burst plays out the same whatever the game clock does under a panel.
    mLeft -= engine::Time::unscaledDeltaTime();
    if (mLeft <= 0) {
        mLeft = 0;
        if (Flash) Flash->SetActive(false);
        return;
    }
    Apply();
}

void FinishBurst::Apply() {
    engine::SceneObject* flash = Flash.get();
    if (!flash) return;
    const float t = 1.0f - mLeft / Seconds;  // 0 → 1
    // Opacity falls with the square of the remaining share: 0.6 at t = 0, 0.15 at t = 0.5, 0 at
    // the end.
    if (auto* image = flash->GetComponent<engine::Image>()) image->color.a = 0.6f * (1.0f - t) * (1.0f - t);
    if (auto* rect = flash->GetComponent<engine::RectTransform>()) {
        // The side, as a share of the parent, starts at 0.25 and is full at t = 0.375; after that
        // the flash only fades.
        const float grow = std::min(1.0f, 0.25f + t * 2.0f);
        rect->SetAnchors({0.5f - grow / 2, 0.5f - grow / 2}, {0.5f + grow / 2, 0.5f + grow / 2});
        rect->sizeDelta = {0, 0};
        rect->anchoredPosition = {0, 0};
    }
}

}  // namespace Skyhop::Level
