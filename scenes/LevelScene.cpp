/*
 * Builds the playable level scene, and the settings panel, hand, pause button and play world as
 * separate pieces. BuildLevelScene runs in a fixed order: strings, player and terrain from
 * BuildPlayWorld, canvas and panels, then the LevelController object that ties them together.
 * BuildLevelHud and BuildLevelGhosts come last because they search the finished panels and
 * controller. The panel builders share one pattern: create widgets, store their pointers in a
 * controller component, and leave the panel's behaviour to that component.
 */
#include "scenes/LevelScene.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "engine/data/Resources.h"
#include "engine/kit/CameraLook.h"
#include "engine/kit/FirstPersonMovement.h"
#include "engine/kit/KitInput.h"
#include "engine/physics/CharacterController.h"
#include "engine/render/MeshComponents.h"
#include "engine/render/MeshShapes.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/UiFactory.h"
#include "game/HandController.h"
#include "game/LevelController.h"
#include "game/LevelDesktopControls.h"
#include "game/SceneUtils.h"
#include "game/StringsManager.h"
#include "game/TerrainRenderDistance.h"
#include "game/WatchVideoPanelController.h"
#include "scenes/BlockTerrainSetup.h"
#include "scenes/CommonTemplates.h"
#include "scenes/LevelGhostsLayout.h"
#include "scenes/LevelHudLayout.h"
#include "scenes/LevelScreenParts.h"
#include "scenes/PlayerControls.h"
#include "scenes/SharePanelTemplate.h"
#include "services/ads/AdsControllerSceneObject.h"
#include "ui/DesktopSettingsController.h"
#include "ui/SettingsUtils.h"
#include "voxel/CollisionDetector.h"
#include "voxel/PlayerTeleportationController.h"
#include "voxel/VoxelLoader.h"

