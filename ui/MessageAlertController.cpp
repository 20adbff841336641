/*
 * Puts a message alert on a screen's canvas and wires its OK button. The overload taking a screen
 * component finds the canvas and the overlay's transform, then hands them to the overload taking a
 * canvas object, which either logs and returns null or calls Show. Closing is a separate step:
 * Show adds no OK listener, so the maker calls CloseOnOk or adds its own.
 */
#include "ui/MessageAlertController.h"

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/Canvas.h"
#include "ui/ButtonExtentions.h"

namespace Skyhop {

void MessageAlertController::OnDestroy() {
    ButtonExtentions::DisposeOnClick(OkButton);
}

// The overlay's index counts only when it is a direct child of the canvas, since sibling indices
// order the children of one parent; otherwise the alert stays where Instantiate put it. With the
// overlay at index 3, the alert takes 3 and the overlay becomes 4.
MessageAlertController* MessageAlertController::Show(const engine::Template<MessageAlertController>& alert,
                                                     engine::SceneObject& canvas,
                                                     const engine::Transform* overlay,
                                                     const std::string& message) {
    MessageAlertController* made = alert.Instantiate(&canvas);
    if (!made) return nullptr;
    // Over the screen's panels, under the transition overlay (which moves up one).
    if (overlay && overlay->parent() == &canvas.transform())
        made->transform().SetSiblingIndex(overlay->GetSiblingIndex());
    if (made->MessageText) made->MessageText->SetText(message);
    return made;
}

MessageAlertController* CreateAndShowAlert(const engine::Template<MessageAlertController>& alert,
                                           engine::SceneObject* canvas, const engine::Transform* overlay,
                                           const std::string& message, std::string_view owner,
                                           const engine::SceneObject* context) {
    // Show takes the canvas by reference, so a null one has to stop here.
    if (!canvas || !alert) {
        engine::Log::Error(std::string(owner) + ": no alert template or canvas to show '" + message + "'",
                           context);
        return nullptr;
    }
    return MessageAlertController::Show(alert, *canvas, overlay, message);
}

MessageAlertController* CreateAndShowAlert(const engine::Template<MessageAlertController>& alert,
                                           const engine::Component& screen, const engine::Component* overlay,
                                           const std::string& message, std::string_view owner) {
    engine::Canvas* canvas = screen.GetComponentInParent<engine::Canvas>(true);
    // A screen outside any canvas goes on as a null canvas, which leaves the check and the log to
    // the other overload.
    return CreateAndShowAlert(alert, canvas ? canvas->sceneObject() : nullptr,
                              overlay ? &overlay->transform() : nullptr, message, owner,
                              screen.sceneObject());
}

void MessageAlertController::CloseOnOk(std::function<void()> then) {
    if (!OkButton) return;
    // The listener tests a Ref instead of trusting a bare `this`: with the alert already gone, the
    // destroy is skipped and `then` still runs.
    const engine::Ref<MessageAlertController> self(this);
    OkButton->onClick.AddListener([self, then = std::move(then)] {
        if (self) engine::Object::Destroy(self->sceneObject());
        if (then) then();
    });
}

}  // namespace Skyhop
