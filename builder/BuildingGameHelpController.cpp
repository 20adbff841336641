/*
 * Shows one help slide at a time and steps through them in a ring from two buttons. ChangeSlide
 * moves _currentSlide and passes it to DisplaySlideByIndex, which draws but does not store the
 * index; the slide shown by Start agrees with the field's initial 0.
 */
#include "builder/BuildingGameHelpController.h"

#include <string>

#include "ui/ButtonExtentions.h"

namespace Skyhop::BuildingGame {

void BuildingGameHelpController::Awake() {
    if (NextButton) NextButton->onClick.AddListener([this] { ChangeSlide(1); });
    if (PreviousButton) PreviousButton->onClick.AddListener([this] { ChangeSlide(-1); });
}

void BuildingGameHelpController::Start() {
    DisplaySlideByIndex(0);
}

void BuildingGameHelpController::OnDestroy() {
    ButtonExtentions::DisposeOnClick(NextButton);
    ButtonExtentions::DisposeOnClick(PreviousButton);
}

void BuildingGameHelpController::ChangeSlide(std::int32_t direction) {
    if (Slides.empty()) return;
    _currentSlide += direction;
    const auto last = std::int32_t(Slides.size()) - 1;
    // With 3 slides, a step back from 0 gives -1 and lands on 2; a step on from 2 gives 3 and
    // lands on 0.
    if (_currentSlide < 0) _currentSlide = last;
    if (_currentSlide > last) _currentSlide = 0;
    DisplaySlideByIndex(_currentSlide);
}

void BuildingGameHelpController::DisplaySlideByIndex(std::int32_t index) {
    for (const engine::Ref<engine::SceneObject>& slide : Slides)
        if (slide) slide->SetActive(false);
    if (index >= 0 && std::size_t(index) < Slides.size() && Slides[std::size_t(index)])
        Slides[std::size_t(index)]->SetActive(true);
    if (SlideNumberText && !Slides.empty())
        SlideNumberText->SetText(std::to_string(index + 1) + " / " + std::to_string(Slides.size()));
}

}  // namespace Skyhop::BuildingGame
