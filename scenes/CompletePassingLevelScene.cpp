#include "scenes/CompletePassingLevelScene.h"

#include <cmath>
#include <string>

#include "engine/ui/UiFactory.h"
#include "game/CompletePassingLevelSceneController.h"
#include "scenes/CommonTemplates.h"
#include "scenes/MenuLayout.h"

namespace Skyhop {

namespace {

using engine::Color;
using MenuLayout::Label;
using MenuLayout::PlaceButton;

// Blocks tumbling round the panel, in the colours of the game's blocks: a little party for the player.
void Confetti(engine::SceneObject* parent) {
    const Color colours[] = {{0.42f, 0.72f, 0.29f, 1}, {0.95f, 0.78f, 0.22f, 1}, {0.91f, 0.36f, 0.20f, 1},
                             {0.35f, 0.62f, 0.95f, 1}, {0.93f, 0.93f, 0.96f, 1}, {0.62f, 0.44f, 0.29f, 1}};
    const engine::Theme& theme = engine::Theme::Get();
    for (int i = 0; i < 26; ++i) {
        // A fixed scatter (golden angle) so every visit looks the same and nothing sits under the panel.
        const float angle = float(i) * 2.39996f;
        const float ring = 0.62f + 0.33f * std::fmod(float(i) * 0.618034f, 1.0f);
        const float x = 0.5f + std::cos(angle) * ring * 0.5f;
        const float y = 0.5f + std::sin(angle) * ring * 0.5f;
        const float size = 22 + float((i * 7) % 5) * 7;
        engine::Image* block =
            engine::ui::CreateSpriteImage(parent, "Confetti" + std::to_string(i), theme.roundSprite, true);
        block->rectTransform()->Place({x, y}, {0, 0}, {size, size});
        block->transform().SetLocalEulerAngles({0, 0, float((i * 37) % 90)});
        block->color = colours[i % 6];
        block->raycastTarget = false;
    }
}

}  // namespace

void BuildCompletePassingLevelScene(engine::Scene& scene) {
    (void)scene;
    const engine::Theme& theme = engine::Theme::Get();
    CommonTemplates::ScreenCanvas screen = CommonTemplates::CreateScreenCanvas("Canvas");
    engine::SceneObject* canvasObject = screen.canvas->sceneObject();
    engine::SceneObject* safe = screen.safeArea->sceneObject();

    engine::RawImage* background = MenuLayout::CreateVerticalShade(
        canvasObject, "Background", {0.07f, 0.10f, 0.20f, 1}, {0.16f, 0.36f, 0.62f, 1});
    background->transform().SetAsFirstSibling();
    Confetti(safe);

    engine::Image* panel = engine::ui::CreatePanel(safe, "Panel");
    panel->rectTransform()->Place({0.5f, 0.5f}, {0, 0}, {860, 480});
    engine::SceneObject* p = panel->sceneObject();
    engine::Text* title = engine::ui::CreateText(
        p, "TitleText", Label("all_levels_passed_title", "Congratulations!"), theme.fontSizes.title + 16,
        engine::TextAnchor::MiddleCenter, theme.colors.accent);
    title->rectTransform()->Place({0.5f, 1}, {0, -30}, {780, 100});
    title->SetBestFit(true, 30, theme.fontSizes.title + 16);
    engine::Text* message = engine::ui::CreateText(
        p, "MessageText",
        Label("all_levels_passed_text",
              "You have passed every level of this series. Try the community levels or "
              "build a level of your own!"),
        theme.fontSizes.body, engine::TextAnchor::MiddleCenter, theme.colors.text);
    message->rectTransform()->Place({0.5f, 1}, {0, -140}, {760, 170});
    message->SetBestFit(true, 20, theme.fontSizes.body);

    auto* controller = canvasObject->AddComponent<CompletePassingLevelSceneController>();
    controller->ContinueButton =
        PlaceButton(p, "ContinueButton", Label("continue", "Continue"), {0.5f, 0}, {-195, 40}, {360, 100});
    controller->BuildYourLevelButton =
        PlaceButton(p, "BuildYourLevelButton", Label("build_your_level", "Build your level"), {0.5f, 0},
                    {195, 40}, {360, 100});
    controller->SceneTransitionController = screen.transition;
    controller->LoadingText = MenuLayout::CreateLoadingText(screen);
}

}  // namespace Skyhop
