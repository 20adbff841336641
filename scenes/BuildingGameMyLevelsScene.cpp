/*
 * Builds the object tree of the "my levels" screen in code and wires it to its controllers. Small
 * placement helpers make the texts, buttons and fields; each panel function builds one panel, adds
 * its controller and fills that controller's pointers with the widgets just made. The scene
 * function calls these in drawing order under the safe area, then hands the lot to one scene
 * controller on the canvas. The list entry is a separate template, so it is a recipe run per
 * instance and not an object built with the screen. Nothing here reacts to presses or fills the
 * list; that is left to the controllers.
 */
#include "scenes/BuildingGameMyLevelsScene.h"

#include "builder/BuildingGameMyLevelsSceneController.h"
#include "engine/core/Application.h"
#include "builder/HelpPanelController.h"
#include "builder/LevelActionsController.h"
#include "builder/MyLevelItem.h"
#include "builder/TermsOfUseBuildingGameController.h"
#include "builder/UploadLevelController.h"
#include "engine/ui/Button.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiFactory.h"
#include "scenes/CommonTemplates.h"
#include "scenes/LevelScreenParts.h"

namespace Skyhop {

namespace {
using engine::Color;
using engine::SceneObject;
using engine::Vector2;
namespace parts = LevelScreenParts;
using parts::Localize;
using namespace BuildingGame;

// Shared by three buttons: "Create level", "Edit" in the actions panel and "Send" in the upload
// form, so a change recolours all of them. The "Uploaded" mark in the list item repeats the same
// red, green and blue with its own alpha and has to be changed separately.
constexpr Color CreateColor{0.22f, 0.64f, 0.34f, 1};
constexpr Color UploadColor{0.22f, 0.46f, 0.78f, 1};
constexpr Color DeleteColor{0.78f, 0.26f, 0.22f, 1};
// The look of an item without a preview.
constexpr Color NoPreviewColor{0.16f, 0.22f, 0.34f, 1};
// Keeps the preview's proportions: 228 × 126 / 200 is 143.6, rounded to 144. Change both numbers
// together or previews will look stretched.
constexpr Vector2 ItemSize{228, 144};  // the preview's 200 x 126 shape

// Makes a text and pins it at one anchor point of its parent: `at` is a fraction of the parent,
// {0, 0} the bottom left and {1, 1} the top right, and `position` is the offset from there. So a
// text hung from the top edge has a negative y.
engine::Text* PlacedText(SceneObject* parent, const char* name, const std::string& text, int size,
                         engine::TextAnchor anchor, Color color, Vector2 at, Vector2 position, Vector2 box) {
    engine::Text* t = engine::ui::CreateText(parent, name, text, size, anchor, color);
    t->rectTransform()->Place(at, position, box);
    // A label must not catch presses meant for the button or panel behind it.
    t->raycastTarget = false;
    return t;
}

// Like PlacedText, for a button. A null `tint` gives the standard look; otherwise the colour is
// passed on by reference, so callers hand over the address of a constant.
engine::Button* PlacedButton(SceneObject* parent, const char* name, const std::string& label, Vector2 at,
                             Vector2 position, Vector2 size, const Color* tint = nullptr) {
    engine::Button* b = tint ? parts::TintedButton(parent, name, label, *tint)
                             : engine::ui::CreateButton(parent, name, label);
    b->rectTransform()->Place(at, position, size);
    // Localised labels can be longer than the English ones, so the label may shrink to 18 before
    // it stops fitting its button.
    if (engine::Text* text = engine::ui::ButtonLabel(b))
        text->SetBestFit(true, 18, engine::Theme::Get().fontSizes.button);
    return b;
}

LevelActionsController* ActionsPanel(SceneObject* parent) {
    const engine::Theme& theme = engine::Theme::Get();
    // Along the bottom, over the create button: the list stays in sight. An opaque backing, so the button
    // under it does not show through the panel's frame.
    engine::Image* backing = engine::ui::CreateImage(parent, "LevelActions", theme.colors.background);
    engine::RectTransform* rt = backing->rectTransform();
    // Stretches with the parent's width, 16 units in from each side (-32 in all), and is 120 high
    // from 4 above the bottom edge. It thus spans 4 to 124 and covers the create button, which
    // spans 16 to 104.
    rt->anchorMin = {0, 0};
    rt->anchorMax = {1, 0};
    rt->pivot = {0.5f, 0};
    rt->sizeDelta = {-32, 120};
    rt->anchoredPosition = {0, 4};
    // Made before the name and the buttons so that it draws beneath them. It lets presses through
    // to the backing, which stops them from reaching the create button underneath.
    engine::ui::CreatePanel(backing->sceneObject(), "Frame")->raycastTarget = false;
    SceneObject* box = backing->sceneObject();
    auto* actions = box->AddComponent<LevelActionsController>();
    engine::Text* name =
        PlacedText(box, "LevelNameText", "", theme.fontSizes.body, engine::TextAnchor::MiddleLeft,
                   theme.colors.accent, {0, 0.5f}, {28, 0}, {260, 80});
    name->SetBestFit(true, 18, theme.fontSizes.body);
    actions->LevelNameText = name;
    // The buttons run leftwards from the right edge with gaps of 16, each offset being the
    // previous offset plus the previous width plus 16: 24 + 210 + 16 = 250, 250 + 210 + 16 = 476,
    // 476 + 250 + 16 = 742. Widening one means moving every button to its left. With a 1280-wide
    // safe area the bar is 1248 wide, and "PlayButton" starts at 1248 - 952 = 296, just right of
    // the name, which ends at 28 + 260 = 288.
    const Vector2 size{210, 84};
    actions->CancelButton =
        Localize(PlacedButton(box, "CancelButton", "Cancel", {1, 0.5f}, {-24, 0}, size), "cancel");
    actions->DeleteLevelButton = Localize(
        PlacedButton(box, "DeleteLevelButton", "Delete", {1, 0.5f}, {-250, 0}, size, &DeleteColor), "delete");
    actions->UploadToServerButton = Localize(PlacedButton(box, "UploadToServerButton", "Send for review",
                                                          {1, 0.5f}, {-476, 0}, {250, 84}, &UploadColor),
                                             "upload_to_server");
    actions->PlayButton = Localize(
        PlacedButton(box, "PlayButton", "Edit", {1, 0.5f}, {-742, 0}, size, &CreateColor), "edit_level");
    return actions;
}

HelpPanelController* HelpPanel(SceneObject* parent) {
    const engine::Theme& theme = engine::Theme::Get();
    const auto [root, box] = CommonTemplates::CreateModalPanel(parent, "HelpPanel", {980, 560});
    // The controller sits on the backdrop, not on the framed box, so its own object is the root of
    // the whole modal panel.
    auto* help = root->AddComponent<HelpPanelController>();
    Localize(PlacedText(box, "Title", "Help", theme.fontSizes.heading, engine::TextAnchor::MiddleCenter,
                        theme.colors.accent, {0.5f, 1}, {0, -56}, {900, 72}),
             "help");
    engine::Text* text =
        Localize(PlacedText(box, "HelpText", "", theme.fontSizes.body, engine::TextAnchor::UpperLeft,
                            theme.colors.text, {0.5f, 0.5f}, {0, 10}, {880, 300}),
                 "my_levels_help_text");
    // The help text's length depends on the language, so its size may drop to 18 to stay within
    // the 880 × 300 box.
    text->SetBestFit(true, 18, theme.fontSizes.body);
    help->HelpText = text;
    help->BackButton =
        Localize(PlacedButton(box, "BackButton", "Back", {0.5f, 0}, {0, 70}, {260, 88}), "back");
    return help;
}

// A text field whose placeholder shows the text of `key` (authored as `placeholder`).
engine::InputField* Field(SceneObject* box, const char* name, const char* key, const std::string& placeholder,
                          float y) {
    engine::InputField* field = engine::ui::CreateInputField(box, name, placeholder);
    // The placeholder is a child object found by name. If the field has none by that name, the
    // field still works and just goes without a localised hint.
    if (SceneObject* hint = field->sceneObject()->Find("Placeholder"))
        Localize(hint->GetComponent<engine::Text>(), key);
    field->rectTransform()->Place({0.5f, 1}, {0, y}, {840, 80});
    // A default that callers may override after the call, as the upload form does for the
    // description and the nickname.
    field->characterLimit = 64;
    return field;
}

UploadLevelController* UploadPanel(SceneObject* parent) {
    const engine::Theme& theme = engine::Theme::Get();
    const auto [root, box] = CommonTemplates::CreateModalPanel(parent, "UploadLevelPanel", {1000, 640});
    // Opaque behind the panel's body, as the terms' is: the screen's header would show through the form.
    if (auto* backdrop = root->GetComponent<engine::Image>()) backdrop->color = theme.colors.background;
    auto* upload = root->AddComponent<UploadLevelController>();
    Localize(
        PlacedText(box, "Title", "Send your level for review", theme.fontSizes.heading,
                   engine::TextAnchor::MiddleCenter, theme.colors.accent, {0.5f, 1}, {0, -52}, {920, 64}),
        "upload_level_title")
        ->SetBestFit(true, 24, theme.fontSizes.heading);
    upload->LevelNameInputField = Field(box, "LevelNameInputField", "level_name", "Level name", -140);
    upload->ShortDescriptionInputField =
        Field(box, "ShortDescriptionInputField", "short_description", "Short description", -236);
    upload->ShortDescriptionInputField->characterLimit = 200;
    // Up to 200 characters: wrapped over the field's lines and made smaller as needed, never past its edges.
    if (engine::Text* text = upload->ShortDescriptionInputField->textComponent.get()) {
        text->SetHorizontalOverflow(engine::HorizontalWrapMode::Wrap);
        text->SetVerticalOverflow(engine::VerticalWrapMode::Truncate);
        text->SetBestFit(true, 12, theme.fontSizes.body);
        text->rectTransform()->StretchWithMargins(20, 4, 20, 4);
    }
    upload->YourNameInputField = Field(box, "YourNameInputField", "your_nickname", "Your nickname", -332);
    // Replaces the limit of 64 that Field has just set.
    upload->YourNameInputField->characterLimit = 32;
    upload->LevelVerifyProbabilityText =
        PlacedText(box, "LevelVerifyProbabilityText", "", theme.fontSizes.body,
                   engine::TextAnchor::MiddleCenter, theme.colors.textDim, {0.5f, 1}, {0, -420}, {840, 56});
    upload->NoWayText = Localize(PlacedText(box, "NoWayText", "The solver finds no way to a finish.", 20,
                                            engine::TextAnchor::MiddleCenter, Color(1, 0.55f, 0.4f, 1),
                                            {0.5f, 1}, {0, -478}, {840, 30}),
                                 "no_way_to_finish");
    upload->NoWayText->SetBestFit(true, 12, 20);
    // Hidden from the start, so the form makes no claim about the level until the warning is
    // switched on through `NoWayText`.
    upload->NoWayText->sceneObject()->SetActive(false);
    upload->BackButton =
        Localize(PlacedButton(box, "BackButton", "Back", {0, 0}, {40, 40}, {260, 88}), "back");
    upload->TermsOfUseButton = Localize(
        PlacedButton(box, "TermsOfUseButton", "Terms of use", {0.5f, 0}, {0, 40}, {300, 88}), "terms_of_use");
    upload->UploadButton = Localize(
        PlacedButton(box, "UploadButton", "Send", {1, 0}, {-40, 40}, {260, 88}, &CreateColor), "upload");

    // Over the whole form while the upload runs: it swallows every press, so the form can't be left or
    // sent twice before the answer.
    engine::Image* busy = engine::ui::CreateImage(root, "LevelUploadingPanel", Color(0, 0, 0, 0.7f));
    Localize(
        PlacedText(busy->sceneObject(), "Text", "Sending your level…", theme.fontSizes.heading,
                   engine::TextAnchor::MiddleCenter, theme.colors.text, {0.5f, 0.5f}, {0, 0}, {900, 100}),
        "level_uploading");
    // Starts inactive; left active, it would block the form from the moment it opens. It is a
    // child of the backdrop, made after the box, so when shown it covers the buttons too.
    busy->sceneObject()->SetActive(false);
    upload->LevelUploadingPanel = busy->sceneObject();
    return upload;
}

TermsOfUseBuildingGameController* TermsPanel(SceneObject* parent) {
    const engine::Theme& theme = engine::Theme::Get();
    // Larger than the upload form it opens over, so none of the form shows around it.
    const auto [root, box] = CommonTemplates::CreateModalPanel(parent, "TermsOfUsePanel", {1040, 680});
    // The panel's body lets light through: an opaque backdrop keeps the form from showing through it.
    if (auto* backdrop = root->GetComponent<engine::Image>()) backdrop->color = theme.colors.background;
    auto* terms = root->AddComponent<TermsOfUseBuildingGameController>();
    Localize(
        PlacedText(box, "Title", "Terms of use", theme.fontSizes.heading, engine::TextAnchor::MiddleCenter,
                   theme.colors.accent, {0.5f, 1}, {0, -56}, {900, 72}),
        "terms_of_use");
    // The authored text is empty, so the terms appear only once the string for "terms_of_use_text"
    // is applied.
    Localize(PlacedText(box, "Text", "", theme.fontSizes.body, engine::TextAnchor::UpperLeft,
                        theme.colors.text, {0.5f, 0.5f}, {0, 10}, {940, 380}),
             "terms_of_use_text")
        ->SetBestFit(true, 18, theme.fontSizes.body);
    terms->BackButton =
        Localize(PlacedButton(box, "BackButton", "Back", {0.5f, 0}, {0, 70}, {260, 88}), "back");
    return terms;
}

}  // namespace

engine::Template<MyLevelItem> MyLevelItemTemplate() {
    // The lambda captures nothing and reads the theme when it runs, so the template can outlive
    // this call and be instantiated any number of times. Without a parent the item becomes a root
    // object.
    return engine::Template<MyLevelItem>([](SceneObject* parent) {
        const engine::Theme& theme = engine::Theme::Get();
        SceneObject* root = parent ? parent->CreateChild("LevelItem") : SceneObject::Create("LevelItem");
        engine::EnsureRectTransform(root);
        auto* image = root->AddComponent<engine::Image>();
        image->sprite = theme.whiteSprite;
        image->color = NoPreviewColor;
        auto* button = root->AddComponent<engine::Button>();
        // The preview image doubles as the button's graphic, so the whole tile is the press area.
        // That is why the strip, the mark and their texts all turn raycastTarget off: any of them
        // would otherwise take presses from the button.
        button->targetGraphic = image;

        engine::Image* strip = engine::ui::CreateImage(root, "TitleBar", Color(0, 0, 0, 0.55f));
        strip->raycastTarget = false;
        engine::RectTransform* rt = strip->rectTransform();
        rt->anchorMin = {0, 0};
        rt->anchorMax = {1, 0};
        rt->pivot = {0.5f, 0};
        rt->sizeDelta = {0, 44};
        rt->anchoredPosition = {0, 0};
        engine::Text* title =
            engine::ui::CreateText(strip->sceneObject(), "TitleText", "", theme.fontSizes.small,
                                   engine::TextAnchor::MiddleCenter, theme.colors.text);
        title->SetBestFit(true, 16, theme.fontSizes.small);
        title->raycastTarget = false;

        engine::Image* mark = engine::ui::CreateSpriteImage(root, "Uploaded", theme.roundSprite, true);
        mark->color = Color(0.22f, 0.64f, 0.34f, 0.92f);
        mark->raycastTarget = false;
        // In the 144-high tile the mark spans 104 to 138 and the title strip 0 to 44, which leaves
        // 60 units of clear preview between them.
        mark->rectTransform()->Place({0.5f, 1}, {0, -6}, {200, 34});
        engine::Text* uploaded =
            Localize(engine::ui::CreateText(mark->sceneObject(), "UploadedText", "Sent for review", 18,
                                            engine::TextAnchor::MiddleCenter, theme.colors.text),
                     "level_uploaded");
        uploaded->SetBestFit(true, 12, 18);
        uploaded->raycastTarget = false;

        auto* item = root->AddComponent<MyLevelItem>();
        item->TitleText = title;
        item->UploadedMark = mark->sceneObject();
        // A new item shows as not sent; whoever fills it in switches the mark on through
        // `UploadedMark`.
        mark->sceneObject()->SetActive(false);
        return item;
    });
}

void BuildBuildingGameMyLevelsScene(engine::Scene& scene) {
    (void)scene;
    const engine::Theme& theme = engine::Theme::Get();
    CommonTemplates::ScreenCanvas screen = CommonTemplates::CreateScreenCanvas("Canvas");
    // Everything below hangs from the canvas, so without one the scene is left without widgets or
    // controller.
    if (!screen.canvas) return;
    parts::SkyBackdrop(screen);
    SceneObject* safe = screen.safeArea->sceneObject();
    engine::Text* loading = CommonTemplates::CreateLoadingText(screen);

    engine::Button* back = Localize(parts::HeaderButton(safe, "BackButton", "Back", true), "back");
    Localize(parts::HeaderTitle(safe, "My levels"), "my_levels");
    engine::Button* help = Localize(parts::HeaderButton(safe, "HelpButton", "Help", false), "help");
    // From here on, creation order is drawing order under the safe area: the list, the create
    // button and the empty-list hint come first, so the actions bar and the modal panels cover
    // them.
    engine::ScrollRect* levels =
        parts::GridScrollView(safe, "Levels", ItemSize, 5, {16, 16}, 24, 112, 24, 116);
    engine::Button* create = Localize(
        PlacedButton(safe, "CreateLevelButton", "Create level", {0.5f, 0}, {0, 16}, {380, 88}, &CreateColor),
        "create_level");
    engine::Text* empty = Localize(
        PlacedText(safe, "EmplyLevelsHelpText", "", theme.fontSizes.heading, engine::TextAnchor::MiddleCenter,
                   theme.colors.textDim, {0.5f, 0.5f}, {0, 0}, {1000, 220}),
        // A desktop player clicks where a phone's taps.
        engine::Application::isMobilePlatform() ? "empty_levels_help" : "empty_levels_help_desktop");
    empty->SetBestFit(true, 20, theme.fontSizes.heading);

    LevelActionsController* actions = ActionsPanel(safe);
    HelpPanelController* helpPanel = HelpPanel(safe);
    UploadLevelController* upload = UploadPanel(safe);
    // After the form, so it draws over it.
    TermsOfUseBuildingGameController* terms = TermsPanel(safe);

    // Added last, when every widget it refers to exists. The pointers it gets here are its only
    // link to them in this function, so a new widget has to be both built above and assigned
    // below.
    auto* controller = screen.canvas->sceneObject()->AddComponent<BuildingGameMyLevelsSceneController>();
    controller->BackButton = back;
    controller->CreateLevelButton = create;
    controller->HelpButton = help;
    controller->SceneTransitionController = screen.transition;
    controller->LoadingText = loading;
    controller->EmplyLevelsHelpText = empty;
    controller->ScrollRect = levels;
    // Hands over the recipe only; no list item is created here. The same goes for the message
    // alert below.
    controller->LevelItem = MyLevelItemTemplate();
    controller->LevelActionsController = actions;
    controller->HelpPanelController = helpPanel;
    controller->UploadLevelController = upload;
    controller->TermsOfUseController = terms;
    controller->MessageAlertTemplate = CommonTemplates::MessageAlert();
}

}  // namespace Skyhop
