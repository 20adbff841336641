#pragma once

#include "engine/core/Math.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

namespace engine {

// Inner margins of a layout group, canvas units.
struct RectOffset {
    float left = 0, right = 0, top = 0, bottom = 0;
};

// Sizes a layout group and a content size fitter read from a child. Unset values are negative.
class LayoutElement : public UiBehaviour {
public:
    LayoutElement() : UiBehaviour(UiRole::LayoutElement) {}

    // Left out of its parent's layout group (placed by its own rect).
    bool ignoreLayout = false;
    float minWidth = -1;
    float minHeight = -1;
    float preferredWidth = -1;
    float preferredHeight = -1;
};

// Places the active children of its object (those without ignoreLayout): their anchors go to the
// top-left corner and their position and size are set every layout pass. A child's preferred size is its
// LayoutElement's, else its own layout group's or text's, else its current size; never below its
// LayoutElement minimum.
class LayoutGroup : public UiBehaviour {
public:
    RectOffset padding;
    // Where the children sit when they take less room than the rect.
    TextAnchor childAlignment = TextAnchor::UpperLeft;

    // Layout use: the height the children need at `width` (canvas units; `pixelScale` for texts).
    virtual float PreferredHeight(SceneObject* self, float width, float pixelScale) = 0;
    // Layout use: the width the children need.
    virtual float PreferredWidth(SceneObject* self, float pixelScale) = 0;
    // Layout use: sets the children's rects inside `rect` (its own rect, local units).
    virtual void Arrange(SceneObject* self, const Rect& rect, float pixelScale) = 0;

protected:
    LayoutGroup() : UiBehaviour(UiRole::LayoutGroup) {}
};

// Children one under another, top to bottom.
class VerticalLayoutGroup : public LayoutGroup {
public:
    VerticalLayoutGroup() = default;

    float spacing = 0;
    // The group sets the children's widths (to the full inner width with childForceExpandWidth, else to
    // their preferred width) and heights (to their preferred height).
    bool childControlWidth = true;
    bool childControlHeight = true;
    // Children widen to the inner width / share out spare height.
    bool childForceExpandWidth = true;
    bool childForceExpandHeight = false;

    float PreferredHeight(SceneObject* self, float width, float pixelScale) override;
    float PreferredWidth(SceneObject* self, float pixelScale) override;
    void Arrange(SceneObject* self, const Rect& rect, float pixelScale) override;
};

// Children in equal cells, row by row from the top-left.
class GridLayoutGroup : public LayoutGroup {
public:
    enum class Constraint { Flexible, FixedColumnCount, FixedRowCount };

    GridLayoutGroup() = default;

    Vector2 cellSize{100, 100};
    Vector2 spacing{0, 0};
    // Flexible: as many columns as fit the width.
    Constraint constraint = Constraint::Flexible;
    int constraintCount = 2;

    // Columns for `count` children in a rect `innerWidth` wide (at least 1).
    int ColumnCount(int count, float innerWidth) const;
    float PreferredHeight(SceneObject* self, float width, float pixelScale) override;
    float PreferredWidth(SceneObject* self, float pixelScale) override;
    void Arrange(SceneObject* self, const Rect& rect, float pixelScale) override;
};

// Resizes its own rect to what its content needs (its layout group's children, or its text), on the
// axes asked for; the pivot stays where it is, so a top-pivoted list grows downwards.
class ContentSizeFitter : public UiBehaviour {
public:
    enum class FitMode { Unconstrained, MinSize, PreferredSize };

    ContentSizeFitter() : UiBehaviour(UiRole::Fitter) {}

    FitMode horizontalFit = FitMode::Unconstrained;
    FitMode verticalFit = FitMode::PreferredSize;
};

}  // namespace engine
