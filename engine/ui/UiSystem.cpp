// The UI frame: lay out and draw every root canvas, then run pointer events on what was drawn, drawing
// again when a handler ran. Easy to get wrong: raycast targets are recorded while drawing, in draw order
// with their clip, so a hit is the last one that contains the point, and a mask clips its children only.
#include "engine/ui/UiSystem.h"

#include <algorithm>
#include <optional>

#include "engine/core/Runtime.h"
#include "engine/core/StaticReset.h"
#include "engine/render/Screen.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Font.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/UiLayout.h"

namespace engine {

namespace {
// What Raycast needs from the moment of drawing: the rect and clip stay as drawn even if the
// layout changes afterwards. The graphic is held by Ref so that Raycast can notice when it is
// gone.
struct Target {
    Ref<Graphic> graphic;
    Affine2 toLocal;
    Rect rect;
    std::optional<PixelRect> clip;
};

struct State {
    std::vector<Ref<Canvas>> canvases;
    UiDrawList list;
    std::vector<Target> targets;
    std::vector<Runtime*> installed;
    int drawn = 0;
};

// The state is built on first use, and the reset hook is registered along with it.
State& S() {
    static State s;
    static const engine::ResetHook resetHook("UiSystem", [] { UiSystem::Reset(); });
    return s;
}

// What a node hands down to its children. It is passed by value, so a group or mask changes its
// own subtree and never its siblings.
struct DrawState {
    float alpha = 1;
    bool blocks = true;
    std::optional<PixelRect> clip;
    Rect rect;
    Affine2 m;
};

void DrawNode(SceneObject* o, DrawState st, UiMeshBuilder& builder, State& s) {
    if (o->IsDestroyed() || !o->activeSelf()) return;
    const uilayout::NodeParts parts = uilayout::Classify(o);
    if (const CanvasGroup* g = parts.group) {
        // Alphas multiply down the tree: 0.5 inside 0.5 draws at 0.25, but at 0.5 when the inner
        // group ignores its parents. Blocking works alike, as one non-blocking group switches off
        // everything below it unless a group there ignores its parents.
        st.alpha = g->ignoreParentGroups ? g->alpha : st.alpha * g->alpha;
        st.blocks = g->ignoreParentGroups ? g->blocksRaycasts : st.blocks && g->blocksRaycasts;
    }
    if (parts.rect && parts.rect->laidOut()) {
        st.rect = parts.rect->rect();
        st.m = parts.rect->localToScreen();
    }
    const Rect bounds = MapBounds(st.m, st.rect);
    const bool visible =
        Overlaps(bounds, st.clip) && (!st.clip || (st.clip->width > 0 && st.clip->height > 0));
    for (int i = 0; i < parts.graphicCount; ++i) {
        Graphic* g = parts.graphics[std::size_t(i)];
        // Skips both drawing and hit targets for this object only. The children are still visited,
        // since they may reach outside its rect and into the clip.
        if (!visible) break;
        // Only drawing depends on alpha. A fully transparent graphic is still recorded as a target
        // below, so it can serve as an invisible touch area.
        if (st.alpha > 0 && g->color.a > 0) {
            builder.Begin(st.m, Color(1, 1, 1, st.alpha), st.clip);
            g->PopulateMesh(builder, st.rect);
            builder.End(g->mainTexture());
            ++s.drawn;
        }
        if (g->raycastTarget && st.blocks) s.targets.push_back({g, st.m.Inverse(), st.rect, st.clip});
    }
    // Comes after the object's own graphics, which keep the outer clip. The clip is the bounding
    // box in pixels, so a rotated mask clips to the upright box around it.
    if (parts.mask) st.clip = Intersect(st.clip, ToPixelRect(bounds));
    const int n = o->childCount();
    for (int i = 0; i < n; ++i) DrawNode(o->GetChild(i), st, builder, s);
}

void LayoutAll() {
    const int w = Screen::width(), h = Screen::height();
    for (Canvas* c : UiSystem::rootCanvases()) uilayout::LayoutCanvas(*c, w, h);
}

// Starts from an empty list, so the second pass in a frame replaces the first instead of adding to
// it. The rects and matrices must already be laid out.
void DrawAll() {
    State& s = S();
    s.list.Clear();
    s.targets.clear();
    s.drawn = 0;
    UiMeshBuilder builder(s.list);
    for (Canvas* c : UiSystem::rootCanvases()) {
        RectTransform* rt = c->rectTransform();
        DrawState st;
        st.rect = rt->rect();
        st.m = rt->localToScreen();
        DrawNode(c->sceneObject(), st, builder, s);
    }
}

// Sibling indices from the scene root down: hierarchy order compares these lexicographically.
std::vector<int> HierarchyKey(const SceneObject* o) {
    // Collected from the object upwards, then reversed. A parent's key {0, 2} is a prefix of its
    // child's {0, 2, 1} and so sorts before it.
    std::vector<int> key;
    for (; o; o = o->parent()) key.push_back(o->transform().GetSiblingIndex());
    std::reverse(key.begin(), key.end());
    return key;
}
}  // namespace

// Returns 0 instead of a token when the app is already installed.
int UiSystem::Install(Runtime& app) {
    State& s = S();
    if (std::find(s.installed.begin(), s.installed.end(), &app) != s.installed.end()) return 0;
    s.installed.push_back(&app);
    return app.AddFrameHook(FramePhase::Canvas, [] { UiSystem::RunFrame(); });
}

// Events need the targets of a finished drawing, hence the order. Input is processed once a frame:
// the second pass only shows what the handlers changed.
void UiSystem::RunFrame() {
    LayoutAll();
    DrawAll();
    if (EventSystem::Process()) {
        LayoutAll();
        DrawAll();
    }
    Font::ApplyAllAtlases();
}

void UiSystem::UpdateLayout() {
    LayoutAll();
}

UiDrawList& UiSystem::drawList() {
    return S().list;
}

// Walks the targets backwards, so the last drawn wins. The graphic's state is checked again
// because a handler may have disabled or destroyed it since the drawing.
Graphic* UiSystem::Raycast(Vector2 p) {
    const std::vector<Target>& targets = S().targets;
    for (auto it = targets.rbegin(); it != targets.rend(); ++it) {
        Graphic* g = it->graphic.get();
        if (!g || !g->isActiveAndEnabled() || !g->raycastTarget || !ClipContains(it->clip, p)) continue;
        // Testing in local space keeps rotated graphics exact. The right and top edges are
        // excluded, so of two rects meeting at x = 100 only the right one gets that point.
        const Vector2 local = it->toLocal.Apply(p);
        const Rect& r = it->rect;
        if (local.x >= r.x && local.y >= r.y && local.x < r.x + r.width && local.y < r.y + r.height &&
            g->IsRaycastLocationValid(local))
            return g;
    }
    return nullptr;
}

SceneObject* UiSystem::RaycastObject(Vector2 p) {
    Graphic* g = Raycast(p);
    return g ? g->sceneObject() : nullptr;
}

std::vector<Canvas*> UiSystem::rootCanvases() {
    State& s = S();
    // Dead references go first, because the loop below uses each one without a check.
    std::erase_if(s.canvases, [](const Ref<Canvas>& c) { return !c; });
    std::vector<std::pair<Canvas*, std::vector<int>>> live;
    for (const Ref<Canvas>& c : s.canvases)
        if (c->isActiveAndEnabled() && c->isRootCanvas())
            live.emplace_back(c.get(), HierarchyKey(c->sceneObject()));
    // sortingOrder decides first, and the hierarchy key only breaks ties. Lower comes first and so
    // is drawn underneath.
    std::stable_sort(live.begin(), live.end(), [](const auto& a, const auto& b) {
        if (a.first->sortingOrder != b.first->sortingOrder)
            return a.first->sortingOrder < b.first->sortingOrder;
        return a.second < b.second;
    });
    std::vector<Canvas*> out;
    out.reserve(live.size());
    for (auto& [c, key] : live) out.push_back(c);
    return out;
}

int UiSystem::graphicsDrawn() {
    return S().drawn;
}

// A canvas listed twice would be laid out and drawn twice, hence the search.
void UiSystem::RegisterCanvas(Canvas* canvas) {
    State& s = S();
    if (std::find(s.canvases.begin(), s.canvases.end(), Ref<Canvas>(canvas)) == s.canvases.end())
        s.canvases.emplace_back(canvas);
}

void UiSystem::UnregisterCanvas(Canvas* canvas) {
    std::erase_if(S().canvases, [canvas](const Ref<Canvas>& c) { return c.raw() == canvas; });
}

// Clearing the installed list lets a later Install hook the same app again.
void UiSystem::Reset() {
    State& s = S();
    s.canvases.clear();
    s.list.Clear();
    s.targets.clear();
    s.installed.clear();
    s.drawn = 0;
    EventSystem::Reset();
}

}  // namespace engine
