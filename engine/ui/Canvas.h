#pragma once

#include "engine/core/Math.h"
#include "engine/ui/RectTransform.h"

namespace engine {

// The root of a tree of UI objects drawn over the frame (screen-space overlay). Its rect fills the screen
// in canvas units (screen pixels / scaleFactor). Canvases draw in order of sortingOrder, then hierarchy
// order; inside one, objects draw in hierarchy order (parents under children, later siblings on top).
// A canvas under another canvas is part of its parent.
class Canvas : public UiBehaviour {
public:
    Canvas();

    // Larger draws later (on top) among root canvases.
    int sortingOrder = 0;

    // Canvas units to pixels: the CanvasScaler's result on the same object, else 1.
    float scaleFactor() const;
    // True when no other canvas is above it in the hierarchy.
    bool isRootCanvas() const;

    void OnEnable() override;
    void OnDisable() override;
};

// How a canvas sizes itself to the screen.
class CanvasScaler : public UiBehaviour {
public:
    enum class ScaleMode { ConstantPixelSize, ScaleWithScreenSize };

    CanvasScaler() : UiBehaviour(0) {}

    ScaleMode uiScaleMode = ScaleMode::ScaleWithScreenSize;
    // Constant pixel size: canvas units to pixels.
    float scaleFactor = 1;
    // Scale with screen size: the layout is authored for this size (landscape 1280 × 720).
    Vector2 referenceResolution{1280, 720};
    // 0 matches the width, 1 the height, between them a blend in log space (clamped to 0..1 there).
    float matchWidthOrHeight = 0;

    // The scale for a screen of width × height pixels:
    // 2 ^ lerp(log2(width / refWidth), log2(height / refHeight), clamp01(match)).
    float ComputeScale(int width, int height) const;
};

// Fades and switches off a whole subtree: alpha multiplies every graphic below; with interactable off no
// selectable below reacts; with blocksRaycasts off nothing below is hit by pointers.
class CanvasGroup : public UiBehaviour {
public:
    CanvasGroup() : UiBehaviour(UiRole::CanvasGroup) {}

    float alpha = 1;
    bool interactable = true;
    bool blocksRaycasts = true;
    // Ignores the groups above it.
    bool ignoreParentGroups = false;
};

// Clips its children to its rect (a scissor rectangle; the rect's bounding box when rotated): nothing of
// them draws or is hit outside it. A scroll view's viewport carries one.
class RectMask2D : public UiBehaviour {
public:
    RectMask2D() : UiBehaviour(UiRole::Mask) {}
};

// The group settings in force at an object: alpha product and the interactable / raycast switches of
// every enabled CanvasGroup from it up to the root (or to an ignoreParentGroups group).
struct GroupState {
    float alpha = 1;
    bool interactable = true;
    bool blocksRaycasts = true;
};
GroupState GroupStateAt(const SceneObject* object);

}  // namespace engine
