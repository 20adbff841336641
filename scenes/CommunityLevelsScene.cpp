/*
 * Builds the screen that lists a pack's levels, with page buttons and a panel for one chosen
 * level. BuildCommunityLevelsScene creates the canvas first, fills it with widgets, then adds
 * CommunityLevelsSceneController to the canvas object and hands it the pointers. DetailPanel works
 * the same way on a smaller scale: it makes the panel, fills the fields of its own controller and
 * returns that controller for the screen's one to hold. No levels are loaded here and no presses
 * are handled; this code only creates, places and connects.
 */
#include "scenes/CommunityLevelsScene.h"

#include "engine/ui/Button.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiFactory.h"
#include "game/CommunityLevelsSceneController.h"
#include "game/DetailCommunityLevelController.h"
#include "scenes/CommonTemplates.h"
#include "scenes/LevelScreenParts.h"

namespace Skyhop {

namespace {
using CommonTemplates::Localize;
using engine::Color;
using engine::SceneObject;
namespace parts = LevelScreenParts;

constexpr Color PlayColor{0.22f, 0.64f, 0.34f, 1};
constexpr Color PageColor{0.22f, 0.46f, 0.78f, 1};

// A text in the detail panel's right-hand column, `fromTop` below the panel's top edge.
engine::Text* ColumnText(SceneObject* panel, const char* name, int size, Color color, float fromTop,
                         float height) {
    // The anchors span the panel's top edge, so both offsets count from there and y grows more
    // negative downwards. For TitleText, fromTop 40 and height 80 give a box from -120 to -40. The
    // left offset of 510 clears the picture, which starts at 36 and is 440 wide, so it ends at
    // 476.
    engine::Text* text = engine::ui::CreateText(panel, name, "", size, engine::TextAnchor::MiddleLeft, color);
    engine::RectTransform* rt = text->rectTransform();
    rt->anchorMin = {0, 1};
    rt->anchorMax = {1, 1};
    rt->pivot = {0.5f, 1};
    rt->SetOffsetMin({510, -fromTop - height});
    rt->SetOffsetMax({-36, -fromTop});
    // Long names shrink towards 18 instead of spilling out of the box. `size` is the upper end of
    // the range, so it has to be at least 18.
    text->SetBestFit(true, 18, size);
    return text;
}

DetailCommunityLevelController* DetailPanel(SceneObject* parent) {
    const engine::Theme& theme = engine::Theme::Get();
    const auto [root, box] = CommonTemplates::CreateModalPanel(parent, "DetailCommunityLevel", {980, 520});

    engine::Image* picture = engine::ui::CreateSpriteImage(box, "Picture", theme.roundSprite, true);
    picture->color = Color(0.05f, 0.07f, 0.12f, 1);
    picture->raycastTarget = false;
    picture->rectTransform()->Place({0, 0.5f}, {36, 0}, {440, 440});
    picture->rectTransform()->pivot = {0, 0.5f};
    parts::BlocksPlaceholder(picture->sceneObject(), 90);
    // Starts with alpha 0, so the placeholder blocks beneath it show until the logo gets a visible
    // colour. The margins of 6 keep a rim of the picture's dark frame around it.
    engine::Image* logo = engine::ui::CreateImage(picture->sceneObject(), "LogoImage", Color(1, 1, 1, 0));
    logo->rectTransform()->StretchWithMargins(6, 6, 6, 6);
    logo->preserveAspect = true;
    logo->raycastTarget = false;

    auto* detail = root->AddComponent<DetailCommunityLevelController>();
    detail->LogoImage = logo;
    detail->TitleText = ColumnText(box, "TitleText", theme.fontSizes.title, theme.colors.accent, 40, 80);
    detail->LevelNameText =
        ColumnText(box, "LevelNameText", theme.fontSizes.body, theme.colors.text, 140, 56);
    detail->CreatorNameText =
        ColumnText(box, "CreatorNameText", theme.fontSizes.body, theme.colors.textDim, 200, 56);
    detail->AvailableStatusText =
        ColumnText(box, "AvailableStatusText", theme.fontSizes.body, theme.colors.textDim, 268, 56);

    // Localize hands back the widget it was given, so creating, translating and storing can be
    // chained. "Back" is the English text, "back" the strings key.
    engine::Button* back = Localize(engine::ui::CreateButton(box, "BackButton", "Back"), "back");
    back->rectTransform()->Place({0, 0}, {510, 40}, {190, 88});
    back->rectTransform()->pivot = {0, 0};
    engine::Button* play = Localize(parts::TintedButton(box, "PlayButton", "Play", PlayColor), "play");
    // In the 980 wide panel Play begins at 980 - 36 - 230 = 714 and Back ends at 510 + 190 = 700,
    // so widening either one needs the other checked.
    play->rectTransform()->Place({1, 0}, {-36, 40}, {230, 88});
    play->rectTransform()->pivot = {1, 0};
    detail->BackButton = back;
    detail->PlayButton = play;
    return detail;
}
}  // namespace

void BuildCommunityLevelsScene(engine::Scene& scene) {
    (void)scene;
    const engine::Theme& theme = engine::Theme::Get();
    CommonTemplates::ScreenCanvas screen = CommonTemplates::CreateScreenCanvas("Canvas");
    // Without a canvas there is nothing to hang widgets on, so the scene is left without its
    // controller.
    if (!screen.canvas) return;
    parts::SkyBackdrop(screen);
    SceneObject* safe = screen.safeArea->sceneObject();
    engine::Text* loading = CommonTemplates::CreateLoadingText(screen);

    engine::Button* back = Localize(parts::HeaderButton(safe, "BackButton", "Back", true), "back");
    // The controller puts the pack's name here when one was chosen.
    engine::Text* screenTitle = parts::HeaderTitle(safe, parts::Label("community_levels", "Community levels"));
    // The title loses 2 * (24 + 320 + 8) = 704 units, the same on both sides, which keeps it
    // centred although only the right side holds a wide button. A change to the 320 here has to be
    // repeated in that sum.
    engine::Button* build =
        Localize(parts::HeaderButton(safe, "BuildYourLevelButton", "Build your level", false, 320),
                 "build_your_level");
    // The wide button on the right leaves the title less room than the other screens give it.
    screenTitle->rectTransform()->sizeDelta = {-2 * (24 + 320 + 8), 96};
    // Three cells of 392 and two gaps of 16 need 1208 units across; nine levels make three rows, 3
    // * 140 + 2 * 16 = 452 high. The bottom margin of 112 keeps the list above the page buttons,
    // which reach up to 16 + 84 = 100.
    engine::ScrollRect* levels =
        parts::GridScrollView(safe, "Levels", {392, 140}, 3, {16, 16}, 24, 112, 24, 116);

    engine::Button* previous =
        Localize(parts::TintedButton(safe, "PreviousButton", "Previous", PageColor), "previous");
    previous->rectTransform()->Place({0, 0}, {24, 16}, {260, 84});
    previous->rectTransform()->pivot = {0, 0};
    engine::Button* next = Localize(parts::TintedButton(safe, "NextButton", "Next", PageColor), "next");
    next->rectTransform()->Place({1, 0}, {-24, 16}, {260, 84});
    next->rectTransform()->pivot = {1, 0};
    engine::Text* page = engine::ui::CreateText(safe, "PageText", "", theme.fontSizes.body,
                                                engine::TextAnchor::MiddleCenter, theme.colors.textDim);
    page->rectTransform()->Place({0.5f, 0}, {0, 16}, {300, 84});
    page->rectTransform()->pivot = {0.5f, 0};

    engine::Text* error =
        Localize(engine::ui::CreateText(safe, "ErrorText", "There are no levels to show here.",
                                        theme.fontSizes.heading, engine::TextAnchor::MiddleCenter,
                                        theme.colors.textDim),
                 "no_levels_in_pack");
    error->rectTransform()->Place({0.5f, 0.5f}, {0, 0}, {900, 200});

    DetailCommunityLevelController* detail = DetailPanel(safe);
    WatchVideoPanelController* watch = parts::WatchVideoPanel(
        safe, "watch_video_unlock_community_level_question", "watch_video_unlock_community_level_done");

    auto* controller = screen.canvas->sceneObject()->AddComponent<CommunityLevelsSceneController>();
    controller->BackButton = back;
    controller->TitleText = screenTitle;
    controller->BuildYourLevelButton = build;
    controller->PreviousButton = previous;
    controller->NextButton = next;
    controller->LoadingText = loading;
    controller->ErrorText = error;
    controller->SceneTransitionController = screen.transition;
    // The level item and the alert are passed as templates, so neither exists as a widget in the
    // scene yet.
    controller->LevelItemTemplate = parts::LevelItemTemplate(parts::LevelItemStyle::Row);
    controller->MessageAlertTemplate = CommonTemplates::MessageAlert();
    controller->ScrollRect = levels;
    controller->WatchVideoPanelController = watch;
    controller->DetailCommunityLevelController = detail;
    controller->PageText = page;
}

}  // namespace Skyhop
