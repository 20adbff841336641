#pragma once

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Text.h"

namespace Skyhop::BuildingGame {

// One entry of the my-levels list: a button whose own image shows the level's preview, with its title.
class MyLevelItem : public engine::Behaviour {
public:
    engine::Ref<engine::Text> TitleText;
    // Shown on a level that went up for review (a layout addition; unset is fine).
    engine::Ref<engine::SceneObject> UploadedMark;

    // The button on the item's own object.
    engine::Button* Button() const { return GetComponent<engine::Button>(); }
    // The image on the item's own object, which shows the preview.
    engine::Image* Image() const { return GetComponent<engine::Image>(); }
};

}  // namespace Skyhop::BuildingGame
