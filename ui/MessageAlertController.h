#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "engine/core/Component.h"
#include "engine/core/InstanceRegistry.h"
#include "engine/core/Ref.h"
#include "engine/core/Template.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"

namespace Skyhop {

// The root of the message alert template: a text and an OK button. It does nothing on OK by itself: the
// screen that made it sets the text, adds its own OK listener and destroys the alert. Listed while shown, so
// a watcher finds new alerts without searching the scene.
class MessageAlertController : public engine::ListedWhileEnabled<MessageAlertController> {
public:
    engine::Ref<engine::Text> MessageText;
    engine::Ref<engine::Button> OkButton;

    // Removes the OK button's listeners.
    void OnDestroy() override;
    // Adds an OK listener that destroys this alert, then runs `then` (if set); nothing without a button.
    void CloseOnOk(std::function<void()> then = {});

    // Instantiates `alert` (set) under `canvas` (not null) showing `message`, just below `overlay` when that
    // is one of the canvas's children; null when the template makes nothing.
    static MessageAlertController* Show(const engine::Template<MessageAlertController>& alert,
                                        engine::SceneObject& canvas, const engine::Transform* overlay,
                                        const std::string& message);
};

// A screen's "create and show an alert": Show under `canvas` just below `overlay`; with no template or no
// canvas it logs that `owner` could not show `message` and returns null, and the screen goes on without.
MessageAlertController* CreateAndShowAlert(const engine::Template<MessageAlertController>& alert,
                                           engine::SceneObject* canvas, const engine::Transform* overlay,
                                           const std::string& message, std::string_view owner,
                                           const engine::SceneObject* context);
// The same for a screen: the alert goes under the canvas the screen sits in, just below `overlay`'s object.
MessageAlertController* CreateAndShowAlert(const engine::Template<MessageAlertController>& alert,
                                           const engine::Component& screen, const engine::Component* overlay,
                                           const std::string& message, std::string_view owner);

}  // namespace Skyhop
