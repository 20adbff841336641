/*
 * Builds the main menu over a live voxel world. The world comes first, with its camera, terrain,
 * map loader and render settings all tuned to one view distance. The menu's canvas follows: a
 * shade, the title, a column of main buttons and a corner of smaller ones. Two components on the
 * canvas object then take over these widgets, one for the menu itself and one for settings and
 * quitting. Pop-up panels are created after the buttons so that they draw above them.
 */
#include "scenes/MainScene.h"

#include "engine/core/Application.h"
#include "engine/render/MeshComponents.h"
#include "engine/render/SceneRenderer.h"
#include "engine/ui/UiFactory.h"
#include "game/MainMenuCameraRotation.h"
#include "game/MainMenuDesktop.h"
#include "game/MainSceneController.h"
#include "game/SceneUtils.h"
#include "scenes/BlockTerrainSetup.h"
#include "scenes/CommonTemplates.h"
#include "scenes/LevelScene.h"
#include "scenes/MenuLayout.h"
#include "scenes/SharePanelTemplate.h"
#include "voxel/MapTextAsset.h"
#include "voxel/VoxelLoaderForMenuController.h"
#include "voxel/VoxelTerrain.h"

namespace Skyhop {

namespace {

using engine::Color;
using engine::Vector2;
using MenuLayout::Localize;
using MenuLayout::PlaceButton;

// How far the world shows behind the menu; the islands reach about this far from the centre.
constexpr float MenuRenderDistance = 96;

void BuildWorld(engine::Scene& scene) {
    engine::SceneObject* cameraObject = scene.CreateObject("Main Camera");
    cameraObject->tag = "MainCamera";
    // High over the central island, looking a little down so its meadow fills the bottom of the picture.
    cameraObject->transform().SetPosition({0.5f, 29, 0.5f});
    cameraObject->transform().SetEulerAngles({20, 35, 0});
    auto* camera = cameraObject->AddComponent<engine::Camera>();
    camera->fieldOfView = 62;
    // The far plane is 96 + 64 = 160, so blocks at the edge of the view distance are not cut off
    // by the camera.
    camera->farClipPlane = MenuRenderDistance + 64;
    cameraObject->AddComponent<MainMenuCameraRotation>();

    // Hurt and finish chunks look for a player to let through; nobody plays here, but they ask.
    scene.CreateObject("Player")->tag = "Player";

    auto* terrain = scene.CreateObject("Terrain")->AddComponent<Cubist::VoxelTerrain>();
    UseShippedBlocks(*terrain, SceneUtils::MainScene);
    terrain->renderDistance = MenuRenderDistance;
    // Chunks are kept out to 192, twice the drawing distance, so one that slips just past 96 is
    // not thrown away at once.
    terrain->disposeDistance = 2 * MenuRenderDistance;
    terrain->RenderFinishTriggers = true;  // the finish block on the ruins is part of the view
    terrain->enableColliders = false;      // nobody walks here

    auto* loader = scene.CreateObject("MenuWorld")->AddComponent<VoxelLoaderForMenuController>();
    loader->Terrain = terrain;
    loader->MapFile = Cubist::MapTextAsset::FromResource(MenuWorldResource);

    auto* settings = scene.CreateObject("RenderSettings")->AddComponent<engine::RenderSettings>();
    // Must match the terrain's distance, or the fog and the edge of the loaded world would no
    // longer line up.
    settings->renderDistance = MenuRenderDistance;
    settings->environment.fogStartFraction = 0.45f;
    // Fog takes the colour of the lower sky, so distant blocks fade into the backdrop instead of
    // ending at a hard edge.
    settings->environment.fogColor = settings->environment.skyBottom;
}

// The chooser between built-in and downloadable packs, over a dimmed menu.
engine::SceneObject* BuildLevelsAlert(engine::SceneObject* safe, MainSceneController& menu) {
    // Besides returning the root, this stores the panel's three buttons in the menu controller, so
    // that controller has to exist before the call.
    const engine::Theme& theme = engine::Theme::Get();
    engine::RectTransform* root = engine::ui::CreateRect(safe, "LevelsAlert");
    // Created before the panel because later siblings draw on top; the other way round it would
    // dim the panel too.
    engine::ui::CreateImage(root->sceneObject(), "Backdrop", theme.colors.dim);
    engine::Image* panel = engine::ui::CreatePanel(root->sceneObject(), "Panel");
    panel->rectTransform()->Place({0.5f, 0.5f}, {0, 0}, {820, 470});
    engine::Text* title =
        Localize(engine::ui::CreateText(panel->sceneObject(), "Title", "Which levels would you like to play?",
                                        theme.fontSizes.heading, engine::TextAnchor::MiddleCenter,
                                        theme.colors.accent),
                 "choose_levels_source");
    title->rectTransform()->Place({0.5f, 1}, {0, -28}, {740, 110});
    title->SetBestFit(true, 24, theme.fontSizes.heading);
    // The two choices are 340 wide and centred 190 either side of the middle, so they span -360 to
    // -20 and 20 to 360. That leaves 40 between them and 50 to each edge of the 820 wide panel.
    menu.LocalLevelsButton = Localize(PlaceButton(panel->sceneObject(), "LocalLevelsButton", "Built-in packs",
                                                  {0.5f, 0.5f}, {-190, 0}, {340, 120}),
                                      "local_levels");
    menu.ExternalLevelsButton = Localize(PlaceButton(panel->sceneObject(), "ExternalLevelsButton",
                                                     "Download packs", {0.5f, 0.5f}, {190, 0}, {340, 120}),
                                         "external_levels");
    menu.CloseLevelsAlertButton = Localize(
        PlaceButton(panel->sceneObject(), "CloseLevelsAlertButton", "Close", {0.5f, 0}, {0, 36}, {300, 88}),
        "close");
    // Only the root is switched off. Its children stay active in themselves, so activating the
    // root shows the whole alert again.
    root->sceneObject()->SetActive(false);
    return root->sceneObject();
}

}  // namespace

void BuildMainScene(engine::Scene& scene) {
    const engine::Theme& theme = engine::Theme::Get();
    BuildWorld(scene);

    CommonTemplates::ScreenCanvas screen = CommonTemplates::CreateScreenCanvas("Canvas");
    engine::SceneObject* canvasObject = screen.canvas->sceneObject();
    engine::SceneObject* safe = screen.safeArea->sceneObject();
    // The controller is added after its widgets so its Awake finds them all in place.

    // Reads over any sky: darker behind the menu column, clear over the rest of the world.
    engine::RawImage* shade = MenuLayout::CreateHorizontalShade(
        canvasObject, "Shade", {0.03f, 0.05f, 0.10f, 0.72f}, {0.03f, 0.05f, 0.10f, 0});
    // With a zero sizeDelta the anchors alone set the size: full height and 62% of the canvas
    // width, whatever the resolution.
    shade->rectTransform()->SetAnchors({0, 0}, {0.62f, 1});
    shade->rectTransform()->sizeDelta = {0, 0};
    // The safe area already exists on this canvas, so without this move the shade would be drawn
    // over the menu's widgets.
    shade->transform().SetAsFirstSibling();

    engine::Text* title = engine::ui::CreateText(safe, "TitleText", "Skyhop", 108,
                                                 engine::TextAnchor::MiddleLeft, theme.colors.accent);
    title->rectTransform()->Place({0, 1}, {56, -24}, {600, 130});
    title->raycastTarget = false;

    // The four ways into the game, biggest first.
    engine::RectTransform* column = engine::ui::CreateRect(safe, "Menu");
    column->Place({0, 1}, {56, -170}, {500, 470});
    const float width = 500, height = 96, gap = 18;
    // The first button is 96 + 16 = 112 high, and the extra 16 is carried into each offset below
    // it. The next ones start at -130, -244 and -358, and the last ends at -454, inside the 470
    // high column.
    engine::Button* levels = Localize(PlaceButton(column->sceneObject(), "LevelsButton", "Levels", {0, 1},
                                                  {0, 0}, {width, height + 16}, 46),
                                      "levels");
    engine::Button* community =
        Localize(PlaceButton(column->sceneObject(), "CommunityLevelsButton", "Community levels", {0, 1},
                             {0, -(height + 16 + gap)}, {width, height}),
                 "community_levels");
    engine::Button* building =
        Localize(PlaceButton(column->sceneObject(), "BuildingGameButton", "Build your level", {0, 1},
                             {0, -(2 * height + 16 + 2 * gap)}, {width, height}),
                 "build_your_level");
    engine::Button* another =
        Localize(PlaceButton(column->sceneObject(), "AnotherGamesButton", "More games", {0, 1},
                             {0, -(3 * height + 16 + 3 * gap)}, {width, height}),
                 "another_games");

    // Sharing, rating and the policy: smaller, up in the sky of the top-right corner, clear of the world.
    engine::RectTransform* corner = engine::ui::CreateRect(safe, "Corner");
    const Vector2 small{300, 70};
    // Each slot is 70 + 14 = 84 high, so the corner is 420 high with five slots on the desktop and
    // 336 with four elsewhere.
    const float step = small.y + 14;
    // The desktop adds settings and a way out below them.
    const bool desktop = !engine::Application::isMobilePlatform();
    corner->Place({1, 1}, {-40, -32}, {small.x, (desktop ? 5 : 4) * step});
    engine::Button* share = Localize(
        PlaceButton(corner->sceneObject(), "ShareButton", "Share", {1, 1}, {0, 0}, small, 30), "share");
    engine::Button* rate = Localize(
        PlaceButton(corner->sceneObject(), "RateGameButton", "Rate the game", {1, 1}, {0, -step}, small, 30),
        "rate_game");
    engine::Button* privacy = Localize(PlaceButton(corner->sceneObject(), "PrivacyPolicyButton",
                                                   "Privacy policy", {1, 1}, {0, -2 * step}, small, 28),
                                       "privacy_policy");

    engine::Button* settingsButton = Localize(
        PlaceButton(corner->sceneObject(), "SettingsButton", "Settings", {1, 1}, {0, -3 * step}, small, 30),
        "settings");
    // Stays null on mobile, and that null is handed on to the MainMenuDesktop component below.
    // Settings above is built on both.
    engine::Button* quit = desktop ? Localize(PlaceButton(corner->sceneObject(), "QuitButton", "Quit", {1, 1},
                                                          {0, -4 * step}, small, 30),
                                              "quit")
                                   : nullptr;

    engine::Text* version = engine::ui::CreateText(safe, "VersionText", "", theme.fontSizes.small,
                                                   engine::TextAnchor::LowerLeft, theme.colors.textDim);
    version->rectTransform()->Place({0, 0}, {56, 24}, {400, 40});
    version->raycastTarget = false;

    auto* menu = canvasObject->AddComponent<MainSceneController>();
    menu->LevelsButton = levels;
    menu->CommunityLevelsButton = community;
    menu->BuildingGameButton = building;
    menu->ShareButton = share;
    menu->RateGameButton = rate;
    menu->AnotherGamesButton = another;
    menu->PrivacyPolicyButton = privacy;
    menu->SceneTransitionController = screen.transition;
    menu->TitleText = title;
    menu->VersionText = version;
    // Called after the controller is added, since it fills the controller's alert buttons, and
    // after the menu's widgets, so the alert covers them.
    menu->LevelsAlert = BuildLevelsAlert(safe, *menu);
    menu->SharePanelController = SharePanelTemplate::SharePanel().Instantiate(safe);
    menu->LoadingText = CommonTemplates::CreateLoadingText(screen);

    auto* extras = canvasObject->AddComponent<MainMenuDesktop>();
    extras->SettingsButton = settingsButton;
    extras->QuitButton = quit;
    extras->Settings = Level::BuildSettingsPanel(safe);
    // Captures the screen by value because the local is gone by the time an alert is asked for.
    // Each call instantiates a new alert below the transition overlay.
    extras->MakeAlert = [screen] {
        return CommonTemplates::InstantiateBelowOverlay(CommonTemplates::YesNoAlert(), screen);
    };
    // Asking to quit is hooked up only on the desktop and only when the screen has a key handler.
    // The callback holds a Ref and tests it first, so it does nothing once the component is gone.
    if (screen.keys && desktop)
        screen.keys->onNothingToClose = [extras = engine::Ref<MainMenuDesktop>(extras)] {
            if (extras) extras->AskToQuit();
        };
}

}  // namespace Skyhop
