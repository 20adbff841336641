/*
 * Builds the object tree of the level builder: the play world with its editing tool, the canvas
 * with its HUD and modal panels, and the object whose components run the builder. Each helper
 * makes one part and either returns it or stores it in the canvas controller's fields;
 * BuildBuildLevelScene calls them and wires the results together. The canvas is filled first and
 * then handed as a whole to the level controller. The tool, the palette and the level controller
 * share one terrain, so they all work on the same map. What happens on a press is left to the
 * behaviours added here.
 */
#include "scenes/BuildLevelScene.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "builder/BlocksPanelController.h"
#include "builder/BuildDesktopControls.h"
#include "builder/BuildLevelCanvasController.h"
#include "builder/BuildLevelContoller.h"
#include "builder/BuildWayHint.h"
#include "builder/BuildingGameHelpController.h"
#include "engine/core/Application.h"
#include "engine/data/Resources.h"
#include "engine/kit/KitInput.h"
#include "engine/kit/TouchControlsGate.h"
#include "engine/render/MeshComponents.h"
#include "engine/render/MeshShapes.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/UiFactory.h"
#include "game/BlockCatalogue.h"
#include "game/SceneUtils.h"
#include "scenes/CommonTemplates.h"
#include "scenes/LevelGhostsLayout.h"
#include "scenes/LevelScene.h"
#include "scenes/LevelScreenParts.h"
#include "scenes/PlayerControls.h"
#include "voxel/BlockHighlight.h"
#include "voxel/CollisionDetector.h"
#include "voxel/FP_EditController.h"
#include "voxel/PlayerTeleportationController.h"
#include "voxel/VoxelLoader.h"

