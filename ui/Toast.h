#pragma once

#include <string>

#include "engine/core/Component.h"

namespace Skyhop {

// A short message at the bottom of the screen over everything else, gone after a few seconds: for an
// action that cannot work here (no browser to open a link). A new toast replaces the one showing.
class Toast : public engine::Behaviour {
public:
    static constexpr float DefaultSeconds = 4.0f;

    // Shows `message` in the active scene for `seconds` of real time; returns the toast (null without a
    // scene). Its object is "Toast" (a canvas of its own) with "Toast/Panel/Text".
    static Toast* Show(const std::string& message, float seconds = DefaultSeconds);

    // The message shown.
    const std::string& message() const { return mMessage; }

    // Counts down and removes itself.
    void Update() override;

private:
    std::string mMessage;
    float mLeft = DefaultSeconds;
};

}  // namespace Skyhop
