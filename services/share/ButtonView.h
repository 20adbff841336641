#pragma once

#include <functional>

namespace Skyhop {

// A button as the service panels use it. The UI layer implements it over its buttons; tests use fakes.
class IButtonView {
public:
    virtual ~IButtonView() = default;
    // Shows or hides the button's object.
    virtual void SetActive(bool active) = 0;
    // Adds a click listener.
    virtual void AddListener(std::function<void()> onClick) = 0;
    // Removes every click listener (the panels' DisposeOnClick).
    virtual void RemoveAllListeners() = 0;
};

}  // namespace Skyhop
