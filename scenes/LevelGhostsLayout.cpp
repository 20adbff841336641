/*
 * Adds the ghosts to a level scene: two hidden see-through figures, the components that use them,
 * and their buttons and text in panels that already exist. BuildLevelGhosts depends on earlier
 * steps, since it takes the LevelRunTimer from the controller's object and finds the pause and
 * settings panels through the controller's RootCanvas. Both figures come from BuildGhostFigure and
 * share the one mesh of GhostFigureMesh, but each has its own material. LevelOnlineTimes is given
 * the same timer as LevelGhosts and a pointer to LevelGhosts itself.
 */
#include "scenes/LevelGhostsLayout.h"

#include "engine/render/Material.h"
#include "engine/render/MeshComponents.h"
#include "engine/render/MeshShapes.h"
#include "engine/ui/UiFactory.h"
#include "game/GhostFigure.h"
#include "game/LevelGhosts.h"
#include "game/LevelInfoPanel.h"
#include "game/LevelOnlineTimes.h"
#include "game/LevelRunTimer.h"
#include "scenes/CommonTemplates.h"

namespace Skyhop::Level {

engine::MeshPtr GhostFigureMesh() {
    // A blocky person of the player's height around the pivot (0.9 above the feet): legs, body, arms and
    // head, apart enough to read as a figure, within the body's 0.6 x 0.6 column.
    static const engine::MeshPtr figure = [] {
        // Built on the first call and then shared, so a change to the returned mesh would show on
        // every ghost.
        auto mesh = std::make_shared<engine::Mesh>();
        for (float side : {-1.0f, 1.0f}) {
            // The leg runs from -0.5 - 0.4 = -0.9, the feet, up to -0.1, where the body starts.
            // Across, it covers 0.025 to 0.175 on its side, which leaves a gap of 0.05 between the
            // legs.
            engine::AppendBox(*mesh, {0.1f * side, -0.5f, 0}, {0.15f, 0.8f, 0.2f});    // leg
            // The arm covers 0.20 to 0.30 sideways. That leaves 0.01 to the body, which ends at
            // 0.19, and puts the outer edges exactly 0.6 apart.
            engine::AppendBox(*mesh, {0.25f * side, 0.21f, 0}, {0.1f, 0.62f, 0.14f});  // arm
        }
        engine::AppendBox(*mesh, {0, 0.22f, 0}, {0.38f, 0.64f, 0.26f});  // body
        // Spans 0.55 to 0.89: a gap of 0.01 above the body, and the top just under the 0.9 of the
        // player's half height.
        engine::AppendBox(*mesh, {0, 0.72f, 0}, {0.3f, 0.34f, 0.3f});    // head
        return mesh;
    }();
    return figure;
}

GhostFigure* BuildGhostFigure(engine::Scene& scene, const char* name, engine::Color color) {
    engine::SceneObject* root = scene.CreateObject(name);
    // A material for each figure, since colour is set on the material and the two ghosts differ.
    auto material = std::make_shared<engine::Material>(name);
    material->color = color;
    material->translucent = true;
    root->AddComponent<engine::MeshFilter>()->SetSharedMesh(GhostFigureMesh());
    root->AddComponent<engine::MeshRenderer>()->SetSharedMaterial(material);
    auto* figure = root->AddComponent<GhostFigure>();
    root->SetActive(false);
    return figure;
}

void BuildLevelGhosts(engine::Scene& scene, LevelController& controller, engine::FirstPersonMovement& movement) {
    const engine::Theme& theme = engine::Theme::Get();
    engine::SceneObject* level = controller.sceneObject();
    auto* ghosts = level->AddComponent<LevelGhosts>();
    ghosts->controller = &controller;
    // BuildLevelHud adds this timer, so it has to run first; LevelOnlineTimes takes the same
    // pointer below.
    ghosts->timer = level->GetComponent<LevelRunTimer>();
    ghosts->movement = &movement;
    ghosts->BestRunGhost = BuildGhostFigure(scene, "BestRunGhost", BestRunGhostColor);
    ghosts->WayGhost = BuildGhostFigure(scene, "WayGhost", WayGhostColor);
    auto* online = level->AddComponent<LevelOnlineTimes>();
    online->controller = &controller;
    online->timer = ghosts->timer;
    online->ghosts = ghosts;
    if (LevelRootCanvasController* canvas = controller.RootCanvas.get()) {
        if (canvas->PausePanel)
            if (engine::SceneObject* buttons = canvas->PausePanel->Find("Frame/Buttons")) {
                engine::Button* way = CommonTemplates::Localize(
                    engine::ui::CreateButton(buttons, "ShowMeTheWayButton", "Show me the way"),
                    "show_me_the_way");
                // Both extra buttons start hidden, and they come after the pause panel's own
                // buttons in the grid.
                way->sceneObject()->SetActive(false);
                ghosts->ShowMeTheWayButton = way;
                engine::Button* watch = CommonTemplates::Localize(
                    engine::ui::CreateButton(buttons, "WatchOnlineButton", "Watch the best online run"),
                    "watch_best_online");
                if (engine::Text* label = engine::ui::ButtonLabel(watch))
                    label->SetBestFit(true, 16, theme.fontSizes.body);
                watch->sceneObject()->SetActive(false);
                online->WatchOnlineButton = watch;
                // The board's line goes under the time and best; the buttons move down for it.
                engine::Text* line = engine::ui::CreateText(buttons->parent(), "OnlineText", "", theme.fontSizes.small,
                                                            engine::TextAnchor::MiddleCenter, theme.colors.textDim);
                // The line ends at 182 + 40 = 222 below the frame's top, just above the buttons'
                // new margin of 226.
                line->rectTransform()->Place({0.5f, 1}, {0, -182}, {860, 40});
                line->raycastTarget = false;
                line->SetBestFit(true, 14, theme.fontSizes.small);
                line->sceneObject()->SetActive(false);
                online->OnlineText = line;
                // Replaces the top margin of 190 that BuildLevelHud sets. In the reverse order the
                // buttons would move back up over the online line.
                buttons->GetComponent<engine::RectTransform>()->StretchWithMargins(24, 96, 24, 226);
            }
        if (canvas->SettingsController)
            if (engine::SceneObject* panel = canvas->SettingsController->sceneObject()->Find("Panel")) {
                engine::Button* toggle = engine::ui::CreateButton(panel, "GhostsButton", "");
                // Fits between the settings pages, whose bottom margin is 210, and Back below: it
                // spans 136 to 200.
                toggle->rectTransform()->Place({0.5f, 0}, {0, 136}, {620, 64});
                ghosts->GhostsButton = toggle;
                ghosts->GhostsButtonText = engine::ui::ButtonLabel(toggle);
                if (engine::Text* label = engine::ui::ButtonLabel(toggle))
                    label->SetBestFit(true, 16, theme.fontSizes.body);
            }
    }
}

}  // namespace Skyhop::Level
