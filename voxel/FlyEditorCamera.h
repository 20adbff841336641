#pragma once

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace Cubist {

class BlocksBuilderController;

// A keyboard and mouse fly camera for level making, driving the BlocksBuilderController on its object:
// Tab captures or frees the cursor; while captured the mouse looks, the movement axes fly, the left
// button removes, the right one places, the middle one toggles removing every frame, the wheel steps
// through kinds and Q picks the aimed kind.
class FlyEditorCamera : public engine::Behaviour {
public:
    bool Locked = true;
    bool Disabled = false;
    float Speed = 10;
    float Sensitivity = 3;
    float mLookAnglesx = 0;
    float mLookAnglesy = 0;
    engine::Ref<BlocksBuilderController> mBlocksBuilderController;
    bool _alwaysDestroy = false;

    void Awake() override;
    void Update() override;
    // Frees the cursor and ends a held-destroy stroke.
    void OnDisable() override;

private:
    void SetAlwaysDestroy(bool on);
};

}  // namespace Cubist
