#pragma once

#include "engine/core/Scene.h"

namespace Skyhop::Cli {

// The app's own scenes beside the game's: for trying the engine, the renderer and the widgets by hand.
struct AppScenes {
    static constexpr const char* Demo = "Demo";
    static constexpr const char* RenderTest = "RenderTest";
    static constexpr const char* UiGallery = "UiGallery";
    static constexpr const char* ControlsGallery = "ControlsGallery";
};

// "Demo": a spinner, a pacer and an announcer, a tiny scene the engine alone can run.
void BuildDemo(engine::Scene& scene);
// "RenderTest": a camera over a checkered floor with a few cubes, under sky and fog.
void BuildRenderTest(engine::Scene& scene);

// Registers every scene the app can run: the game's (Skyhop::RegisterAllScenes) and the app's own.
void RegisterAppScenes();

}  // namespace Skyhop::Cli
