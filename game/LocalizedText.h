#pragma once

#include <string>

#include "engine/core/Component.h"

namespace Skyhop {

// Puts the localised text of WordKey into the text widget on its own object, once, before the first frame.
// A missing key, an empty WordKey or a missing widget only logs a warning and leaves the authored text.
class LocalizedText : public engine::Behaviour {
public:
    // The string key, set in the scene layout.
    std::string WordKey;

    // Looks the key up and sets the text.
    void Start() override;
};

}  // namespace Skyhop
