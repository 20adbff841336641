#include "ui/KeyboardNavigation.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <vector>

#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/input/Input.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiSystem.h"
#include "ui/MessageAlertController.h"
#include "ui/YesNoAlertController.h"

namespace Skyhop {

namespace {

// The order of this list carries no priority: CancelButton takes whichever of these is topmost.
constexpr std::array<std::string_view, 5> CancelNames{"BackButton", "CloseButton", "NoButton", "CancelButton",
                                                      "CloseLevelsAlertButton"};
// Here the order is the priority: a usable OkButton beats a PlayButton drawn above it.
constexpr std::array<std::string_view, 9> DefaultNames{
    "OkButton",       "YesButton",     "PlayButton",        "NextLevelButton", "ResumeButton",
    "ContinueButton", "RestartButton", "LocalLevelsButton", "LevelsButton"};

int SortingOrderOf(const engine::SceneObject* o) {
    int order = 0;
    // Each canvas on the way up overwrites the last, so a canvas with order 50 nested under a root
    // canvas with order 0 counts as 0.
    for (; o; o = o->parent())
        if (const auto* canvas = o->GetComponent<engine::Canvas>()) order = canvas->sortingOrder;
    return order;  // the root canvas decides, as it does for drawing
}

// Objects of type T on screen, bottom first in draw order.
template <class T>
std::vector<T*> InDrawOrder() {
    std::vector<T*> found;
    if (engine::Scene* scene = engine::SceneManager::activeScene()) found = scene->FindObjectsOfType<T>();
    // The sort has to be stable: objects with equal canvas order keep the order the scene search
    // gave them, and the later one counts as being on top.
    std::stable_sort(found.begin(), found.end(), [](const T* a, const T* b) {
        return SortingOrderOf(a->sceneObject()) < SortingOrderOf(b->sceneObject());
    });
    return found;
}

// True when a pointer at the button's centre would reach it: nothing drawn above it (a busy overlay, a
// panel opened over it) takes the point. A key stands in for that pointer, so it must never press a button
// the pointer could not.
bool Reachable(const engine::Button* b) {
    const engine::SceneObject* object = b->sceneObject();
    const auto* rt = object->GetComponent<engine::RectTransform>();
    if (!rt || !rt->laidOut()) return true;  // never laid out: not drawn yet, nor anything over it
    // Both in frame pixels from the bottom-left.
    const engine::SceneObject* hit = engine::UiSystem::RaycastObject(rt->screenCenter());
    if (!hit) return true;
    for (const engine::SceneObject* o = hit; o; o = o->parent())
        if (o == object) return true;
    return false;
}

bool Usable(const engine::Ref<engine::Button>& b) {
    return b && b->sceneObject()->activeInHierarchy() && b->IsInteractable() && Reachable(b.get());
}

// The topmost usable button with this name.
engine::Button* Topmost(const std::vector<engine::Button*>& buttons, std::string_view name) {
    for (auto it = buttons.rbegin(); it != buttons.rend(); ++it)
        if ((*it)->sceneObject()->name == name && (*it)->IsInteractable() && Reachable(*it)) return *it;
    return nullptr;
}

// No button, or a Press that returns false, both count as the key not being taken.
bool PressIf(engine::Button* b) {
    return b && b->Press();
}

}  // namespace

engine::Button* KeyboardNavigation::AlertButton(bool confirm) {
    // Alerts sit above every panel of their canvas, so the last one made is the one on top.
    engine::Button* best = nullptr;
    // Later matches overwrite earlier ones, which leaves the topmost usable button of this kind.
    for (MessageAlertController* a : InDrawOrder<MessageAlertController>())
        if (Usable(a->OkButton)) best = a->OkButton.get();
    for (YesNoAlertController* a : InDrawOrder<YesNoAlertController>()) {
        const engine::Ref<engine::Button>& b = confirm ? a->YesButton : a->NoButton;
        if (Usable(b)) best = b.get();
    }
    return best;
}

engine::Button* KeyboardNavigation::CancelButton() {
    const std::vector<engine::Button*> buttons = InDrawOrder<engine::Button>();
    for (auto it = buttons.rbegin(); it != buttons.rend(); ++it)
        if (std::find(CancelNames.begin(), CancelNames.end(), (*it)->sceneObject()->name) != CancelNames.end() &&
            (*it)->IsInteractable() && Reachable(*it))
            return *it;
    return nullptr;
}

engine::Button* KeyboardNavigation::DefaultButton() {
    const std::vector<engine::Button*> buttons = InDrawOrder<engine::Button>();
    for (std::string_view name : DefaultNames)
        if (engine::Button* b = Topmost(buttons, name)) return b;
    return nullptr;
}

bool KeyboardNavigation::Escape() {
    // Returns even if the press fails, so a key meant for an alert does not reach the panel
    // beneath it.
    if (engine::Button* alert = AlertButton(false)) return PressIf(alert);
    return PressIf(CancelButton());
}

bool KeyboardNavigation::Enter() {
    if (engine::Button* alert = AlertButton(true)) return PressIf(alert);
    return PressIf(DefaultButton());
}

bool MenuKeys::covered() const {
    const engine::CanvasGroup* group = overlay.get();
    // An overlay that is still active but almost faded out does not block the keys: alpha 0.01 is
    // clear, 0.02 covers.
    return group && group->sceneObject()->activeInHierarchy() && group->alpha > 0.01f;
}

void MenuKeys::Update() {
    const bool escape = engine::Input::GetKeyDown(engine::KeyCode::Escape);
    const bool enter = engine::Input::GetKeyDown(engine::KeyCode::Return) ||
                       engine::Input::GetKeyDown(engine::KeyCode::KeypadEnter);
    // A press made under the overlay is dropped, not kept for later.
    if ((!escape && !enter) || covered()) return;
    // Escape must run before the callback is considered, as its result tells whether a button took
    // the key.
    if (escape && !KeyboardNavigation::Escape() && onNothingToClose) onNothingToClose();
    // When both keys go down in one frame, only Esc acts.
    if (enter && !escape) KeyboardNavigation::Enter();
}

}  // namespace Skyhop
