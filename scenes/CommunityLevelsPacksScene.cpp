/*
 * Lays out the screen that lists the packs shipped with the game and wires its widgets to the
 * controller that runs it. The builder makes the canvas first, hangs the header and the list under
 * the safe area, then adds CommunityLevelsPacksController to the canvas object and hands it the
 * widgets, an item template and the loaded packs. The list itself is left empty here.
 */
#include "scenes/CommunityLevelsPacksScene.h"

#include "engine/core/Log.h"
#include "engine/ui/Button.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiFactory.h"
#include "game/ConfigAssets.h"
#include "packs/CommunityLevelsPacksController.h"
#include "packs/LevelsPackInfo.h"
#include "scenes/CommonTemplates.h"
#include "scenes/LevelScreenParts.h"

namespace Skyhop {

namespace {
using CommonTemplates::Localize;
using engine::SceneObject;
namespace parts = LevelScreenParts;

engine::Template<LocalPackItem> PackItemTemplate() {
    // The lambda captures nothing, so the template stays usable after the builder has returned. A
    // run makes a new item under the given parent and returns it with its widgets already
    // assigned.
    return engine::Template<LocalPackItem>([](SceneObject* parent) {
        parts::PackItemParts visuals = parts::PackItem(parent);
        auto* item = visuals.root->AddComponent<LocalPackItem>();
        item->Button = visuals.button;
        item->TitleText = visuals.title;
        item->PassedText = visuals.passed;
        return item;
    });
}
}  // namespace

void BuildCommunityLevelsPacksScene(engine::Scene& scene) {
    (void)scene;
    CommonTemplates::ScreenCanvas screen = CommonTemplates::CreateScreenCanvas("Canvas");
    // The steps below reach through the canvas and the safe area, so without a canvas the scene is
    // left unbuilt.
    if (!screen.canvas) return;
    parts::SkyBackdrop(screen);
    SceneObject* safe = screen.safeArea->sceneObject();
    engine::Text* loading = CommonTemplates::CreateLoadingText(screen);

    engine::Button* back = Localize(parts::HeaderButton(safe, "BackButton", "Back", true), "back");
    Localize(parts::HeaderTitle(safe, "Built-in packs"), "local_levels");

    // A centred column of wide pack items.
    engine::ScrollRect* list = parts::PackListView(safe, "Packs", 190, 24, 190, 120);

    auto* controller = screen.canvas->sceneObject()->AddComponent<CommunityLevelsPacksController>();
    controller->BackButton = back;
    controller->SceneTransitionController = screen.transition;
    controller->LoadingText = loading;
    controller->ScrollRect = list;
    controller->ItemTemplate = PackItemTemplate();
    // A null result leaves Packs as the controller initialised it and logs the path; the scene
    // still opens, with its back button.
    if (std::shared_ptr<LevelsPacksList> packs =
            ConfigAssets::Load<LevelsPacksList>(LevelsPacksList::ResourcePath))
        controller->Packs = packs->Packs;
    else
        engine::Log::Warning(std::string("CommunityLevelsPacksScene: no built-in packs at ") +
                             LevelsPacksList::ResourcePath);
}

}  // namespace Skyhop
