// The level maker's fly camera: mouse look and flight while the cursor is captured, and the builder's
// edits on the mouse buttons and wheel. Easy to get wrong: a held-destroy stroke is one undo step, so
// every way it ends (toggled off, cursor freed, disabled) must close the step it opened.
#include "voxel/FlyEditorCamera.h"

#include <algorithm>

#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "voxel/BlocksBuilderController.h"
#include "voxel/EditHistory.h"

namespace Cubist {

void FlyEditorCamera::Awake() {
    mBlocksBuilderController = GetComponent<BlocksBuilderController>();
}

void FlyEditorCamera::OnDisable() {
    SetAlwaysDestroy(false);
    engine::Cursor::SetLockState(engine::CursorLockMode::None);
}

void FlyEditorCamera::SetAlwaysDestroy(bool on) {
    // Update calls this with false on every unlocked frame; without this check each call would ask
    // the history to close a step that was not opened here.
    if (_alwaysDestroy == on) return;
    _alwaysDestroy = on;
    // Everything one held stroke removes is undone in one step.
    BlocksBuilderController* builder = mBlocksBuilderController.get();
    if (!builder || !builder->History) return;
    if (on)
        builder->History->BeginStep();
    else
        builder->History->EndStep();
}

void FlyEditorCamera::Update() {
    if (Disabled) return;
    using engine::Input;
    if (Input::GetKeyDown(engine::KeyCode::Tab)) Locked = !Locked;
    const engine::CursorLockMode want = Locked ? engine::CursorLockMode::Locked : engine::CursorLockMode::None;
    if (engine::Cursor::lockState() != want) engine::Cursor::SetLockState(want);
    engine::Cursor::SetVisible(!Locked);
    if (Locked) {
        mLookAnglesx += Input::GetAxis("Mouse X") * Sensitivity;
        // The limit stops the pitch short of straight up or down: from 88, a mouse move of 1 at
        // the default sensitivity gives 91, held at 89.
        mLookAnglesy = std::clamp(mLookAnglesy + Input::GetAxis("Mouse Y") * Sensitivity, -89.0f, 89.0f);
        transform().SetEulerAngles({-mLookAnglesy, mLookAnglesx, 0});
    }
    if (!Locked) {
        SetAlwaysDestroy(false);
        return;
    }

    const float dt = engine::Time::deltaTime();
    transform().Translate({Input::GetAxis("Horizontal") * Speed * dt, 0, Input::GetAxis("Vertical") * Speed * dt},
                          engine::Space::Self);

    BlocksBuilderController* builder = mBlocksBuilderController.get();
    if (!builder) return;
    if (Input::GetMouseButtonDown(0))
        builder->DestroyBlock();
    else if (Input::GetMouseButtonDown(1))
        builder->PlaceBlock();
    if (Input::GetMouseButtonDown(2)) SetAlwaysDestroy(!_alwaysDestroy);
    // The toggle is handled first, so on switching on the first removal already falls inside the
    // new step, and on switching off nothing more is removed here.
    if (_alwaysDestroy) builder->DestroyBlock();
    const float wheel = Input::GetAxis("Mouse ScrollWheel");
    if (wheel > 0)
        builder->NextBlock();
    else if (wheel < 0)
        builder->PreviousBlock();
    if (Input::GetKeyDown(engine::KeyCode::Q)) builder->Pipette();
}

}  // namespace Cubist
