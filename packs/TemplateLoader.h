#pragma once

#include <string>

#include "engine/core/Template.h"
#include "packs/PackItemView.h"

namespace Skyhop::Screen::ExternalCommunityLevels {

// Object templates by resource path. Our templates are build functions, so the scene layout that
// defines one registers it under its path and screens load it from there.
class TemplateLoader {
public:
    static constexpr const char* PackItemViewPath = "Templates/UserInterface/LevelsPackItemView";

    // The pack item template; an empty template (logged) when none is registered.
    engine::Template<PackItemView> LoadPackItemView() const;
    // Registers the template of PackItemViewPath (the scene layout does, before the screen starts).
    static void RegisterPackItemView(engine::Template<PackItemView> itemTemplate);
};

}  // namespace Skyhop::Screen::ExternalCommunityLevels
