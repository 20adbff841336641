#pragma once

#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/render/DrawList.h"

namespace engine {

class Runtime;
class Canvas;
class Graphic;
class SceneObject;

// Runs the UI once a frame in the app's Canvas phase: lays every enabled root canvas out for the current
// Screen size, draws them into the frame's UI draw list (canvases by sortingOrder then hierarchy order),
// then turns this frame's pointer input into events on what was drawn; when a handler ran, the canvases
// are laid out and drawn again so the frame shows the result. The window loop hands drawList() to the
// render device in the Draw phase.
class UiSystem {
public:
    // Adds the Canvas-phase hook to `app` (once per app; again is a no-op). Returns the hook's token.
    static int Install(Runtime& app);
    // One UI frame: layout, drawing, events (the hook's work).
    static void RunFrame();
    // Lays every canvas out now (widgets placed this frame can be measured and hit before the hook runs).
    static void UpdateLayout();
    // The UI of the last frame, in frame pixels (origin bottom-left).
    static UiDrawList& drawList();
    // The topmost raycast target of the last drawing under a point (frame pixels, origin bottom-left),
    // with its clip respected; null when none.
    static Graphic* Raycast(Vector2 pixels);
    // The object of Raycast(pixels), or null.
    static SceneObject* RaycastObject(Vector2 pixels);
    // The enabled root canvases in drawing order.
    static std::vector<Canvas*> rootCanvases();
    // Number of graphics drawn last frame.
    static int graphicsDrawn();

    // Canvas use: enabled canvases register themselves.
    static void RegisterCanvas(Canvas* canvas);
    static void UnregisterCanvas(Canvas* canvas);
    // Forgets canvases, the draw list and the event system's state (StaticReset).
    static void Reset();
};

}  // namespace engine
