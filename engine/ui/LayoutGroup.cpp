// The vertical and grid layout groups: each plans its children's sizes, then places them from its
// top-left corner, y downwards. Easy to get wrong: a child's height is asked at the width it will be given
// (wrapped text grows), and its anchored position must allow for its own pivot.
#include "engine/ui/LayoutGroup.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/ui/UiLayout.h"

namespace engine {

namespace {
// A child with its classified parts, kept together so that measuring and placing need not classify
// it again.
struct Child {
    SceneObject* object;
    uilayout::NodeParts parts;
};

// Collects the children to lay out, in sibling order. Measuring and arranging both use this list,
// so they agree on which children count; destroyed and inactive ones take no room.
std::vector<Child> LayoutChildren(SceneObject* self) {
    std::vector<Child> out;
    const int n = self->childCount();
    out.reserve(std::size_t(n));
    for (int i = 0; i < n; ++i) {
        SceneObject* c = self->GetChild(i);
        if (c->IsDestroyed() || !c->activeSelf()) continue;
        uilayout::NodeParts parts = uilayout::Classify(c);
        if (uilayout::InLayout(c, parts)) out.push_back({c, parts});
    }
    return out;
}

// Puts a child's rect at (x, y) from the parent's top-left corner, y downwards, with size (w, h).
void PlaceChild(RectTransform& rt, float x, float y, float w, float h) {
    // Both anchors meet in one point, so the anchor area has no size and sizeDelta is the child's
    // full size.
    rt.anchorMin = rt.anchorMax = {0, 1};
    rt.sizeDelta = {w, h};
    // The anchored position is that of the pivot, and y is negated because rects grow upwards.
    // With pivot (0.5, 0.5), x 10, y 20 and size 100 × 40 it becomes (60, -40).
    rt.anchoredPosition = {x + rt.pivot.x * w, -(y + (1 - rt.pivot.y) * h)};
}

// Both factors rely on TextAnchor values running row by row, three to a row: value 5 gives column
// 2, so factor 1 across, and row 1, so factor 0.5 down.
float AlignFactorX(TextAnchor a) {
    return float(int(a) % 3) * 0.5f;
}
float AlignFactorY(TextAnchor a) {
    return float(int(a) / 3) * 0.5f;
}
}  // namespace

// --- VerticalLayoutGroup ---

namespace {
// widths and heights run parallel to children. total includes the spacing between children but not
// the padding.
struct VerticalPlan {
    std::vector<Child> children;
    std::vector<float> widths, heights;
    float total = 0;
};

// Shared by PreferredHeight and Arrange, so the height a group reports is built from the same
// sizes it later places.
VerticalPlan PlanVertical(const VerticalLayoutGroup& g, SceneObject* self, float innerWidth, float scale) {
    VerticalPlan plan;
    plan.children = LayoutChildren(self);
    for (const Child& c : plan.children) {
        float w = uilayout::CurrentSize(c.parts).x;
        if (g.childControlWidth)
            w = g.childForceExpandWidth ? innerWidth : uilayout::PreferredWidth(c.object, c.parts, scale);
        const float h = g.childControlHeight ? uilayout::PreferredHeight(c.object, c.parts, w, scale)
                                             : uilayout::CurrentSize(c.parts).y;
        plan.widths.push_back(w);
        plan.heights.push_back(h);
        plan.total += h;
    }
    // Spacing goes only between children: three of height 30 with spacing 5 total 100. The size
    // check also keeps the unsigned subtraction from wrapping on an empty list.
    if (plan.children.size() > 1) plan.total += g.spacing * float(plan.children.size() - 1);
    return plan;
}
}  // namespace

float VerticalLayoutGroup::PreferredHeight(SceneObject* self, float width, float pixelScale) {
    const VerticalPlan plan = PlanVertical(*this, self, width - padding.left - padding.right, pixelScale);
    return padding.top + plan.total + padding.bottom;
}

// The widest child decides, since the children are stacked; without children only the padding
// remains.
float VerticalLayoutGroup::PreferredWidth(SceneObject* self, float pixelScale) {
    float w = 0;
    for (const Child& c : LayoutChildren(self))
        w = std::max(w, uilayout::PreferredWidth(c.object, c.parts, pixelScale));
    return padding.left + w + padding.right;
}

void VerticalLayoutGroup::Arrange(SceneObject* self, const Rect& rect, float pixelScale) {
    const float innerW = rect.width - padding.left - padding.right;
    const float innerH = rect.height - padding.top - padding.bottom;
    VerticalPlan plan = PlanVertical(*this, self, innerW, pixelScale);
    if (plan.children.empty()) return;
    // Negative when the children do not fit. The alignment factor then applies to the overflow:
    // top alignment spills downwards, middle alignment spills equally both ways.
    float spare = innerH - plan.total;
    if (childControlHeight && childForceExpandHeight && spare > 0) {
        const float each = spare / float(plan.children.size());
        for (float& h : plan.heights) h += each;
        // The children have taken up all the spare height, so alignment must not shift them as
        // well.
        spare = 0;
    }
    float y = padding.top + spare * AlignFactorY(childAlignment);
    for (std::size_t i = 0; i < plan.children.size(); ++i) {
        const float w = plan.widths[i], h = plan.heights[i];
        const float x = padding.left + (innerW - w) * AlignFactorX(childAlignment);
        PlaceChild(*plan.children[i].parts.rect, x, y, w, h);
        y += h + spacing;
    }
}

// --- GridLayoutGroup ---

int GridLayoutGroup::ColumnCount(int count, float innerWidth) const {
    if (constraint == Constraint::FixedColumnCount) return std::max(1, constraintCount);
    if (constraint == Constraint::FixedRowCount) {
        const int rows = std::max(1, constraintCount);
        // Rounds up so that the children fit in the asked number of rows: 7 children in 3 rows
        // need (7 + 2) / 3 = 3 columns.
        return std::max(1, (count + rows - 1) / rows);
    }
    const float step = cellSize.x + spacing.x;
    // Guards the division below; cells that do not advance all go in one row.
    if (step <= 0) return std::max(1, count);
    // One spacing is added because the last column has none after it: width 320 with cells of 100
    // and spacing 10 gives 330 / 110 = 3. The small addition keeps rounding from losing a column
    // that fits exactly.
    return std::max(1, int(std::floor((innerWidth + spacing.x + 0.001f) / step)));
}

float GridLayoutGroup::PreferredHeight(SceneObject* self, float width, float) {
    const int n = int(LayoutChildren(self).size());
    if (n == 0) return padding.top + padding.bottom;
    const int cols = ColumnCount(n, width - padding.left - padding.right);
    // Rounds up, so a part-filled last row counts in full: 7 children in 3 columns take 3 rows.
    const int rows = (n + cols - 1) / cols;
    return padding.top + float(rows) * cellSize.y + float(rows - 1) * spacing.y + padding.bottom;
}

float GridLayoutGroup::PreferredWidth(SceneObject* self, float) {
    const int n = int(LayoutChildren(self).size());
    // No width is known yet, so a flexible grid asks for room for one single row. The fixed modes
    // do not read innerWidth, so 0 serves there.
    int cols = constraint == Constraint::Flexible ? std::max(1, n) : ColumnCount(n, 0);
    cols = std::min(cols, std::max(1, n));
    return padding.left + float(cols) * cellSize.x + float(cols - 1) * spacing.x + padding.right;
}

void GridLayoutGroup::Arrange(SceneObject* self, const Rect& rect, float) {
    const std::vector<Child> children = LayoutChildren(self);
    const int n = int(children.size());
    if (n == 0) return;
    const float innerW = rect.width - padding.left - padding.right;
    const float innerH = rect.height - padding.top - padding.bottom;
    const int cols = ColumnCount(n, innerW);
    const int rows = (n + cols - 1) / cols;
    // Aligns by the columns really filled: 2 children in a 5-column grid are centred as a block of
    // two cells.
    const int usedCols = std::min(cols, n);
    const float gridW = float(usedCols) * cellSize.x + float(usedCols - 1) * spacing.x;
    const float gridH = float(rows) * cellSize.y + float(rows - 1) * spacing.y;
    const float x0 = padding.left + (innerW - gridW) * AlignFactorX(childAlignment);
    const float y0 = padding.top + (innerH - gridH) * AlignFactorY(childAlignment);
    for (int i = 0; i < n; ++i) {
        // Fills row by row: with 3 columns, child 4 lands in column 1 of row 1. A short last row
        // starts at the same x0 as the others.
        const int col = i % cols, row = i / cols;
        PlaceChild(*children[std::size_t(i)].parts.rect, x0 + float(col) * (cellSize.x + spacing.x),
                   y0 + float(row) * (cellSize.y + spacing.y), cellSize.x, cellSize.y);
    }
}

}  // namespace engine
