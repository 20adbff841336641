#pragma once

#include <string>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Scene.h"
#include "engine/ui/Button.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "scenes/CommonTemplates.h"

namespace Skyhop {

// "UiGallery": every widget on one screen, for looking at the theme and trying the UI by hand or in tests.
// Canvas/SafeArea holds a scroll view ("Widgets") of texts, buttons, a slider, a text field, a grid and
// images, and a side panel ("Side") with the loading indicator, the FPS readout and a status line.
void BuildUiGallery(engine::Scene& scene);

// Wires the gallery's buttons: the message alert, the yes/no alert and a transition round trip; the
// status line says what happened last.
class UiGalleryController : public engine::Behaviour {
public:
    CommonTemplates::ScreenCanvas screen;
    engine::Ref<engine::Button> MessageButton;
    engine::Ref<engine::Button> QuestionButton;
    engine::Ref<engine::Button> TransitionButton;
    engine::Ref<engine::Slider> Slider;
    engine::Ref<engine::Text> SliderValueText;
    engine::Ref<engine::InputField> NameInput;
    engine::Ref<engine::Text> StatusText;

    void Awake() override;
    // Uncovers the screen.
    void Start() override;
    void OnDestroy() override;

private:
    void SetStatus(const std::string& text);
};

}  // namespace Skyhop