namespace Skyhop::Level {

namespace {

using engine::Vector2;
using engine::Vector3;

using CommonTemplates::Label;
using CommonTemplates::Localize;

// A fixed label: its strings key and the English text it is authored with.
struct Words {
    // The key comes first, so {"camera", "Camera"} means key, then text. The struct only points at
    // the characters, and the callers here pass string literals, which live as long as the
    // program.
    const char* key;
    const char* english;
};

// Seconds of the shipped sounds, loaded by resource path; null (logged) when missing.
engine::AudioClipPtr LoadSound(const char* path, const char* name) {
    // The path has no extension; "wav" is passed separately, and the warning joins the two again
    // for the log.
    std::optional<std::vector<std::uint8_t>> bytes = engine::Resources::LoadBytes(path, "wav");
    if (!bytes) {
        engine::Log::Warning(std::string("LevelScene: no sound at ") + path + ".wav; it stays silent");
        return nullptr;
    }
    // The clip is made from the bytes just read, and `name` is only the clip's name, not a second
    // place to look.
    return engine::AudioClip::LoadFromMemory(*bytes, name);
}

// Gives no position or size: the grid the button goes into lays out its cells, 420 by 72 on the
// pause panel.
engine::Button* GridButton(engine::SceneObject* grid, const char* name, const std::string& label) {
    return engine::ui::CreateButton(grid, name, label);
}

engine::Text* PanelText(engine::SceneObject* parent, const char* name, const std::string& text, int size,
                        engine::Color color) {
    engine::Text* t =
        engine::ui::CreateText(parent, name, text, size, engine::TextAnchor::MiddleCenter, color);
    // Text may shrink to half its size but not below 16: size 40 gives a minimum of 20, size 24
    // gives 16 rather than 12. `size` has to be at least 16, or the minimum would exceed the
    // maximum.
    t->SetBestFit(true, std::max(16, size / 2), size);
    return t;
}

}  // namespace

// The first-person arm: a sleeve, a wrist and a fist reaching in from the lower right, in camera space.
engine::SceneObject* BuildHand(engine::SceneObject* camera) {
    // A child of the camera, so the arm keeps its place on the screen as the player looks around.
    engine::SceneObject* hand = camera->CreateChild("Hand");
    hand->transform().SetLocalPosition({0.30f, -0.27f, 0.36f});
    hand->transform().SetLocalEulerAngles({10, -14, 0});
    auto mesh = std::make_shared<engine::Mesh>();
    // The sleeve reaches from -0.12 to 0.16 along z. With the hand at 0.36, its near end stays
    // roughly 0.24 in front of the eye, beyond the camera's near plane of 0.1 set in
    // BuildPlayWorld. Pulling the hand much closer would cut it open.
    engine::AppendBox(*mesh, {0, 0, 0.02f}, {0.09f, 0.09f, 0.28f});
    auto sleeve = std::make_shared<engine::Material>("Sleeve");
    sleeve->color = {0.20f, 0.42f, 0.78f, 1};
    hand->AddComponent<engine::MeshFilter>()->SetSharedMesh(mesh);
    hand->AddComponent<engine::MeshRenderer>()->SetSharedMaterial(sleeve);

    // A separate object because it needs a second material. Its back face is at 0.20 - 0.042 =
    // 0.158, just inside the sleeve's end at 0.16, so no gap shows between them.
    engine::SceneObject* fist = hand->CreateChild("Fist");
    fist->transform().SetLocalPosition({0, 0.003f, 0.20f});
    auto fistMesh = std::make_shared<engine::Mesh>();
    engine::AppendBox(*fistMesh, {0, 0, 0}, {0.084f, 0.08f, 0.084f});
    // Its outer side is at -0.049 and the fist's at -0.042, so the thumb sticks out by 0.007 on
    // the side facing the middle of the view.
    engine::AppendBox(*fistMesh, {-0.034f, 0.012f, 0.012f}, {0.03f, 0.036f, 0.06f});  // the thumb
    auto skin = std::make_shared<engine::Material>("Skin");
    skin->color = {0.93f, 0.74f, 0.60f, 1};
    fist->AddComponent<engine::MeshFilter>()->SetSharedMesh(fistMesh);
    fist->AddComponent<engine::MeshRenderer>()->SetSharedMaterial(skin);
    return hand;
}

// Two white bars: the pause symbol, drawn rather than typed so every font shows it.
engine::Button* BuildPauseButton(engine::SceneObject* parent) {
    engine::Button* b = engine::ui::CreateButton(parent, "PauseButton", "");
    // Keeps to the same height and distance from the top as the timer text in BuildLevelHud.
    b->rectTransform()->Place({1, 1}, {-28, -112}, {104, 104});
    for (float x : {-16.0f, 16.0f}) {
        engine::Image* bar = engine::ui::CreateImage(b->sceneObject(), x < 0 ? "BarLeft" : "BarRight",
                                                     engine::Theme::Get().colors.text);
        // Bars 16 wide, centred at -16 and 16, leave a gap of 16 between them. They ignore the
        // pointer so that a press on a bar still reaches the button.
        bar->rectTransform()->Place({0.5f, 0.5f}, {x, 0}, {16, 52});
        bar->raycastTarget = false;
    }
    return b;
}

namespace {

WatchVideoPanelController* BuildWatchVideoPanel(engine::SceneObject* parent) {
    const engine::Theme& theme = engine::Theme::Get();
    // The controller sits on this outer object and the visible panel is its child, so deactivating
    // the root hides the panel and its texts and buttons together.
    engine::SceneObject* root = engine::ui::CreateRect(parent, "WatchVideoPanel")->sceneObject();
    engine::Image* panel = engine::ui::CreatePanel(root, "Panel");
    panel->rectTransform()->Place({0.5f, 0.5f}, {0, 0}, {880, 420});
    engine::SceneObject* p = panel->sceneObject();
    auto* controller = root->AddComponent<Skyhop::WatchVideoPanelController>();
    controller->WatchVideoQuestionStringId = "watch_video_pass_level_question";
    controller->VideoHasBeenWatchedStringId = "watch_video_pass_level_done";
    // Each pair joins the address of a controller field with the name of its text. The loop makes
    // both texts alike and stores each through the pointer.
    for (auto [field, name] : {std::pair{&controller->WatchVideoQuestionText, "WatchVideoQuestionText"},
                               std::pair{&controller->VideoHasBeenWatched, "VideoHasBeenWatched"}}) {
        engine::Text* t = PanelText(p, name, "", theme.fontSizes.heading, theme.colors.text);
        // Both texts fill the same area, so only one of them may be visible at a time. The bottom
        // margin of 150 leaves room for the buttons, which start at 36.
        t->rectTransform()->StretchWithMargins(40, 150, 40, 36);
        *field = t;
    }
    const auto& m = theme.metrics;
    auto button = [&](const char* name, const std::string& label, float x) {
        engine::Button* b = engine::ui::CreateButton(p, name, label);
        b->rectTransform()->Place({0.5f, 0}, {x, 36}, {m.buttonWidth, m.buttonHeight});
        return b;
    };
    // Offsets of 0.55 of a button's width put the centres 1.1 widths apart, which leaves a gap of
    // a tenth of a width between Yes and No.
    controller->YesButton = Localize(button("YesButton", "Yes", -m.buttonWidth * 0.55f), "yes");
    controller->NoButton = Localize(button("NoButton", "No", m.buttonWidth * 0.55f), "no");
    // OK sits in the middle and overlaps both Yes and No, so it must not be shown together with
    // them.
    controller->OkButton = Localize(button("OkButton", "OK", 0), "ok");
    root->SetActive(false);
    return controller;
}

// One settings page: a heading, a slider and its value beside it.
engine::Slider* SettingsPage(engine::SceneObject* pages, const char* name, Words heading, Words label,
                             float min, float max, float value, engine::Text*& valueText,
                             const char* sliderName = nullptr) {
    const engine::Theme& theme = engine::Theme::Get();
    // The page is named after `name`, and BuildSettingsPanel looks it up again with that same name
    // when it fills Slides.
    engine::SceneObject* page = engine::ui::CreateRect(pages, name)->sceneObject();
    engine::Text* h =
        Localize(PanelText(page, "Heading", heading.english, theme.fontSizes.heading, theme.colors.accent),
                 heading.key);
    h->rectTransform()->Place({0.5f, 1}, {0, -10}, {640, 64});
    engine::Text* l = Localize(
        PanelText(page, "Label", label.english, theme.fontSizes.body, theme.colors.textDim), label.key);
    l->rectTransform()->Place({0.5f, 1}, {0, -84}, {640, 50});
    // Without a sliderName, the page "Camera" gets CameraSensitivitySlider and any other page
    // JumpButtonSizeSlider. A new page therefore has to pass its own name. The comparison goes
    // through std::string, so it compares characters and not pointers.
    engine::Slider* slider = engine::ui::CreateSlider(
        page,
        sliderName ? sliderName
                   : (name == std::string("Camera") ? "CameraSensitivitySlider" : "JumpButtonSizeSlider"),
        min, max, value);
    // Covers -300 to 160 around the page's centre. The value is centred at 250 and 150 wide, so it
    // starts at 175, clear of the slider.
    slider->rectTransform()->Place({0.5f, 1}, {-70, -170}, {460, theme.metrics.sliderHeight + 16});
    // Handed back through the reference parameter, since the return value is already used for the
    // slider. It is empty until a controller writes the number.
    valueText = PanelText(page, "Value", "", theme.fontSizes.heading, theme.colors.text);
    valueText->rectTransform()->Place({0.5f, 1}, {250, -170}, {150, 64});
    return slider;
}

void BuildPausePanel(engine::SceneObject* safe, LevelRootCanvasController& canvas) {
    const engine::Theme& theme = engine::Theme::Get();
    // The dimming image is the root of the panel, so PausePanel switches the dimming and the frame
    // as one.
    engine::Image* dim = engine::ui::CreateImage(safe, "PausePanel", theme.colors.dim);
    engine::Image* frame = engine::ui::CreatePanel(dim->sceneObject(), "Frame");
    // Anchored to the full height at the middle of the width: 940 is a real width, while -40 means
    // the parent's height less 40, which is 20 free at the top and at the bottom.
    frame->rectTransform()->SetAnchors({0.5f, 0}, {0.5f, 1});
    frame->rectTransform()->sizeDelta = {940, -40};
    engine::SceneObject* f = frame->sceneObject();

    engine::Text* state = PanelText(f, "StateText", "", theme.fontSizes.title, theme.colors.accent);
    state->rectTransform()->Place({0.5f, 1}, {0, -16}, {860, 70});
    engine::Text* name = PanelText(f, "LevelNameText", "", theme.fontSizes.body, theme.colors.textDim);
    name->rectTransform()->Place({0.5f, 1}, {0, -88}, {860, 44});

    // "Frame" and "Buttons" are looked up by name in BuildLevelHud and BuildLevelGhosts. Renaming
    // either one would silently leave out the widgets those add.
    engine::GridLayoutGroup* grid = engine::ui::CreateGrid(f, "Buttons", {420, 72}, 2);
    grid->spacing = {16, 12};
    grid->constraint = engine::GridLayoutGroup::Constraint::FixedColumnCount;
    grid->childAlignment = engine::TextAnchor::UpperCenter;
    // The top margin of 140 clears the level's name, which ends at 88 + 44 = 132. BuildLevelHud
    // later widens it to 190, and BuildLevelGhosts to 226, for the lines they put in between.
    grid->rectTransform()->StretchWithMargins(24, 20, 24, 140);

    canvas.PausePanel = dim->sceneObject();
    canvas.StateText = state;
    canvas.LevelNameText = name;
    engine::SceneObject* g = grid->sceneObject();
    // The order of creation is the order in the grid, two to a row. All eight buttons take four
    // rows, 4 * 72 + 3 * 12 = 324 high.
    canvas.NextLevelButton = Localize(GridButton(g, "NextLevelButton", "Next level"), "next_level");
    canvas.ResumeButton = Localize(GridButton(g, "ResumeButton", "Resume"), "resume");
    canvas.RestartButton = Localize(GridButton(g, "RestartButton", "Restart"), "restart");
    canvas.CanNotPassLevelButton =
        Localize(GridButton(g, "CanNotPassLevelButton", "Skip this level"), "can_not_pass_level");
    canvas.SettingsButton = Localize(GridButton(g, "SettingsButton", "Settings"), "settings");
    canvas.ShareButton = Localize(GridButton(g, "ShareButton", "Share"), "share");
    canvas.RateGameButton = Localize(GridButton(g, "RateGameButton", "Rate the game"), "rate_game");
    canvas.MainMenuButton = Localize(GridButton(g, "MainMenuButton", "Main menu"), "main_menu");
}

}  // namespace

SettingsController* BuildSettingsPanel(engine::SceneObject* parent) {
    const engine::Theme& theme = engine::Theme::Get();
    // Tall enough for a page, the ghosts' toggle the level scene puts under it, and Back.
    const bool list = !engine::Application::isMobilePlatform();
    // The desktop's list is taller, so more than one page shows and the list reads as one.
    const auto [root, p] =
        CommonTemplates::CreateModalPanel(parent, "SettingsPanel", {940, list ? 700.0f : 620.0f});
    engine::Text* title =
        Localize(PanelText(p, "Title", "Settings", theme.fontSizes.title, theme.colors.text), "settings");
    title->rectTransform()->Place({0.5f, 1}, {0, -18}, {700, 72});

    // Two controllers share this root: SettingsController keeps the slides, the arrows and the
    // first two sliders, and DesktopSettingsController keeps the widgets of the pages after them.
    auto* settings = root->AddComponent<SettingsController>();
    // A phone turns the pages with the arrows; a desktop lists them all in a scroll (the wheel or a drag
    // moves it), with no arrows that could be taken for value steppers.
    engine::SceneObject* pages = nullptr;
    if (list) {
        // One column of cells 720 by 270. The 700 high panel leaves 700 - 210 - 96 = 394 for the
        // list, about one and a half pages, so a part of the next page shows that there is more.
        engine::ScrollRect* scroll =
            LevelScreenParts::GridScrollView(p, "PagesScroll", {720, 270}, 1, {0, 0}, 40, 210, 40, 96);
        // The scroll's content takes the role and the name that the plain rect has on a phone, so
        // the code below fills `pages` the same way in both cases.
        pages = scroll->content->sceneObject();
        pages->name = "Pages";
        if (auto* grid = pages->GetComponent<engine::GridLayoutGroup>())
            grid->childAlignment = engine::TextAnchor::UpperCenter;
        settings->ShowAllPages = true;
    } else {
        pages = engine::ui::CreateRect(p, "Pages")->sceneObject();
        // Side margins of 110 leave 940 - 220 = 720, the same page width as the desktop's cells,
        // and room for the arrows.
        pages->GetComponent<engine::RectTransform>()->StretchWithMargins(110, 210, 110, 96);
    }
    // SettingsPage fills these through its reference parameter; they are copied into the
    // controller once both pages exist.
    engine::Text* sensitivityText = nullptr;
    engine::Text* jumpText = nullptr;
    settings->CameraSensitivitySlider =
        SettingsPage(pages, "Camera", {"camera", "Camera"}, {"camera_sensitivity", "Camera sensitivity"},
                     0.2f, 6.0f, SettingsUtils::DefaultCameraSensitivity, sensitivityText);
    settings->JumpButtonSizeSlider =
        SettingsPage(pages, "Controls", {"controls", "Controls"}, {"jump_button_size", "Jump button size"},
                     0.5f, 2.0f, SettingsUtils::DefaultJumpButtonSize, jumpText);
    settings->SensitivityValueText = sensitivityText;
    settings->JumpButtonSizeValue = jumpText;
    // Sets the start of the page order. The four later pages are appended at the end, when their
    // objects have been made, so this assignment must stay ahead of those calls.
    settings->Slides = {pages->Find("Camera"), pages->Find("Controls")};

    // The desktop's pages after them: sound, display (field of view, fullscreen), mouse.
    auto* desktop = root->AddComponent<DesktopSettingsController>();
    engine::Text* volumeText = nullptr;
    engine::Text* fovText = nullptr;
    // Passes the slider's name explicitly, because the fallback in SettingsPage would call it
    // JumpButtonSizeSlider. The volume runs from 0 to 1.
    desktop->MasterVolumeSlider =
        SettingsPage(pages, "Sound", {"sound", "Sound"}, {"master_volume", "Master volume"}, 0, 1,
                     SettingsUtils::DefaultMasterVolume, volumeText, "MasterVolumeSlider");
    desktop->MasterVolumeValue = volumeText;
    desktop->FieldOfViewSlider =
        SettingsPage(pages, "Display", {"display", "Display"}, {"field_of_view", "Field of view"},
                     SettingsUtils::MinFieldOfView, SettingsUtils::MaxFieldOfView,
                     SettingsUtils::DefaultFieldOfView, fovText, "FieldOfViewSlider");
    // Keeps the field of view to whole degrees, where the other sliders may stop at fractions.
    desktop->FieldOfViewSlider->SetWholeNumbers(true);
    desktop->FieldOfViewValue = fovText;
    // The button's own label is On or Off, put there by the controller.
    auto toggle = [&](engine::SceneObject* page, const char* name, Words label, float y) {
        // The label covers -320 to 100 around the page's centre and the button 120 to 300, so they
        // stand side by side with 20 between them.
        engine::Text* l = Localize(PanelText(page, (std::string(name) + "Label").c_str(), label.english,
                                             theme.fontSizes.body, theme.colors.textDim),
                                   label.key);
        l->rectTransform()->Place({0.5f, 1}, {-110, y}, {420, 60});
        engine::Button* b = engine::ui::CreateButton(page, name, "");
        b->rectTransform()->Place({0.5f, 1}, {210, y}, {180, 64});
        return b;
    };
    // Under the field of view's slider, inside the page.
    desktop->FullscreenButton =
        toggle(pages->Find("Display"), "FullscreenButton", {"fullscreen", "Fullscreen"}, -234);
    // Built by hand, since SettingsPage would add a slider and this page has only a toggle. Its
    // heading uses the same "camera" key as the first page, although the object is called "Mouse".
    engine::SceneObject* mouse = engine::ui::CreateRect(pages, "Mouse")->sceneObject();
    engine::Text* mouseHeading = Localize(
        PanelText(mouse, "Heading", "Camera", theme.fontSizes.heading, theme.colors.accent), "camera");
    mouseHeading->rectTransform()->Place({0.5f, 1}, {0, -10}, {640, 64});
    desktop->InvertMouseYButton =
        toggle(mouse, "InvertMouseYButton", {"invert_mouse_y", "Invert mouse Y"}, -130);
    // Online: best times shared with the boards, under a name.
    engine::SceneObject* online = engine::ui::CreateRect(pages, "Online")->sceneObject();
    engine::Text* onlineHeading = Localize(
        PanelText(online, "Heading", "Online", theme.fontSizes.heading, theme.colors.accent), "online");
    onlineHeading->rectTransform()->Place({0.5f, 1}, {0, -10}, {640, 64});
    desktop->ShareBestTimesButton =
        toggle(online, "ShareBestTimesButton", {"share_best_times", "Share my best times"}, -110);
    // The strings key is "online_nick", while the object's name ends in Label to tell it from the
    // input field beside it.
    engine::Text* nickLabel = Localize(PanelText(online, "OnlineNickLabel", "Your name on the boards",
                                                 theme.fontSizes.body, theme.colors.textDim),
                                       "online_nick");
    nickLabel->rectTransform()->Place({0.5f, 1}, {-110, -200}, {420, 60});
    engine::InputField* nick = engine::ui::CreateInputField(online, "OnlineNickField", "");
    nick->rectTransform()->Place({0.5f, 1}, {210, -200}, {300, 64});
    // Caps what can be typed at 20 characters.
    nick->characterLimit = 20;
    desktop->OnlineNickField = nick;
    // Kept as strings, not widgets: the toggles switch between On and Off, so the controller needs
    // both words at hand, and the hint only when a name is missing.
    desktop->NickNeededText = Label("online_nick_needed", "Type the name your times go under first");
    desktop->OnText = Label("on", "On");
    desktop->OffText = Label("off", "Off");
    // Sound and Display are found by the names given to SettingsPage; the other two pages are
    // still at hand as pointers. The order here continues Camera and Controls.
    settings->Slides.push_back(pages->Find("Sound"));
    settings->Slides.push_back(pages->Find("Display"));
    settings->Slides.push_back(mouse);
    settings->Slides.push_back(online);

    const auto& m = theme.metrics;
    // `p` comes from a structured binding, which a C++17 lambda cannot capture directly, so `p =
    // p` makes an ordinary copy of the pointer.
    auto arrow = [&, p = p](const char* name, const char* text, Vector2 anchor, float x) {
        engine::Button* b = engine::ui::CreateButton(p, name, text);
        b->rectTransform()->Place(anchor, {x, -30}, {88, 88});
        return b;
    };
    settings->PreviousButton = arrow("PreviousButton", "<", {0, 0.5f}, 24);
    settings->NextButton = arrow("NextButton", ">", {1, 0.5f}, -24);
    // The arrows are created in both layouts and only hidden here, so the controller's button
    // fields are set on the desktop as well.
    if (list) {
        settings->PreviousButton->sceneObject()->SetActive(false);
        settings->NextButton->sceneObject()->SetActive(false);
    }
    engine::Button* back = Localize(engine::ui::CreateButton(p, "BackButton", "Back"), "back");
    back->rectTransform()->Place({0.5f, 0}, {0, 28}, {m.buttonWidth, m.buttonHeight});
    // Both controllers get the same button, since leaving the panel concerns the settings that
    // each of them holds.
    settings->BackButton = back;
    desktop->BackButton = back;
    // Hidden as the last step, so the panel stays closed until something opens it.
    root->SetActive(false);
    return settings;
}

// Collects pointers to the input, camera, player and terrain, so that the caller can connect them
// without searching the scene.
PlayWorld BuildPlayWorld(engine::Scene& scene, const char* sceneName) {
    PlayWorld world;
    // The player, put somewhere harmless until the map's start is known.
    engine::SceneObject* player = scene.CreateObject("Player");
    player->tag = "Player";
    player->transform().SetPosition({0, 10, 0});
    player->AddComponent<engine::CharacterController>();
    world.input = player->AddComponent<engine::KitInput>();
    player->AddComponent<engine::FirstPersonMovement>();
    player->AddComponent<engine::CameraLook>();
    engine::SceneObject* eyes = player->CreateChild("Camera");
    eyes->tag = "MainCamera";
    // With the pivot 0.9 above the feet, as in GhostFigureMesh, the eyes are 1.6 above the ground.
    eyes->transform().SetLocalPosition({0, 0.7f, 0});
    world.camera = eyes->AddComponent<engine::Camera>();
    // The player's field of view and mouse look, as the settings keep them (70°, not inverted, at first).
    world.camera->fieldOfView = SettingsUtils::GetFieldOfView();
    world.input->invertMouseY = SettingsUtils::GetInvertMouseY();
    world.camera->nearClipPlane = 0.1f;
    // The hand hangs under the camera, but its controller sits on the player, so the camera object
    // has to exist before this line.
    player->AddComponent<HandController>()->Hand = BuildHand(eyes);
    world.player = player;

    engine::SceneObject* terrainObject = scene.CreateObject("Terrain");
    world.terrain = terrainObject->AddComponent<Cubist::VoxelTerrain>();
    UseShippedBlocks(*world.terrain, sceneName);
    world.terrain->renderDistance = 48;
    world.terrain->disposeDistance = 96;
    world.terrain->RenderFinishTriggers = true;  // the goal has to be seen to be reached

    engine::SceneObject* look = scene.CreateObject("RenderSettings");
    auto* settings = look->AddComponent<engine::RenderSettings>();
    // Needs the terrain, the render settings and the camera, so it is set up last, when all three
    // are there.
    auto* fog = look->AddComponent<TerrainRenderDistance>();
    fog->terrain = world.terrain;
    fog->settings = settings;
    fog->camera = world.camera;
    return world;
}

void BuildLevelScene(engine::Scene& scene) {
    // `skyhop play` and `demo` come here without the start-up scene.
    StringsManager::PrepareForRun();
    // The scene name goes on to UseShippedBlocks along with the terrain.
    PlayWorld world = BuildPlayWorld(scene, SceneUtils::LevelScene);
    engine::SceneObject* player = world.player;
    engine::KitInput* input = world.input;
    Cubist::VoxelTerrain* terrain = world.terrain;

    // The canvas comes before the controller so the controller's Awake finds every widget in place.
    CommonTemplates::ScreenCanvas screen = CommonTemplates::CreateScreenCanvas("Canvas");
    if (screen.keys) screen.keys->SetEnabled(false);  // LevelDesktopControls knows the states
    engine::SceneObject* canvasObject = screen.canvas->sceneObject();
    engine::SceneObject* safe = screen.safeArea->sceneObject();
    auto* canvas = canvasObject->AddComponent<LevelRootCanvasController>();

    // The first widget this function itself adds to the safe area, ahead of the pause button and
    // the panels that have to lie over the controls.
    engine::SceneObject* controlsPanel = engine::ui::CreateRect(safe, "PlayerControlsPanel")->sceneObject();
    // Kept as a local value because it is needed twice more: for the jump button given to
    // LevelController, and by BuildLevelHud for the touch gate.
    engine::OnScreenControls controls = BuildPlayerControls(controlsPanel, input);
    // Play needs only walking, looking, running and jumping.
    for (engine::KitButton b : {engine::KitButton::Up, engine::KitButton::Down, engine::KitButton::PlaceBlock,
                                engine::KitButton::DestroyBlock})
        controls.SetButtonVisible(b, false);
    canvas->PlayerControlsPanel = controlsPanel;
    canvas->PauseButton = BuildPauseButton(safe);
    BuildPausePanel(safe, *canvas);
    canvas->WatchVideoPanelController = BuildWatchVideoPanel(safe);
    // The result is tested before its backdrop is looked up, and is stored either way, so the
    // canvas field can end up null.
    SharePanelController* share = SharePanelTemplate::SharePanel().Instantiate(safe);
    if (share)
        if (engine::SceneObject* backdrop = share->sceneObject()->Find("Backdrop"))
            backdrop->SetActive(false);  // the pause panel under it dims already
    canvas->SharePanelController = share;
    canvas->SettingsController = BuildSettingsPanel(safe);
    // BuildSettingsPanel takes only a parent and knows no player, so the live camera and input are
    // connected here.
    if (auto* desktop = canvas->SettingsController->GetComponent<DesktopSettingsController>()) {
        desktop->camera = world.camera;
        desktop->input = input;
    }
    canvas->MessageAlertTemplate = CommonTemplates::MessageAlert();
    canvas->SceneTransitionController = screen.transition;
    canvas->LoadingText = CommonTemplates::CreateLoadingText(screen);

    engine::SceneObject* level = scene.CreateObject("LevelController");
    auto* controller = level->AddComponent<LevelController>();
    controller->VoxelTerrain = terrain;
    controller->Player = player;
    // Has to be set before the two calls at the end, which reach the pause and settings panels
    // through it.
    controller->RootCanvas = canvas;
    controller->JumpButton = controls.jumpButton();
    // Either clip may be null when its file is missing; the scene is still built.
    controller->FizzSound = LoadSound("Sounds/FizzSound", "FizzSound");
    controller->FallsSound = LoadSound("Sounds/FallsSound", "FallsSound");
    // These components share the controller's object, where the timer, HUD, sounds and ghosts are
    // added too, so they can find each other with GetComponent.
    level->AddComponent<Cubist::VoxelLoader>();
    level->AddComponent<Cubist::CollisionDetector>();
    level->AddComponent<Skyhop::PlayerTeleportationController>();
    level->AddComponent<Larkspur::Components::Ads::AdsControllerSceneObject>();
    level->AddComponent<engine::AudioSource>();
    level->AddComponent<LevelDesktopControls>()->controller = controller;
    // The movement is dereferenced without a check, which relies on BuildPlayWorld having added it
    // to the player.
    BuildLevelHud(safe, *controller, *input, *player->GetComponent<engine::FirstPersonMovement>(), controls);
    // Must follow BuildLevelHud: it takes the run timer added there and sets the final margins of
    // the pause buttons.
    BuildLevelGhosts(scene, *controller, *player->GetComponent<engine::FirstPersonMovement>());
}

}  // namespace Skyhop::Level
