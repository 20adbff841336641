#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"

namespace Skyhop::BuildingGame {

// The builder's help panel: picture slides shown one at a time, stepping round at both ends. The back
// button belongs to the building scene.
class BuildingGameHelpController : public engine::Behaviour {
public:
    engine::Ref<engine::Button> BackButton;
    engine::Ref<engine::Button> PreviousButton;
    engine::Ref<engine::Button> NextButton;
    std::vector<engine::Ref<engine::SceneObject>> Slides;
    // Says "n / count" of the slide shown, so the player knows how many there are; may be unset.
    engine::Ref<engine::Text> SlideNumberText;

    // Moves by `direction` slides, wrapping round, and shows that one.
    void ChangeSlide(std::int32_t direction);
    // Hides every slide, then shows slide `index`.
    void DisplaySlideByIndex(std::int32_t index);
    // The slide shown.
    std::int32_t currentSlide() const { return _currentSlide; }

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

private:
    std::int32_t _currentSlide = 0;
};

}  // namespace Skyhop::BuildingGame
