#pragma once

#include <optional>

#include "content/Catalogue.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace engine {
class Button;
class Text;
}  // namespace engine

namespace Skyhop {

// One pack of the downloadable-packs list (an object template): a button titled with the pack's name.
class PackItemView : public engine::Behaviour {
public:
    engine::Ref<engine::Button> Button;
    engine::Ref<engine::Text> TitleText;
    std::optional<Skyhop::PackInfo> PackInfo;

    // Remembers the pack and shows its name.
    void Init(const Skyhop::PackInfo& pack);
    // Sets TitleText to the pack's name when a pack is set.
    void UpdateCell();
    // Removes every click listener of Button.
    void OnDestroy() override;
};

}  // namespace Skyhop