namespace Skyhop::BuildingGame {

namespace {

using engine::Color;
using engine::SceneObject;
using engine::Vector2;
using engine::Vector3;
using LevelScreenParts::Localize;

// The start marker: a post and an arrow head flat on the ground, pointing along the start's heading (+z).
// The start is the player's centre, 0.9 above the feet, so the marker sits that far below its object.
SceneObject* BuildStartArrow(engine::Scene& scene) {
    SceneObject* arrow = scene.CreateObject("StartPositionArrow");
    SceneObject* shape = arrow->CreateChild("Shape");
    shape->transform().SetLocalPosition({0, -0.9f, 0});
    auto mesh = std::make_shared<engine::Mesh>();
    // The boxes are given as centre and size: a height of 0.06 centred at 0.03 rests on y = 0 of
    // the shape, and the shaft runs from z = -0.45 to 0.15.
    engine::AppendBox(*mesh, {0, 0.03f, -0.15f}, {0.18f, 0.06f, 0.6f});  // the shaft
    // Four slabs form a stepped triangle. Their widths are 0.6, 0.46, 0.32 and 0.18 at z = 0.2,
    // 0.29, 0.38 and 0.47; each is 0.09 deep, the same as the step, so they touch without
    // overlapping.
    for (int i = 0; i < 4; ++i) {
        const float w = 0.6f - 0.14f * float(i);
        engine::AppendBox(*mesh, {0, 0.03f, 0.2f + 0.09f * float(i)}, {w, 0.06f, 0.09f});  // the head
    }
    engine::AppendBox(*mesh, {0, 0.6f, -0.15f}, {0.06f, 1.2f, 0.06f});  // a post to find it from afar
    shape->AddComponent<engine::MeshFilter>()->SetSharedMesh(mesh);
    auto material = std::make_shared<engine::Material>("StartArrow");
    material->color = {0.15f, 0.85f, 0.35f, 1};
    shape->AddComponent<engine::MeshRenderer>()->SetSharedMaterial(material);
    return arrow;
}

// A cross of two thin bars in the middle of the screen.
engine::Image* BuildCrosshair(SceneObject* parent) {
    // The root is fully transparent and only holds the bars together, so the cross can be handled
    // as one object.
    engine::Image* root = engine::ui::CreateImage(parent, "CrossImage", Color(1, 1, 1, 0));
    root->rectTransform()->Place({0.5f, 0.5f}, {0, 0}, {36, 36});
    // The cross lies over the middle of the screen, so neither the root nor the bars may catch a
    // press meant for something behind them.
    root->raycastTarget = false;
    for (auto [name, size] : {std::pair{"Horizontal", Vector2{36, 4}}, std::pair{"Vertical", Vector2{4, 36}}}) {
        // The colour is the controller's constant, so the scene and the controller cannot drift
        // apart on it.
        engine::Image* bar =
            engine::ui::CreateImage(root->sceneObject(), name, BuildLevelContoller::CrosshairColor);
        bar->rectTransform()->Place({0.5f, 0.5f}, {0, 0}, size);
        bar->raycastTarget = false;
    }
    return root;
}

// Returns null both when the resource is missing and when its bytes do not decode as a picture.
// Nothing is logged here, so a caller has to cope with a null texture.
std::shared_ptr<engine::Texture2D> LoadPicture(const std::string& path) {
    std::optional<std::vector<std::uint8_t>> bytes = engine::Resources::LoadBytes(path, "png");
    if (!bytes) return nullptr;
    auto texture = std::make_shared<engine::Texture2D>();
    if (!texture->LoadImage(*bytes)) return nullptr;
    return texture;
}

// The current kind's button: a frame with the kind's icon; opens the palette.
engine::Button* BuildCurrentBlockButton(SceneObject* parent, const std::shared_ptr<engine::Texture2D>& icons) {
    engine::Button* button = engine::ui::CreateButton(parent, "CurrentBlockButton", "");
    button->rectTransform()->Place({0, 1}, {28, -16}, {120, 120});
    SceneObject* icon = engine::ui::CreateRect(button->sceneObject(), "Icon")->sceneObject();
    icon->GetComponent<engine::RectTransform>()->StretchWithMargins(12, 12, 12, 12);
    auto* image = icon->AddComponent<engine::RawImage>();
    image->texture = icons;
    // The texture is the whole icon sheet and uvRect cuts one icon out of it. The button starts
    // with the rectangle of 0, 0.
    image->uvRect = BlocksPanelController::ItemRect(0, 0);
    image->raycastTarget = false;
    // The kind's name under its picture.
    engine::Text* name =
        engine::ui::CreateText(button->sceneObject(), "BlockNameText", "", 18,
                               engine::TextAnchor::MiddleCenter, engine::Theme::Get().colors.text);
    name->rectTransform()->Place({0.5f, 0}, {0, -30}, {140, 28});
    name->SetBestFit(true, 12, 18);
    name->raycastTarget = false;
    return button;
}

engine::Button* SmallButton(SceneObject* parent, const char* name, const std::string& label, Vector2 anchor,
                            Vector2 position) {
    engine::Button* b = engine::ui::CreateButton(parent, name, label);
    b->rectTransform()->Place(anchor, position, {150, 84});
    return b;
}

// The pause panel's buttons: five of them fit a column, "Show me the way" the fifth while trying the level.
constexpr float MenuButtonHeight = 72;

// Fills the pause panel's fields in canvas, the building menu on the left and the game menu on the
// right. The button added later by BuildBuildLevelScene relies on BuildingMenuPanel being set
// here.
void BuildPausePanel(SceneObject* safe, BuildLevelCanvasController& canvas) {
    const engine::Theme& theme = engine::Theme::Get();
    const CommonTemplates::ModalPanel pause =
        CommonTemplates::CreateModalPanel(safe, "PausePanel", {1000, 560}, "Frame");
    SceneObject* f = pause.box;
    engine::Text* title =
        Localize(engine::ui::CreateText(f, "Title", "Pause", theme.fontSizes.title,
                                        engine::TextAnchor::MiddleCenter, theme.colors.accent),
                 "pause");
    title->rectTransform()->Place({0.5f, 1}, {0, -16}, {900, 72});

    auto column = [&](const char* name, float x) {
        engine::VerticalLayoutGroup* group = engine::ui::CreateVerticalGroup(f, name);
        // At x = -235 and 235 with a width of 440 the columns span -455 to -15 and 15 to 455,
        // which leaves 30 between them inside the 1000 wide box. The height of 420 takes five
        // buttons: 5 x 72 plus 4 gaps of 10 make 400.
        group->rectTransform()->Place({0.5f, 1}, {x, -110}, {440, 420});
        group->rectTransform()->pivot = {0.5f, 1};
        group->spacing = 10;
        return group->sceneObject();
    };
    SceneObject* building = column("BuildingMenuPanel", -235);
    SceneObject* game = column("GameMenuPanel", 235);
    auto button = [&](SceneObject* parent, const char* name, const std::string& label) {
        engine::Button* b = engine::ui::CreateButton(parent, name, label);
        // Only the size is set, because the column's layout group decides the position from the
        // order in which the buttons are created.
        b->rectTransform()->sizeDelta = {440, MenuButtonHeight};
        return b;
    };
    // The canvas gets the root of the modal panel and not its box, so switching it on or off takes
    // the whole panel along.
    canvas.PausePanel = pause.root;
    canvas.BuildingMenuPanel = building;
    canvas.GameMenuPanel = game;
    // The builder names the current mode on it.
    canvas.ToggleGameModeButton = button(building, "ToggleGameModeButton", "Building");
    canvas.SetStartingPositionButton =
        Localize(button(building, "SetStartingPositionButton", "Set start here"), "set_starting_position");
    canvas.ToStartingPositionButton =
        Localize(button(building, "ToStartingPositionButton", "Back to start"), "to_starting_position");
    canvas.HelpButton = Localize(button(building, "HelpButton", "Help"), "help");
    canvas.ResumeButton = Localize(button(game, "ResumeButton", "Resume"), "resume");
    canvas.SettingsButton = Localize(button(game, "SettingsButton", "Settings"), "settings");
    canvas.ExitAndSaveButton = Localize(button(game, "ExitAndSaveButton", "Save and exit"), "save_and_exit");
    canvas.ExitButton = Localize(button(game, "ExitButton", "Exit"), "exit");

    // Below the columns: the map's way to the upload minimum.
    engine::Image* bar = engine::ui::CreateImage(f, "UploadSizeBar", Color(0, 0, 0, 0.35f));
    bar->rectTransform()->Place({0.5f, 0}, {-235, 14}, {440, 22});
    bar->raycastTarget = false;
    engine::Image* fill = engine::ui::CreateImage(bar->sceneObject(), "Fill", theme.colors.accent);
    fill->rectTransform()->Stretch();
    // The fill first stretches over the bar and then has its right anchor pulled to the left edge,
    // so it starts with no width. The share shown is anchorMax.x: a value of 0.5 would fill 220 of
    // the bar's 440.
    fill->rectTransform()->anchorMax = {0, 1};
    fill->raycastTarget = false;
    canvas.UploadSizeFill = fill->rectTransform();
    engine::Text* size = engine::ui::CreateText(f, "UploadSizeText", "", 20, engine::TextAnchor::MiddleLeft,
                                                theme.colors.text);
    // The bar sits under the left column and this text under the right one, at the same offsets of
    // 235 from the middle.
    size->rectTransform()->Place({0.5f, 0}, {235, 10}, {440, 30});
    size->SetBestFit(true, 12, 20);
    size->raycastTarget = false;
    canvas.UploadSizeText = size;
}

// One palette item: the kind's icon, pressed as a whole.
engine::Template<BlockItem> BlockItemTemplate() {
    // The template is a build function: each call makes a new item, under parent when there is one
    // and free-standing when parent is null.
    return engine::Template<BlockItem>([](SceneObject* parent) {
        SceneObject* root = parent ? parent->CreateChild("BlockItem") : SceneObject::Create("BlockItem");
        engine::EnsureRectTransform(root);
        auto* picture = root->AddComponent<engine::RawImage>();
        auto* button = root->AddComponent<engine::Button>();
        // An item has no frame or label of its own, so the icon is also the graphic the button
        // works with.
        button->targetGraphic = picture;
        return root->AddComponent<BlockItem>();
    });
}

// terrain must not be null and should already have its block dictionary, because the number of
// palette items is taken from it here and not updated later in this function.
BlocksPanelController* BuildBlocksPanel(SceneObject* safe, Cubist::VoxelTerrain* terrain,
                                        const std::shared_ptr<engine::Texture2D>& icons) {
    const engine::Theme& theme = engine::Theme::Get();
    const auto [root, p] = CommonTemplates::CreateModalPanel(safe, "BlocksPanel", {1100, 640});
    engine::Text* title =
        Localize(engine::ui::CreateText(p, "Title", "Blocks", theme.fontSizes.heading,
                                        engine::TextAnchor::MiddleCenter, theme.colors.text),
                 "blocks");
    title->rectTransform()->Place({0.5f, 1}, {0, -14}, {700, 64});
    // The grid keeps 120 free at the bottom for the Back button, which reaches up to 20 + 88 =
    // 108, and 90 at the top for the title, which ends at 14 + 64 = 78.
    engine::ScrollRect* scroll =
        LevelScreenParts::GridScrollView(p, "BlocksScroll", {112, 112}, 8, {14, 14}, 24, 120, 24, 90);
    engine::Button* back = Localize(engine::ui::CreateButton(p, "BackButton", "Back"), "back");
    back->rectTransform()->Place({0.5f, 0}, {0, 20}, {theme.metrics.buttonWidth, 88});

    engine::Text* name = engine::ui::CreateText(p, "BlockNameText", "", theme.fontSizes.body,
                                                engine::TextAnchor::MiddleLeft, theme.colors.text);
    name->rectTransform()->Place({0, 0}, {24, 20}, {330, 88});
    name->SetBestFit(true, 16, theme.fontSizes.body);
    name->raycastTarget = false;

    auto* palette = root->AddComponent<BlocksPanelController>();
    palette->BlockNameText = name;
    palette->BackButton = back;
    palette->Texture = icons;
    palette->ScrollRect = scroll;
    palette->BlockItemView = BlockItemTemplate();
    palette->Terrain = terrain;
    // This is the tiling of the icon sheet, not the terrain's AtlasTiling, since Texture above is
    // the icon sheet. The two have to be changed together.
    palette->Tiling = BlockCatalogue::IconTiling;
    // One item per shipped kind: the walk stops at BlocksCount - 1.
    const std::size_t kinds = terrain->blockDictionary ? terrain->blockDictionary->size() : 0;
    // With 30 kinds BlocksCount is 31. Without a dictionary kinds is 0 and BlocksCount is 1, which
    // leaves the palette empty.
    palette->BlocksCount = std::int32_t(kinds) + 1;
    return palette;
}

// The help slides: a picture of the builder and a line of text each.
BuildingGameHelpController* BuildHelpPanel(SceneObject* safe) {
    const engine::Theme& theme = engine::Theme::Get();
    const auto [root, p] = CommonTemplates::CreateModalPanel(safe, "HelpPanel", {1100, 660});
    SceneObject* slides = engine::ui::CreateRect(p, "Slides")->sceneObject();
    // The margins of 120 leave room for the arrows at the sides and the Back button at the bottom:
    // each takes an offset of 20 plus a size of 88, which makes 108.
    slides->GetComponent<engine::RectTransform>()->StretchWithMargins(120, 120, 120, 24);

    auto* help = root->AddComponent<BuildingGameHelpController>();
    // A desktop player has no joystick or Place button on screen: their slides speak of mouse and keys.
    const char* phoneKeys[] = {"builder_help_move", "builder_help_place", "builder_help_start",
                               "builder_help_test"};
    const char* desktopKeys[] = {"builder_help_move_desktop", "builder_help_place_desktop",
                                 "builder_help_start_desktop", "builder_help_test_desktop"};
    const char* const* keys = engine::Application::isMobilePlatform() ? phoneKeys : desktopKeys;
    // Slide i takes keys[i] and picture number i + 1, so the first phone slide pairs
    // "builder_help_move" with "Help/BuilderHelp1". Another slide needs a higher count here, a key
    // in both lists and a picture for phone and desktop. The order of creation is the order in
    // Slides.
    for (int i = 0; i < 4; ++i) {
        SceneObject* slide = engine::ui::CreateRect(slides, "Slide" + std::to_string(i + 1))->sceneObject();
        slide->GetComponent<engine::RectTransform>()->Stretch();
        SceneObject* picture = engine::ui::CreateRect(slide, "Picture")->sceneObject();
        picture->GetComponent<engine::RectTransform>()->Place({0.5f, 1}, {0, 0}, {640, 360});
        picture->GetComponent<engine::RectTransform>()->pivot = {0.5f, 1};
        auto* image = picture->AddComponent<engine::RawImage>();
        image->texture =
            LoadPicture(std::string(engine::Application::isMobilePlatform() ? "Help/BuilderHelp"
                                                                            : "Help/BuilderHelpDesktop") +
                        std::to_string(i + 1));
        image->raycastTarget = false;
        // A picture that did not load leaves a dark plate in its place, and the slide still shows
        // its text.
        if (!image->texture) image->color = Color(0.05f, 0.07f, 0.12f, 1);
        engine::Text* text =
            Localize(engine::ui::CreateText(slide, "Text", "", theme.fontSizes.body,
                                            engine::TextAnchor::MiddleCenter, theme.colors.text),
                     keys[i]);
        // The text begins 372 below the top of the slide: the picture's height of 360 and a gap of
        // 12.
        text->rectTransform()->StretchWithMargins(0, 0, 0, 372);
        text->SetBestFit(true, 18, theme.fontSizes.body);
        help->Slides.emplace_back(slide);
    }
    // p comes from a structured binding, which a lambda cannot capture by a plain [&] before
    // C++20; p = p makes an ordinary variable of it.
    auto arrow = [&, p = p](const char* name, const char* label, Vector2 anchor, float x) {
        engine::Button* b = engine::ui::CreateButton(p, name, label);
        // Raised 40 above the middle of the panel, towards the picture in the upper part of the
        // slide.
        b->rectTransform()->Place(anchor, {x, 40}, {88, 88});
        return b;
    };
    help->PreviousButton = arrow("PreviousButton", "<", {0, 0.5f}, 20);
    help->NextButton = arrow("NextButton", ">", {1, 0.5f}, -20);
    engine::Button* back = Localize(engine::ui::CreateButton(p, "BackButton", "Back"), "back");
    back->rectTransform()->Place({0.5f, 0}, {0, 20}, {theme.metrics.buttonWidth, 88});
    help->BackButton = back;
    engine::Text* number = engine::ui::CreateText(p, "SlideNumberText", "", theme.fontSizes.body,
                                                  engine::TextAnchor::MiddleLeft, theme.colors.text);
    number->rectTransform()->Place({0, 0}, {150, 20}, {160, 88});
    number->raycastTarget = false;
    help->SlideNumberText = number;
    return help;
}

}  // namespace

void BuildBuildLevelScene(engine::Scene& scene) {
    const engine::Theme& theme = engine::Theme::Get();

    // Everything below takes the player, the input, the camera and the terrain from this one
    // world, so it has to be built first.
    Skyhop::Level::PlayWorld world = Skyhop::Level::BuildPlayWorld(scene, SceneUtils::BuildLevelScene);
    SceneObject* player = world.player;
    engine::KitInput* input = world.input;
    Cubist::VoxelTerrain* terrain = world.terrain;
    // Finish blocks are drawn, so they are seen, aimed at and removed like the rest.
    auto* tool = player->AddComponent<engine::FP_EditController>();
    tool->Terrain = terrain;
    tool->mCamera = world.camera;
    // A held mouse button builds a row; the phone's buttons place one block a press.
    if (!engine::Application::isMobilePlatform()) tool->repeatInterval = 0.15f;

    SceneObject* arrow = BuildStartArrow(scene);
    scene.CreateObject("BlockHighlight")->AddComponent<Cubist::BlockHighlight>()->tool = tool;

    std::shared_ptr<engine::Texture2D> icons = LoadPicture(BlockCatalogue::IconsPath);
    // The icons may be null here; the button and the palette are then built all the same, only
    // without a picture. Both use this one texture object, so the wrap mode applies to both.
    if (icons) icons->wrapMode = engine::TextureWrapMode::Repeat;

    CommonTemplates::ScreenCanvas screen = CommonTemplates::CreateScreenCanvas("Canvas");
    if (screen.keys) screen.keys->SetEnabled(false);  // BuildDesktopControls knows the builder's states
    SceneObject* canvasObject = screen.canvas->sceneObject();
    SceneObject* safe = screen.safeArea->sceneObject();
    auto* canvas = canvasObject->AddComponent<BuildLevelCanvasController>();

    // The on-screen controls get a panel of their own, so the canvas can show or hide them with a
    // single object.
    SceneObject* controlsPanel = engine::ui::CreateRect(safe, "PlayerControlsPanel")->sceneObject();
    controlsPanel->GetComponent<engine::RectTransform>()->Stretch();
    engine::OnScreenControls controls = BuildPlayerControls(controlsPanel, input);
    canvas->PlayerControlsPanel = controlsPanel;
    // The mouse and keys place and fly on a desktop; the on-screen controls stay for a touch player.
    safe->AddComponent<engine::TouchControlsGate>()->controls = controls.root;
    // These two buttons belong to the on-screen controls made above; the canvas gets references to
    // them and makes none of its own.
    canvas->PlaceBlockButton = controls.button(engine::KitButton::PlaceBlock);
    canvas->DestroyBlockButton = controls.button(engine::KitButton::DestroyBlock);
    canvas->CrossImage = BuildCrosshair(safe);

    engine::Text* mode = engine::ui::CreateText(safe, "GameModeText", "", theme.fontSizes.heading,
                                                engine::TextAnchor::MiddleCenter, theme.colors.accent);
    // Between Undo / Redo on the left and the pause button on the right.
    mode->rectTransform()->Place({0.5f, 1}, {0, -20}, {300, 64});
    // Translated mode names differ in length. Best fit lets a long one shrink down to 20 to stay
    // within the 300 wide box.
    mode->SetBestFit(true, 20, theme.fontSizes.heading);
    mode->raycastTarget = false;
    canvas->GameModeText = mode;
    // Under the mode's name, so it is there while trying the level out and gone with the pause menu.
    engine::Text* noWay = Localize(
        engine::ui::CreateText(mode->sceneObject(), "NoWayText", "The solver finds no way to a finish.", 22,
                               engine::TextAnchor::MiddleCenter, Color(1, 0.55f, 0.4f, 1)),
        "no_way_to_finish");
    // The line may be wider than the name it belongs to: 760 against 300, centred, so it reaches
    // 230 past the name on either side.
    noWay->rectTransform()->Place({0.5f, 0}, {0, -8}, {760, 40});
    // Anchored to the bottom edge of the name but with the pivot on its own top edge, so the line
    // hangs below the name with a gap of 8.
    noWay->rectTransform()->pivot = {0.5f, 1};
    noWay->SetBestFit(true, 14, 22);
    noWay->raycastTarget = false;
    // A dark strip so the hints read over any sky or block.
    engine::Image* strip = engine::ui::CreateImage(safe, "KeyHints", Color(0, 0, 0, 0.45f));
    strip->rectTransform()->Place({0.5f, 0}, {0, 0}, {1280, 34});
    strip->raycastTarget = false;
    engine::Text* hints = engine::ui::CreateText(strip->sceneObject(), "KeyHintsText", "", 18,
                                                 engine::TextAnchor::MiddleCenter, theme.colors.text);
    hints->rectTransform()->StretchWithMargins(8, 2, 8, 2);
    hints->SetBestFit(true, 12, 18);
    hints->raycastTarget = false;
    // The text is a child of the strip, so hiding the strip hides both. The canvas gets the strip
    // to switch and the text to write to.
    canvas->KeyHints = strip->sceneObject();
    canvas->KeyHintsText = hints;

    canvas->CurrentBlockButton = BuildCurrentBlockButton(safe, icons);
    // Undo and Redo continue the row of the current block button, which ends at 28 + 120 = 148.
    // Undo spans 164 to 314 and Redo 330 to 480, so the gaps are 16 each.
    canvas->UndoButton = Localize(SmallButton(safe, "UndoButton", "Undo", {0, 1}, {164, -34}), "undo");
    canvas->RedoButton = Localize(SmallButton(safe, "RedoButton", "Redo", {0, 1}, {330, -34}), "redo");
    canvas->PauseButton = Skyhop::Level::BuildPauseButton(safe);
    // Up at the corner: the building mode's four kit buttons reach higher than the level scene's two.
    canvas->PauseButton->rectTransform()->Place({1, 1}, {-28, -16}, {104, 104});
    BuildPausePanel(safe, *canvas);
    canvas->BlocksPanelController = BuildBlocksPanel(safe, terrain, icons);
    canvas->BuildingGameHelpController = BuildHelpPanel(safe);
    canvas->SettingsController = Skyhop::Level::BuildSettingsPanel(safe);
    // The alerts are handed over as templates, so no alert object is added to the canvas at this
    // point.
    canvas->MessageAlertTemplate = CommonTemplates::MessageAlert();
    canvas->YesNoAlertTemplate = CommonTemplates::YesNoAlert();
    canvas->SceneTransitionController = screen.transition;
    canvas->LoadingText = CommonTemplates::CreateLoadingText(screen);

    SceneObject* object = scene.CreateObject("BuildLevelContoller");
    // The loader places the map during the controller's creation: the teleporter must be there first.
    object->AddComponent<Skyhop::PlayerTeleportationController>();
    object->AddComponent<Cubist::VoxelLoader>();
    object->AddComponent<Cubist::CollisionDetector>();
    auto* controller = object->AddComponent<BuildLevelContoller>();
    controller->RootCanvas = canvas;
    controller->VoxelTerrain = terrain;
    controller->Player = player;
    controller->StartPositionArrow = arrow;
    controller->Controls = controls;
    object->AddComponent<BuildDesktopControls>()->controller = controller;
    auto* hint = object->AddComponent<BuildWayHint>();
    hint->controller = controller;
    hint->movement = player->GetComponent<engine::FirstPersonMovement>();
    hint->WayGhost = Level::BuildGhostFigure(scene, "WayGhost", Level::WayGhostColor);
    // This is the same text object that hangs under the mode's name on the canvas, so the hint
    // changes what the player sees there directly.
    hint->NoWayText = noWay;
    if (canvas->BuildingMenuPanel) {
        // Created after the four buttons of BuildPausePanel, this one comes last in the column,
        // under Help. It needs the same size as the others, since the space for five was reckoned
        // with that height.
        engine::Button* way = Localize(engine::ui::CreateButton(canvas->BuildingMenuPanel.get(),
                                                                "ShowMeTheWayButton", "Show me the way"),
                                       "show_me_the_way");
        way->rectTransform()->sizeDelta = {440, MenuButtonHeight};
        // Hidden from the start, so the menu first shows four buttons; the hint receives the
        // reference to bring it up.
        way->sceneObject()->SetActive(false);
        hint->ShowMeTheWayButton = way;
    }
}

}  // namespace Skyhop::BuildingGame
