#pragma once

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace Skyhop::BuildingGame {

class BuildLevelContoller;

// The desktop's keys for the building scene. The kit's input already maps the mouse buttons (place,
// remove), Space / C (fly) and Shift (faster / run); this adds, while playing: the wheel and 1-9 choose
// kinds, Q picks the aimed kind, B opens the palette, F switches Building / Passing, Ctrl+Z / Ctrl+Y undo
// and redo, Tab frees or captures the cursor. Esc pauses, and backs out of the pause menu, the palette
// and the help. The cursor is captured only while playing (and not freed with Tab).
class BuildDesktopControls : public engine::Behaviour {
public:
    engine::Ref<BuildLevelContoller> controller;

    // True while Tab has freed the cursor during play.
    bool cursorFreed() const { return mCursorFreed; }

    void Update() override;
    void OnDisable() override;

private:
    bool mCursorFreed = false;
};

}  // namespace Skyhop::BuildingGame
