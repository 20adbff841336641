/*
 * Registers the game's scenes first, then the app's own four, each paired in a table with the
 * function that builds it, so a new app scene needs a row here.
 */
#include "app/AppScenes.h"

#include "app/ControlsGalleryScene.h"
#include "app/UiGalleryScene.h"
#include "scenes/SceneRegistry.h"

namespace Skyhop::Cli {

namespace {

struct SceneEntry {
    const char* name;
    void (*build)(engine::Scene&);
};

const SceneEntry OwnScenes[] = {
    {AppScenes::Demo, BuildDemo},
    {AppScenes::RenderTest, BuildRenderTest},
    {AppScenes::UiGallery, Skyhop::BuildUiGallery},
    {AppScenes::ControlsGallery, Skyhop::BuildControlsGallery},
};

}  // namespace

void RegisterAppScenes() {
    Skyhop::RegisterAllScenes();
    for (const SceneEntry& e : OwnScenes) engine::SceneManager::RegisterScene(e.name, e.build);
}

}  // namespace Skyhop::Cli
