/*
 * Builds the screen that lists other games, and the template for its rows. BuildAnotherGamesScene
 * creates the background, title, back button and scroll list first, then hands them to
 * AnotherGamesSceneController together with the loaded entries and the row template. No row is
 * created here; that is left to the holder of the template.
 */
#include "scenes/AnotherGamesScene.h"

#include "engine/ui/LayoutGroup.h"
#include "engine/ui/UiFactory.h"
#include "game/AnotherGamesSceneController.h"
#include "scenes/CommonTemplates.h"
#include "scenes/MenuLayout.h"
#include "services/anothergames/AnotherGameData.h"

namespace Skyhop {

namespace {
using MenuLayout::Localize;
constexpr float RowHeight = 150;
}  // namespace

engine::Template<AnotherGameItem> AnotherGameItemTemplate() {
    // The template wraps this build function, so no object exists until it is called with a
    // parent.
    return engine::Template<AnotherGameItem>([](engine::SceneObject* parent) -> AnotherGameItem* {
        const engine::Theme& theme = engine::Theme::Get();
        if (!parent) return nullptr;  // a row only makes sense inside the list
        engine::Button* button = engine::ui::CreateButton(parent, "AnotherGameItem", "");
        button->rectTransform()->sizeDelta = {0, RowHeight};
        // The height is given twice: to the rectangle itself and to the layout element, from which
        // a layout group can size the row.
        button->sceneObject()->AddComponent<engine::LayoutElement>()->preferredHeight = RowHeight;
        auto* item = button->sceneObject()->AddComponent<AnotherGameItem>();
        item->Button = button;

        engine::Image* logo = engine::ui::CreateSpriteImage(button->sceneObject(), "LogoImage", nullptr);
        // The logo starts 18 units from the left and is 118 wide, so it ends at 136; the name's
        // left margin of 160 leaves a gap of 24.
        logo->rectTransform()->Place({0, 0.5f}, {18, 0}, {118, 118});
        logo->preserveAspect = true;
        // The logo lies over the button, so it is kept out of pointer hits and a press there still
        // belongs to the row.
        logo->raycastTarget = false;
        item->LogoImage = logo;

        // The button's own label serves as the name. The button was made with an empty caption, so
        // the label is switched on explicitly.
        engine::Text* name = engine::ui::ButtonLabel(button);
        name->sceneObject()->SetActive(true);
        name->SetAlignment(engine::TextAnchor::MiddleLeft);
        name->SetFontSize(theme.fontSizes.heading);
        // A long name shrinks from the heading size down to 22 before it runs out of room.
        name->SetBestFit(true, 22, theme.fontSizes.heading);
        name->rectTransform()->StretchWithMargins(160, 16, 200, 16);
        item->GameNameText = name;

        engine::Text* hint = Localize(
            engine::ui::CreateText(button->sceneObject(), "StoreHint", "Download", theme.fontSizes.small,
                                   engine::TextAnchor::MiddleRight, theme.colors.accent),
            "download");
        hint->rectTransform()->Place({1, 0.5f}, {-28, 0}, {180, 60});
        hint->raycastTarget = false;
        return item;
    });
}

void BuildAnotherGamesScene(engine::Scene& scene) {
    (void)scene;
    const engine::Theme& theme = engine::Theme::Get();
    CommonTemplates::ScreenCanvas screen = CommonTemplates::CreateScreenCanvas("Canvas");
    engine::SceneObject* canvasObject = screen.canvas->sceneObject();
    engine::SceneObject* safe = screen.safeArea->sceneObject();

    engine::RawImage* background = MenuLayout::CreateVerticalShade(
        canvasObject, "Background", {0.06f, 0.08f, 0.14f, 1}, {0.13f, 0.22f, 0.38f, 1});
    // The canvas already has children at this point, and earlier siblings are drawn first, so the
    // shade must move to the front of the order to lie beneath them.
    background->transform().SetAsFirstSibling();

    engine::Text* title =
        Localize(engine::ui::CreateText(safe, "TitleText", "More games", theme.fontSizes.title,
                                        engine::TextAnchor::MiddleCenter, theme.colors.accent),
                 "another_games");
    title->rectTransform()->Place({0.5f, 1}, {0, -24}, {700, 90});
    title->raycastTarget = false;

    engine::Button* back =
        Localize(MenuLayout::PlaceButton(safe, "BackButton", "Back", {0, 1}, {32, -22}, {240, 88}), "back");

    engine::Image* frame = engine::ui::CreatePanel(safe, "GamesFrame");
    // Both anchors share x = 0.5 but span the full height, so the width is fixed at 940 (from -470
    // to 470) and the height follows the screen. The top offset of 132 clears the title, which
    // ends at 24 + 90 = 114, and the back button, which ends at 110.
    frame->rectTransform()->SetAnchors({0.5f, 0}, {0.5f, 1});
    frame->rectTransform()->sizeDelta = {940, 0};
    frame->rectTransform()->SetOffsetMin({-470, 28});
    frame->rectTransform()->SetOffsetMax({470, -132});
    engine::ScrollRect* scroll = engine::ui::CreateScrollView(frame->sceneObject(), "Games");
    scroll->rectTransform()->StretchWithMargins(14, 14, 14, 14);
    if (auto* group = scroll->content->sceneObject()->GetComponent<engine::VerticalLayoutGroup>()) {
        group->spacing = theme.metrics.spacing;
        group->padding = {10, 10, 10, 10};
    }

    auto* controller = canvasObject->AddComponent<AnotherGamesSceneController>();
    controller->BackButton = back;
    controller->SceneTransitionController = screen.transition;
    controller->ScrollRect = scroll;
    controller->ItemTemplate = AnotherGameItemTemplate();
    controller->Games = AnotherGamesSettings::Load();
    controller->LoadingText = CommonTemplates::CreateLoadingText(screen);
}

}  // namespace Skyhop
