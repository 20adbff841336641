/*
 * Adds the playing aids to a level scene: run timer, centre dot, key hints, result texts, finish
 * flash and sounds. BuildLevelHud puts the logic components on the controller's object and the
 * widgets under the safe area or in the pause panel, then connects the two. LevelRunTimer is made
 * first because LevelHud holds a pointer to it. The pause panel must already be reachable through
 * the controller's RootCanvas, or the result texts are left out.
 */
#include "scenes/LevelHudLayout.h"

#include "engine/audio/AudioClip.h"
#include "engine/kit/TouchControlsGate.h"
#include "engine/ui/UiFactory.h"
#include "game/FinishBurst.h"
#include "game/LevelHud.h"
#include "game/LevelInfoPanel.h"
#include "game/LevelRunTimer.h"
#include "game/LevelSounds.h"
#include "scenes/CommonTemplates.h"

namespace Skyhop::Level {

namespace {

// Hidden and transparent to the pointer from the start, so a HUD text cannot take presses meant
// for what lies beneath. A caller that switches a parent instead has to activate the text itself,
// as the key hints do.
engine::Text* HudText(engine::SceneObject* parent, const char* name, int size, engine::Color color) {
    engine::Text* t = engine::ui::CreateText(parent, name, "", size, engine::TextAnchor::MiddleCenter, color);
    t->raycastTarget = false;
    t->sceneObject()->SetActive(false);
    return t;
}

}  // namespace

void BuildLevelHud(engine::SceneObject* safe, LevelController& controller, engine::KitInput& input,
                   engine::FirstPersonMovement& movement, const engine::OnScreenControls& controls) {
    const engine::Theme& theme = engine::Theme::Get();
    engine::SceneObject* level = controller.sceneObject();

    auto* timer = level->AddComponent<LevelRunTimer>();
    timer->controller = &controller;
    timer->input = &input;

    auto* hud = level->AddComponent<LevelHud>();
    hud->controller = &controller;
    hud->timer = timer;

    // Level with the pause button, below where the banner goes.
    engine::Text* time = HudText(safe, "TimerText", theme.fontSizes.heading, theme.colors.text);
    // Uses the same -112 and height of 104 as BuildPauseButton in the opposite corner; move both
    // together to keep them level.
    time->rectTransform()->Place({0, 1}, {28, -112}, {260, 104});
    time->SetAlignment(engine::TextAnchor::MiddleLeft);
    hud->TimerText = time;

    // A dark square of 10 with a light one of 6 inside leaves a rim of 2, so the dot stands out on
    // bright and dark blocks alike. The core is a child and follows the dot's visibility.
    engine::Image* dot = engine::ui::CreateImage(safe, "CenterDot", {0.05f, 0.05f, 0.08f, 0.6f});
    dot->rectTransform()->Place({0.5f, 0.5f}, {0, 0}, {10, 10});
    dot->raycastTarget = false;
    engine::Image* core = engine::ui::CreateImage(dot->sceneObject(), "Core", theme.colors.text);
    core->rectTransform()->Place({0.5f, 0.5f}, {0, 0}, {6, 6});
    core->raycastTarget = false;
    dot->sceneObject()->SetActive(false);
    hud->CenterDot = dot->sceneObject();

    // Narrower than the pause panel, under its buttons, so the strip sits inside the panel when both show.
    engine::Image* strip = engine::ui::CreateImage(safe, "KeyHints", {0, 0, 0, 0.5f});
    // The pause frame is 940 wide, so 900 leaves 20 on each side.
    strip->rectTransform()->Place({0.5f, 0}, {0, 36}, {900, 56});
    strip->raycastTarget = false;
    engine::Text* hints = HudText(strip->sceneObject(), "Text", theme.fontSizes.small, theme.colors.text);
    hints->rectTransform()->Stretch();
    hints->SetText("WASD move · Shift run · Space jump · Esc pause · R restart");
    CommonTemplates::Localize(hints, "key_hints");
    hints->SetBestFit(true, 16, theme.fontSizes.small);
    // Undoes the hiding in HudText: the strip is the switch here, and a text that stayed inactive
    // would leave it empty.
    hints->sceneObject()->SetActive(true);
    strip->sceneObject()->SetActive(false);
    hud->KeyHints = strip->sceneObject();

    // The passed panel's time and best sit between the level's name and the buttons, which move down.
    if (controller.RootCanvas && controller.RootCanvas->PausePanel)
        if (engine::SceneObject* frame = controller.RootCanvas->PausePanel->Find("Frame")) {
            engine::Text* result = HudText(frame, "ResultText", theme.fontSizes.body, theme.colors.text);
            // Ends at 136 + 48 = 184 below the frame's top, and the buttons' top margin becomes
            // 190 to make room.
            result->rectTransform()->Place({0.5f, 1}, {0, -136}, {860, 48});
            hud->ResultText = result;
            engine::Text* best = HudText(frame, "NewBestText", theme.fontSizes.body, theme.colors.accent);
            // Covers 220 to 440 right of the centre, inside the frame's half width of 470.
            best->rectTransform()->Place({0.5f, 1}, {330, -88}, {220, 44});  // beside the level's number
            best->SetText("New best!");
            CommonTemplates::Localize(best, "new_best");
            hud->NewBestText = best;
            if (engine::SceneObject* buttons = frame->Find("Buttons"))
                buttons->GetComponent<engine::RectTransform>()->StretchWithMargins(24, 96, 24, 190);
        }

    auto* burst = level->AddComponent<FinishBurst>();
    burst->controller = &controller;
    burst->Flash = engine::ui::CreateImage(safe, "FinishBurst", theme.colors.accent)->sceneObject();
    // The flash must not swallow presses while it is showing.
    burst->Flash->GetComponent<engine::Image>()->raycastTarget = false;
    burst->Flash->SetActive(false);

    auto* sounds = level->AddComponent<LevelSounds>();
    sounds->controller = &controller;
    sounds->movement = &movement;
    sounds->LevelStartSound = engine::AudioClip::LoadResource("Sounds/LevelStartSound");
    sounds->FinishSound = engine::AudioClip::LoadResource("Sounds/FinishSound");
    sounds->JumpSound = engine::AudioClip::LoadResource("Sounds/JumpSound");
    sounds->LandSound = engine::AudioClip::LoadResource("Sounds/LandSound");

    // The gate sits on the safe area, outside the controls it governs, so hiding them does not
    // hide the gate too.
    auto* gate = safe->AddComponent<engine::TouchControlsGate>();
    gate->controls = controls.root;
}

}  // namespace Skyhop::Level
