/*
 * Builds the level screen as one canvas with a chooser of eight coloured tiles and eight hidden
 * level lists, one per group. The group index ties them together: it picks a tile's name and
 * colour, a list's heading and levels, and the slots in the navigation component. The tiles come
 * first, because the later loop reads them back to find their progress texts. Navigation receives
 * the chooser, the list controllers and each list's own back button, and shares one loading text
 * and one transition with the lists.
 */
#include "scenes/Levels2018Scene.h"

#include <string>

#include "engine/ui/Button.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiFactory.h"
#include "game/Levels2018Navigation.h"
#include "game/MainSeriesLists.h"
#include "scenes/CommonTemplates.h"
#include "scenes/LevelScreenParts.h"

namespace Skyhop {

namespace {
using CommonTemplates::Localize;
using engine::Color;
using engine::SceneObject;
namespace parts = LevelScreenParts;

// Easy greens through warm oranges to the hard purples of the last groups.
constexpr Color GroupColors[GroupsLevelsController::GroupCount] = {
    {0.24f, 0.62f, 0.30f, 1}, {0.42f, 0.64f, 0.22f, 1}, {0.72f, 0.60f, 0.12f, 1}, {0.86f, 0.50f, 0.14f, 1},
    {0.86f, 0.36f, 0.18f, 1}, {0.80f, 0.24f, 0.30f, 1}, {0.64f, 0.24f, 0.52f, 1}, {0.42f, 0.28f, 0.70f, 1}};

// The index counts from 0 but the object name from 1, so index 2 gives Levels_3_Group_Button in
// the third colour; an index outside 0 to 7 would read past GroupColors. The counter must keep the
// name PassedText, since the scene builder looks it up by that name.
engine::Button* GroupButton(SceneObject* parent, int index) {
    engine::Button* button = parts::TintedButton(
        parent, "Levels_" + std::to_string(index + 1) + "_Group_Button", "", GroupColors[index]);
    if (engine::Text* label = engine::ui::ButtonLabel(button)) {
        label->SetBestFit(true, 24, 44);
        label->rectTransform()->StretchWithMargins(20, 56, 20, 20);
    }
    engine::Text* passed = engine::ui::CreateText(button->sceneObject(), "PassedText", "",
                                                  engine::Theme::Get().fontSizes.small,
                                                  engine::TextAnchor::MiddleCenter, engine::Theme::Get().colors.text);
    passed->rectTransform()->Place({0.5f, 0}, {0, 34}, {240, 40});
    passed->raycastTarget = false;
    return button;
}
}  // namespace

void BuildLevels2018Scene(engine::Scene& scene) {
    (void)scene;
    CommonTemplates::ScreenCanvas screen = CommonTemplates::CreateScreenCanvas("Canvas");
    // Everything below hangs from this canvas, so without one nothing more is built.
    if (!screen.canvas) return;
    parts::SkyBackdrop(screen);
    SceneObject* safe = screen.safeArea->sceneObject();
    engine::Text* loading = CommonTemplates::CreateLoadingText(screen);

    // The chooser: eight big coloured tiles, easy to hard.
    engine::RectTransform* chooserRoot = engine::ui::CreateRect(safe, "Chooser");
    SceneObject* chooserObject = chooserRoot->sceneObject();
    auto* chooser = chooserObject->AddComponent<GroupsLevelsController>();
    chooser->BackButton = Localize(parts::HeaderButton(chooserObject, "BackButton", "Back", true), "back");
    Localize(parts::HeaderTitle(chooserObject, "Choose a group of levels"), "choose_level_group");
    engine::ScrollRect* groups =
        parts::GridScrollView(chooserObject, "Groups", {270, 200}, 4, {24, 24}, 24, 24, 24, 120);
    if (auto* grid = groups->content->sceneObject()->GetComponent<engine::GridLayoutGroup>())
        grid->padding = {8, 8, 56, 16};
    chooser->ScrollRect = groups;
    SceneObject* tiles = groups->content->sceneObject();
    // Each field takes the index one below its number, because that index also picks the tile's
    // name and colour and its place in the grid.
    chooser->Levels_1_Group_Button = GroupButton(tiles, 0);
    chooser->Levels_2_Group_Button = GroupButton(tiles, 1);
    chooser->Levels_3_Group_Button = GroupButton(tiles, 2);
    chooser->Levels_4_Group_Button = GroupButton(tiles, 3);
    chooser->Levels_5_Group_Button = GroupButton(tiles, 4);
    chooser->Levels_6_Group_Button = GroupButton(tiles, 5);
    chooser->Levels_7_Group_Button = GroupButton(tiles, 6);
    chooser->Levels_8_Group_Button = GroupButton(tiles, 7);

    // Sits on the canvas rather than on the chooser or a list, so switching one of those off
    // leaves it running.
    auto* navigation = screen.canvas->sceneObject()->AddComponent<Levels2018Navigation>();
    navigation->Chooser = chooser;
    navigation->SceneTransitionController = screen.transition;
    navigation->LoadingText = loading;

    // One list per group, each waking the first time its group is opened.
    const auto lists = MainSeriesGroupLists();
    const engine::Template<LevelInfoPanel> item = parts::LevelItemTemplate(parts::LevelItemStyle::Card);
    for (int i = 0; i < GroupsLevelsController::GroupCount; ++i) {
        engine::RectTransform* listRoot =
            engine::ui::CreateRect(safe, "Levels_" + std::to_string(i + 1) + "_List");
        SceneObject* listObject = listRoot->sceneObject();
        // Switched off before the controller is added, so the controller does not wake until the
        // list is opened, when its fields below are already filled.
        listObject->SetActive(false);
        engine::Button* listBack =
            Localize(parts::HeaderButton(listObject, "BackButton", "Back", true), "back");
        parts::HeaderTitle(listObject, GroupsLevelsController::GroupLabel(i));
        engine::Button* home =
            Localize(parts::HeaderButton(listObject, "MainMenuButton", "Main menu", false, 260), "main_menu");
        engine::ScrollRect* levels =
            parts::GridScrollView(listObject, "Levels", {224, 236}, 5, {20, 20}, 24, 12, 24, 116);

        auto* controller = listObject->AddComponent<LevelsSceneController>();
        // The controller's BackButton is the main menu button, which leaves the scene; the button
        // labelled Back goes to navigation instead, to return to the chooser.
        controller->BackButton = home;
        controller->SceneTransitionController = screen.transition;
        controller->LoadingText = loading;
        controller->Levels = lists[std::size_t(i)];
        controller->MessageAlertTemplate = CommonTemplates::MessageAlert();
        controller->LevelItem = item;
        controller->ScrollRect = levels;
        controller->WatchVideoPanelController = parts::WatchVideoPanel(
            listObject, "watch_video_unlock_level_question", "watch_video_unlock_level_done");

        navigation->Lists[std::size_t(i)] = controller;
        // Relies on the tile fields having been assigned above. A missing tile or PassedText
        // leaves this group's slot untouched, and the list itself still works.
        if (engine::Button* tile = chooser->GroupButtons()[std::size_t(i)].get())
            if (SceneObject* passed = tile->sceneObject()->Find("PassedText"))
                navigation->GroupPassedTexts[std::size_t(i)] = passed->GetComponent<engine::Text>();
        navigation->ListBackButtons[std::size_t(i)] = listBack;
    }
}

}  // namespace Skyhop
