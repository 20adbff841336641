#pragma once

// The layout pass, shared by the UI system, the layout groups and the scroll view. Engine use.

#include <array>

#include "engine/core/SceneObject.h"
#include "engine/ui/UiMath.h"

namespace engine {

class RectTransform;
class Canvas;
class CanvasGroup;
class RectMask2D;
class LayoutGroup;
class LayoutElement;
class ContentSizeFitter;
class ScrollRect;
class Graphic;
class Text;

namespace uilayout {

// The UI components of one object that the passes care about (enabled ones only).
struct NodeParts {
    RectTransform* rect = nullptr;
    Canvas* canvas = nullptr;
    CanvasGroup* group = nullptr;
    RectMask2D* mask = nullptr;
    LayoutGroup* layout = nullptr;
    LayoutElement* element = nullptr;
    ContentSizeFitter* fitter = nullptr;
    ScrollRect* scroll = nullptr;
    Text* text = nullptr;
    std::array<Graphic*, 4> graphics{};
    int graphicCount = 0;
};

// Sorts the components of `object` into NodeParts.
NodeParts Classify(const SceneObject* object);
// True when the child takes part in its parent's layout group (active, not destroyed, not ignoring it).
bool InLayout(const SceneObject* child, const NodeParts& parts);
// The height the object wants at `width` (see LayoutGroup for the rules).
float PreferredHeight(const SceneObject* object, const NodeParts& parts, float width, float pixelScale);
// The width the object wants.
float PreferredWidth(const SceneObject* object, const NodeParts& parts, float pixelScale);
// Its own size as a layout group reads it: its sizeDelta.
Vector2 CurrentSize(const NodeParts& parts);
// Lays out `object` and everything below it inside a parent rect and matrix.
void LayoutNode(SceneObject* object, const Rect& parentRect, const Affine2& parentToScreen);
// Lays out a root canvas for a screen of width × height pixels.
void LayoutCanvas(Canvas& canvas, int width, int height);

}  // namespace uilayout
}  // namespace engine
