/*
 * Builds the screen for browsing and managing downloadable packs.
 * BuildExternalCommunityLevelsManagerScene registers the item template, creates the canvas, then
 * lays out two alternative states, the list and a message, beside the header and page buttons.
 * DetailPanel adds the panel for one pack and fills its DetailLevelPackController, and the main
 * controller receives that together with the other widgets at the end. The helpers above keep
 * button rows and centred texts consistent. Downloads, paging and switching between states are not
 * done here.
 */
#include "scenes/ExternalCommunityLevelsManagerScene.h"

#include "engine/ui/Button.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiFactory.h"
#include "packs/DefaultLevelPreview.h"
#include "packs/DetailLevelPackController.h"
#include "packs/ExternalCommunityLevelsController.h"
#include "packs/PackItemView.h"
#include "packs/TemplateLoader.h"
#include "scenes/CommonTemplates.h"
#include "scenes/LevelScreenParts.h"
#include "ui/LoadingIndicatorController.h"

namespace Skyhop {

namespace {
using CommonTemplates::Localize;
using engine::Color;
using engine::SceneObject;
namespace parts = LevelScreenParts;
using Screen::ExternalCommunityLevels::ExternalCommunityLevelsController;
using Screen::ExternalCommunityLevels::TemplateLoader;

constexpr Color PlayColor{0.22f, 0.64f, 0.34f, 1};
constexpr Color DownloadColor{0.22f, 0.46f, 0.78f, 1};
constexpr Color UpdateColor{0.86f, 0.56f, 0.14f, 1};
constexpr Color DeleteColor{0.78f, 0.24f, 0.26f, 1};

// The lambda runs when the template is instantiated, not here, and builds a new item under the
// parent it is given. It captures nothing, so the template stays usable after this function
// returns. PackItem makes the visuals, and the added PackItemView keeps the button and title
// within reach of whoever fills the item.
engine::Template<PackItemView> PackItemViewTemplate() {
    return engine::Template<PackItemView>([](SceneObject* parent) {
        parts::PackItemParts visuals = parts::PackItem(parent);
        auto* item = visuals.root->AddComponent<PackItemView>();
        item->Button = visuals.button;
        item->TitleText = visuals.title;
        return item;
    });
}

// A button of the panel's bottom row, `slot` places from the right.
engine::Button* RowButton(SceneObject* panel, const std::string& name, const std::string& label, Color color,
                          int slot) {
    // Each slot is 236 wide: a button of 220 and a gap of 16. Slots 0, 1 and 2 put the right edge
    // at -36, -272 and -508 from the panel's right side.
    engine::Button* button = parts::TintedButton(panel, name, label, color);
    button->rectTransform()->Place({1, 0}, {-36.0f - float(slot) * 236.0f, 36}, {220, 84});
    button->rectTransform()->pivot = {1, 0};
    return button;
}

engine::Text* CentredText(SceneObject* parent, const char* name, const std::string& text, int size,
                          Color color, engine::Vector2 position, engine::Vector2 extent) {
    engine::Text* label =
        engine::ui::CreateText(parent, name, text, size, engine::TextAnchor::MiddleCenter, color);
    // The position counts from the parent's centre with y upwards, so {0, 170} is near the top of
    // the 500 high detail panel, whose top edge is at 250.
    label->rectTransform()->Place({0.5f, 0.5f}, position, extent);
    return label;
}

DetailLevelPackController* DetailPanel(SceneObject* parent) {
    const engine::Theme& theme = engine::Theme::Get();
    const auto [root, box] = CommonTemplates::CreateModalPanel(parent, "DetailLevelPack", {1000, 500});

    auto* detail = root->AddComponent<DetailLevelPackController>();
    detail->PackNameText =
        CentredText(box, "PackNameText", "", theme.fontSizes.title, theme.colors.accent, {0, 170}, {920, 90});
    // A long pack name shrinks down to 24 to stay within the 920 wide box.
    detail->PackNameText->SetBestFit(true, 24, theme.fontSizes.title);

    engine::Button* back = Localize(engine::ui::CreateButton(box, "BackButton", "Back"), "back");
    back->rectTransform()->Place({0, 0}, {36, 36}, {190, 84});
    back->rectTransform()->pivot = {0, 0};
    detail->BackButton = back;
    // Play and Download share slot 0 and fill the same rectangle, so they must not be shown
    // together. Update and Delete have slots of their own and can stand beside either.
    detail->PlayButton = Localize(RowButton(box, "PlayButton", "Play", PlayColor, 0), "play");
    detail->DownloadPackButton =
        Localize(RowButton(box, "DownloadPackButton", "Download", DownloadColor, 0), "download");
    detail->UpdatePackButton =
        Localize(RowButton(box, "UpdatePackButton", "Update", UpdateColor, 1), "update");
    // Slot 2 is the last one that fits: its left edge is at 1000 - 508 - 220 = 272, and Back ends
    // at 36 + 190 = 226. A slot 3 would land on Back.
    detail->DeletePackButton =
        Localize(RowButton(box, "DeletePackButton", "Delete", DeleteColor, 2), "delete");

    // Over the middle of the panel while a download runs.
    SceneObject* loading = engine::ui::CreateRect(box, "LoadingIndicator")->sceneObject();
    engine::RectTransform* loadingRect = engine::EnsureRectTransform(loading);
    loadingRect->Place({0.5f, 0.5f}, {0, 10}, {900, 200});
    engine::Image* spinner = engine::ui::CreateSpriteImage(loading, "Spinner", theme.spinnerSprite);
    // The spinner begins 120 from the left of the 900 wide group and is 110 wide, so it ends at
    // 230. The texts start there too: 450 + 60 - 560 / 2 = 230.
    spinner->rectTransform()->Place({0, 0.5f}, {120, 0}, {110, 110});
    spinner->color = theme.colors.accent;
    spinner->raycastTarget = false;
    spinner->sceneObject()->AddComponent<LoadingIndicatorController>();
    detail->LoadingTitleText =
        Localize(CentredText(loading, "LoadingTitleText", "Downloading…", theme.fontSizes.heading,
                             theme.colors.text, {60, 40}, {560, 70}),
                 "downloading");
    detail->ProgressText = CentredText(loading, "ProgressText", "0.0%", theme.fontSizes.heading,
                                       theme.colors.text, {60, -40}, {560, 70});
    // The controller gets the parent of the spinner and both texts, so switching this one object
    // shows or hides them together.
    detail->LoadingIndicator = loading;

    // Covers the whole panel: the message and the one way out.
    engine::Image* error = engine::ui::CreatePanel(box, "ErrorLoadingPanel");
    // No margins, because while an error is up the buttons underneath must be covered. It is
    // created after them, as the last child added to the box here.
    error->rectTransform()->StretchWithMargins(0, 0, 0, 0);
    detail->ErrorMessageText = CentredText(error->sceneObject(), "ErrorMessageText", "",
                                           theme.fontSizes.heading, theme.colors.text, {0, 60}, {900, 200});
    detail->ErrorMessageText->SetBestFit(true, 20, theme.fontSizes.heading);
    engine::Button* close =
        Localize(engine::ui::CreateButton(error->sceneObject(), "CloseErrorMessageButton", "OK"), "ok");
    close->rectTransform()->Place({0.5f, 0}, {0, 36}, {240, 84});
    close->rectTransform()->pivot = {0.5f, 0};
    detail->CloseErrorMessageButton = close;
    detail->ErrorLoadingPanel = error->sceneObject();
    return detail;
}
}  // namespace

void BuildExternalCommunityLevelsManagerScene(engine::Scene& scene) {
    (void)scene;
    const engine::Theme& theme = engine::Theme::Get();
    // Comes before the controller is added, so the item template is already registered when the
    // controller starts to work. It also precedes the canvas check, so it happens even if the
    // canvas could not be made.
    TemplateLoader::RegisterPackItemView(PackItemViewTemplate());
    CommonTemplates::ScreenCanvas screen = CommonTemplates::CreateScreenCanvas("Canvas");
    if (!screen.canvas) return;
    parts::SkyBackdrop(screen);
    SceneObject* safe = screen.safeArea->sceneObject();
    engine::Text* loadingText = CommonTemplates::CreateLoadingText(screen);

    engine::Button* back = Localize(parts::HeaderButton(safe, "BackButton", "Back", true), "back");
    Localize(parts::HeaderTitle(safe, "Downloadable packs"), "downloadable_packs");

    // The list and the message each get a full-size parent, so a whole state can be switched
    // through one object. Six packs take 2 * 520 + 24 = 1064 across and 3 * 132 + 2 * 18 = 432
    // down. The bottom margin of 116 clears the page buttons, which reach 100.
    engine::RectTransform* content = engine::ui::CreateRect(safe, "ContentState");
    content->StretchWithMargins(0, 0, 0, 0);
    // Two columns of three: a whole page without scrolling.
    engine::ScrollRect* list =
        parts::GridScrollView(content->sceneObject(), "Packs", {520, 132}, 2, {24, 18}, 96, 116, 96, 116);

    engine::RectTransform* message = engine::ui::CreateRect(safe, "MessageState");
    message->StretchWithMargins(0, 0, 0, 0);
    engine::Text* messageText =
        CentredText(message->sceneObject(), "MessageText", "", theme.fontSizes.heading, theme.colors.textDim,
                    {0, 0}, {960, 240});

    // The page buttons are children of the safe area, not of ContentState, so hiding the list does
    // not hide them.
    engine::Button* previous =
        Localize(parts::TintedButton(safe, "PreviousButton", "Previous", DownloadColor), "previous");
    previous->rectTransform()->Place({0, 0}, {24, 16}, {260, 84});
    previous->rectTransform()->pivot = {0, 0};
    engine::Button* next = Localize(parts::TintedButton(safe, "NextButton", "Next", DownloadColor), "next");
    next->rectTransform()->Place({1, 0}, {-24, 16}, {260, 84});
    next->rectTransform()->pivot = {1, 0};

    DetailLevelPackController* detail = DetailPanel(safe);

    auto* controller = screen.canvas->sceneObject()->AddComponent<ExternalCommunityLevelsController>();
    controller->sceneTransitionController = screen.transition;
    controller->defaultLevelPreview = DefaultLevelPreview();
    controller->levelPacksScrollRect = list;
    controller->messageStateText = messageText;
    controller->sceneLoadingText = loadingText;
    // These two are the state parents made above, while messageStateText is the text inside the
    // first: the controller needs both, one to switch and one to fill.
    controller->messageState = message->sceneObject();
    controller->contentState = content->sceneObject();
    controller->detailLevelPackController = detail;
    controller->backButton = back;
    controller->previousButton = previous;
    controller->nextButton = next;
}

}  // namespace Skyhop
