/*
 * Forwards a panel's show, hide and listener calls to one engine button, fetching it from its Ref
 * on every call, so that a call made after the button has gone does nothing.
 */
#include "services/ui/UiButtonView.h"

#include "engine/core/SceneObject.h"

namespace Skyhop {

std::shared_ptr<UiButtonView> UiButtonView::Of(engine::Button* button) {
    return button ? std::make_shared<UiButtonView>(button) : nullptr;
}

void UiButtonView::SetActive(bool active) {
    if (engine::Button* b = mButton.get()) b->sceneObject()->SetActive(active);
}

void UiButtonView::AddListener(std::function<void()> onClick) {
    if (engine::Button* b = mButton.get()) b->onClick.AddListener(std::move(onClick));
}

void UiButtonView::RemoveAllListeners() {
    if (engine::Button* b = mButton.get()) b->onClick.RemoveAllListeners();
}

}  // namespace Skyhop
