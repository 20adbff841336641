#pragma once

#include <string>

#include "engine/core/Component.h"

namespace Skyhop {

// Puts the localised text of WordKey into the text widget on its own object, once, before the widget is
// first drawn. A missing key, an empty WordKey or a missing widget only logs a warning and leaves the
// authored text.
class LocalizedText : public engine::Behaviour {
public:
    // The string key, set in the scene layout.
    std::string WordKey;

    // Applies the text when the key is already set, so a panel shown mid-frame never draws its authored text.
    void OnEnable() override;
    // Applies the text unless OnEnable already did (a key set after the object woke).
    void Start() override;

private:
    void Apply();
    bool mApplied = false;
};

}  // namespace Skyhop
