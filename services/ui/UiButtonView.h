#pragma once

#include <functional>
#include <memory>

#include "engine/core/Ref.h"
#include "engine/ui/Button.h"
#include "services/share/ButtonView.h"

namespace Skyhop {

// A UI button as the service panels see it (IButtonView): showing and hiding is its object's
// activation, listeners are its onClick's. A button that is gone is left alone.
class UiButtonView : public IButtonView {
public:
    explicit UiButtonView(engine::Button* button) : mButton(button) {}

    // A view of `button` ready for a panel's field; null for a null button.
    static std::shared_ptr<UiButtonView> Of(engine::Button* button);

    void SetActive(bool active) override;
    void AddListener(std::function<void()> onClick) override;
    void RemoveAllListeners() override;

    // The button it drives (null once gone).
    engine::Button* button() const { return mButton.get(); }

private:
    engine::Ref<engine::Button> mButton;
};

}  // namespace Skyhop
