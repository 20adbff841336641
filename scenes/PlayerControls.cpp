#include "scenes/PlayerControls.h"

#include "game/StringsManager.h"

namespace Skyhop {

engine::OnScreenControlsStyle LocalizedControlsStyle() {
    engine::OnScreenControlsStyle style;
    const char* keys[engine::KitButtonCount] = {"run",      "jump",        "fly_up",
                                                "fly_down", "place_block", "destroy_block"};
    for (std::size_t i = 0; i < engine::KitButtonCount; ++i) {
        std::string text = StringsManager::Instance().GetString(keys[i], style.labels[i]);
        if (!text.empty()) style.labels[i] = std::move(text);
    }
    return style;
}

engine::OnScreenControls BuildPlayerControls(engine::SceneObject* parent, engine::KitInput* input) {
    return engine::BuildOnScreenControls(parent, input, LocalizedControlsStyle());
}

}  // namespace Skyhop
