/*
 * Lays out the screen shown at the end of a series: a shaded background, scattered coloured
 * blocks, and a panel with the message and two buttons. Confetti works out each block from its
 * grid position alone, with no random source or stored state, and leaves out those that would
 * touch the panel. The builder uses one panel size for both the scatter and the panel, then gives
 * the controller the buttons, the overlay and the loading text.
 */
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
using MenuLayout::Localize;
using MenuLayout::PlaceButton;

// Blocks tumbling round the panel, in the colours of the game's blocks: a little party for the player.
// A fixed scatter, so every visit looks the same; nothing lands on the panel or off the screen.
void Confetti(engine::SceneObject* parent, engine::Vector2 panelHalf) {
    const Color colours[] = {{0.42f, 0.72f, 0.29f, 1}, {0.95f, 0.78f, 0.22f, 1}, {0.91f, 0.36f, 0.20f, 1},
                             {0.35f, 0.62f, 0.95f, 1}, {0.93f, 0.93f, 0.96f, 1}, {0.62f, 0.44f, 0.29f, 1}};
    const engine::Theme& theme = engine::Theme::Get();
    // One block per cell of a coarse grid over the screen, nudged off the cell's centre.
    constexpr int columns = 9, rows = 6;
    // Cells are about 142.2 × 120 units on the 1280 × 720 reference. Positions are worked out from
    // a corner, and the later -640 and -360 move them to offsets from the middle, where the blocks
    // are anchored.
    const engine::Vector2 cell{1280.0f / columns, 720.0f / rows};
    // Counts placed blocks, not cells, so the object names run on without gaps where cells are
    // skipped.
    int made = 0;
    for (int row = 0; row < rows; ++row) {
        for (int col = 0; col < columns; ++col) {
            // The sum fits an int (877427 at most, for row 5 and column 8), and the unsigned
            // product wraps round, which is well defined. The same cell therefore gives the same h
            // on each visit.
            const unsigned h = unsigned(row * 7919 + col * 104729) * 2654435761u;
            // Two separate groups of three decimal digits give two nudges from -0.5 up to 0.499.
            const float jx = float(h % 1000u) / 1000.0f - 0.5f,
                        jy = float((h / 1000u) % 1000u) / 1000.0f - 0.5f;
            // The nudge is scaled to 0.3 of a cell either way, so the centres of neighbouring
            // blocks stay at least 0.4 of a cell apart. For row 0, column 0, h is 0 and both
            // nudges are -0.5: x = 0.2 × 142.2 - 640, about -611.6, and y = 0.2 × 120 - 360 =
            // -336.
            const float x = (float(col) + 0.5f + jx * 0.6f) * cell.x - 640;
            const float y = (float(row) + 0.5f + jy * 0.6f) * cell.y - 360;
            // One of five sizes from 18 to 46, in steps of 7.
            const float size = 18 + float((h >> 20) % 5u) * 7;
            // Drops a block only when it is too close on both axes. The margin is the full size,
            // not half of it, because a turned square reaches about 0.71 of its size from its
            // centre. With the 860 × 480 panel, a block of 18 stays if |x| is at least 448 or |y|
            // at least 258.
            if (std::abs(x) < panelHalf.x + size && std::abs(y) < panelHalf.y + size) continue;
            engine::Image* block =
                engine::ui::CreateSpriteImage(parent, "Confetti" + std::to_string(made), theme.whiteSprite);
            block->rectTransform()->Place({0.5f, 0.5f}, {x, y}, {size, size});
            // A square looks the same after a quarter turn, so 0 to 89 degrees covers the distinct
            // whole-degree angles.
            block->transform().SetLocalEulerAngles({0, 0, float((h >> 8) % 90u)});
            block->color = colours[(h >> 12) % 6u];
            block->raycastTarget = false;
            ++made;
        }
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
    // The canvas already holds the safe area and the overlay, so the background, added after them,
    // has to move to the front of the child list or it would cover both.
    background->transform().SetAsFirstSibling();
    const engine::Vector2 panelSize{860, 480};
    // Made before the panel, so the panel draws above the blocks. Passing half of panelSize keeps
    // the cleared area in step when the panel is resized.
    Confetti(safe, {panelSize.x / 2, panelSize.y / 2});

    engine::Image* panel = engine::ui::CreatePanel(safe, "Panel");
    panel->rectTransform()->Place({0.5f, 0.5f}, {0, 0}, panelSize);
    engine::SceneObject* p = panel->sceneObject();
    engine::Text* title =
        Localize(engine::ui::CreateText(p, "TitleText", "Congratulations!", theme.fontSizes.title + 16,
                                        engine::TextAnchor::MiddleCenter, theme.colors.accent),
                 "all_levels_passed_title");
    title->rectTransform()->Place({0.5f, 1}, {0, -30}, {780, 100});
    title->SetBestFit(true, 30, theme.fontSizes.title + 16);
    engine::Text* message = Localize(
        engine::ui::CreateText(p, "MessageText",
                               "You have passed every level of this series. Try "
                               "the community levels or build a level of your own!",
                               theme.fontSizes.body, engine::TextAnchor::MiddleCenter, theme.colors.text),
        "all_levels_passed_text");
    message->rectTransform()->Place({0.5f, 1}, {0, -140}, {760, 170});
    message->SetBestFit(true, 20, theme.fontSizes.body);

    auto* controller = canvasObject->AddComponent<CompletePassingLevelSceneController>();
    // The two 360-wide buttons are centred 195 either side of the middle, which leaves 30 units
    // between them.
    controller->ContinueButton =
        Localize(PlaceButton(p, "ContinueButton", "Continue", {0.5f, 0}, {-195, 40}, {360, 100}), "continue");
    controller->BuildYourLevelButton =
        Localize(PlaceButton(p, "BuildYourLevelButton", "Build your level", {0.5f, 0}, {195, 40}, {360, 100}),
                 "build_your_level");
    controller->SceneTransitionController = screen.transition;
    // Made while the overlay already exists, as the text has to follow it among the canvas's
    // children.
    controller->LoadingText = CommonTemplates::CreateLoadingText(screen);
}

}  // namespace Skyhop
