#pragma once

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/SceneObject.h"

namespace engine {
class FP_EditController;
}

namespace Cubist {

// While the editing tool is enabled: an outline around the block the view aims at and a ghost frame of
// the cell that placing would fill (not when aiming at the player or placing would be refused).
class BlockHighlight : public engine::Behaviour {
public:
    engine::Ref<engine::FP_EditController> tool;
    // The two frames, made at creation as children of this object.
    engine::Ref<engine::SceneObject> Outline;
    engine::Ref<engine::SceneObject> Ghost;

    void Awake() override;
    void LateUpdate() override;
};

}  // namespace Cubist
