#pragma once

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/SceneObject.h"

namespace Skyhop::Level {

// Marks the player's first-person hand model. It does nothing by itself: the level scene leaves the hand
// as authored, and the level builder shows it only while test-playing.
class HandController : public engine::Behaviour {
public:
    // The hand model's object.
    engine::Ref<engine::SceneObject> Hand;
};

}  // namespace Skyhop::Level
