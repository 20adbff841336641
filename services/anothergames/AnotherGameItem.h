#pragma once

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/ui/Button.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Text.h"

namespace Skyhop {

// One entry of the other-games list: the game's logo and name on a button. The screen fills it in.
class AnotherGameItem : public engine::Behaviour {
public:
    engine::Ref<engine::Image> LogoImage;
    engine::Ref<engine::Button> Button;
    engine::Ref<engine::Text> GameNameText;

    // Removes every click listener of its button.
    void OnDestroy() override;
};

}  // namespace Skyhop
