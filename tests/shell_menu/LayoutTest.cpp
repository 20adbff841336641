// Every screen and its panels at a desktop, a small window and a phone held upright: no two visible
// widgets overlap and no text runs out of its rectangle. Widgets under a dimmed backdrop drawn over them
// do not count (the backdrop hides them); a label inside its button is the button's.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

#include "ShellFixture.h"
#include "builder/BuildLevelContoller.h"
#include "builder/MyLevelsUtils.h"
#include "engine/core/Scene.h"
#include "engine/data/Files.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/InputField.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "game/LevelController.h"
#include "game/PlayableLevels.h"
#include "voxel/MapFile.h"

namespace shelltest {
namespace {

// One thing on screen to keep apart from the others.
struct Widget {
    engine::SceneObject* object;
    engine::Rect screen;
    std::vector<int> order;  // draw order
};

bool IsAncestor(const engine::SceneObject* a, const engine::SceneObject* b) {
    for (const engine::SceneObject* p = b->parent(); p; p = p->parent())
        if (p == a) return true;
    return false;
}

bool Contains(const engine::Rect& outer, const engine::Rect& inner) {
    return inner.x >= outer.x - 0.5f && inner.y >= outer.y - 0.5f && inner.x + inner.width <= outer.x + outer.width + 0.5f &&
           inner.y + inner.height <= outer.y + outer.height + 0.5f;
}

float OverlapArea(const engine::Rect& a, const engine::Rect& b) {
    const float w = std::min(a.x + a.width, b.x + b.width) - std::max(a.x, b.x);
    const float h = std::min(a.y + a.height, b.y + b.height) - std::max(a.y, b.y);
    return w > 0 && h > 0 ? w * h : 0;
}

// What of `screen` a player sees: the part inside every mask above the object (a scroll's viewport clips
// what has scrolled out of it).
engine::Rect Visible(const engine::SceneObject* o, engine::Rect screen) {
    for (const engine::SceneObject* p = o->parent(); p; p = p->parent()) {
        if (!p->GetComponent<engine::RectMask2D>()) continue;
        const engine::Rect m = p->GetComponent<engine::RectTransform>()->screenRect();
        const float x0 = std::max(screen.x, m.x), y0 = std::max(screen.y, m.y);
        const float x1 = std::min(screen.x + screen.width, m.x + m.width);
        const float y1 = std::min(screen.y + screen.height, m.y + m.height);
        screen = {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
    }
    return screen;
}

// A label that belongs to a control (a button's or an input field's text) moves with it.
bool InsideAControl(const engine::SceneObject* o) {
    for (const engine::SceneObject* p = o->parent(); p; p = p->parent())
        if (p->GetComponent<engine::Button>() || p->GetComponent<engine::InputField>() || p->GetComponent<engine::Slider>())
            return true;
    return false;
}

bool InsideAScrollView(const engine::SceneObject* o) {
    for (const engine::SceneObject* p = o->parent(); p; p = p->parent())
        if (p->GetComponent<engine::ScrollRect>()) return true;
    return false;
}

struct Findings {
    std::vector<std::string> overlaps, overflows;
};

Findings Inspect(engine::Scene& scene) {
    std::vector<Widget> widgets;
    std::vector<Widget> covers;  // backdrops and frames that hide what was drawn before them
    Findings f;
    scene.Visit([&](engine::SceneObject* o) {
        if (!o->activeInHierarchy()) return false;
        auto* rt = o->GetComponent<engine::RectTransform>();
        if (!rt) return false;
        const engine::Rect screen = Visible(o, rt->screenRect());
        if (screen.width <= 1 || screen.height <= 1) return false;
        auto* text = o->GetComponent<engine::Text>();
        const bool control = o->GetComponent<engine::Button>() || o->GetComponent<engine::InputField>() ||
                             o->GetComponent<engine::Slider>();
        const bool label = text && !text->text().empty() && text->color.a > 0.05f && !InsideAControl(o);
        if (control || label) widgets.push_back({o, screen, o->HierarchyOrderKey()});
        if (auto* g = o->GetComponent<engine::Image>(); g && g->color.a >= 0.5f && g->raycastTarget && !control)
            covers.push_back({o, screen, o->HierarchyOrderKey()});
        if (text && !text->text().empty() && text->color.a > 0.05f) {
            const engine::Rect local = rt->rect();
            const float scale = local.width > 0 ? screen.width / local.width : 1;
            if (text->Overflows(local, scale)) f.overflows.push_back(o->path() + " \"" + text->text() + "\"");
        }
        return false;
    });
    auto covered = [&](const Widget& w) {
        return std::any_of(covers.begin(), covers.end(), [&](const Widget& c) {
            return c.order > w.order && !IsAncestor(c.object, w.object) && !IsAncestor(w.object, c.object) &&
                   Contains(c.screen, w.screen);
        });
    };
    std::vector<Widget> seen;
    for (const Widget& w : widgets)
        if (!covered(w)) seen.push_back(w);
    for (const Widget& w : seen) {
        for (const Widget& c : covers) {
            if (IsAncestor(w.object, c.object)) continue;
            // A panel holds its widgets inside its own edges.
            if (IsAncestor(c.object, w.object)) {
                // What scrolls is clipped by its viewport, not held inside the frame around it.
                if (!Contains(c.screen, w.screen) && !InsideAScrollView(w.object))
                    f.overlaps.push_back(w.object->path() + " sticks out of " + c.object->path());
                continue;
            }
            // Another panel either leaves a widget alone or is drawn under it whole.
            if (OverlapArea(w.screen, c.screen) > 4.0f && !Contains(c.screen, w.screen))
                f.overlaps.push_back(w.object->path() + " crosses the edge of " + c.object->path());
        }
    }
    for (std::size_t i = 0; i < seen.size(); ++i)
        for (std::size_t j = i + 1; j < seen.size(); ++j) {
            const Widget &a = seen[i], &b = seen[j];
            if (IsAncestor(a.object, b.object) || IsAncestor(b.object, a.object)) continue;
            const float area = OverlapArea(a.screen, b.screen);
            if (area > 4.0f) f.overlaps.push_back(a.object->path() + " and " + b.object->path());
        }
    return f;
}

// A screen in one of its states: opened, then these widgets clicked (or keys tapped) in order.
struct Screen {
    const char* name;
    const char* scene;
    std::vector<std::string> clicks;  // widget paths; "key:Escape" taps a key, "type:..." types text,
                                      // "wheel:..." turns the wheel down over a scroll
    bool bigLevel = false;            // one level of the player's, big enough to be sent for review
};

// A map of `blocks` blocks: past the upload minimum from about 1200.
std::string BigMap(int blocks) {
    Cubist::MapFileObject map;
    for (int i = 0; i < blocks; ++i)
        map.CommonBlocks.push_back({std::int16_t(i % 7), i % 40, i / 1600, (i / 40) % 40});
    map.FinishBlocks.push_back({7, 39, 5, 39});
    map.StartPositionInfo = {0.5f, 2, 0.5f, 90};
    return map.ToJson();
}

// The longest description the form takes.
const std::string LongDescription =
    "A long climb over lava and ice with three hidden shortcuts, a spiral tower, two leaps of faith, a "
    "maze of glass and a finish above the clouds: take your time, look around and mind the spikes!!";

struct Size {
    const char* name;
    int width, height;
};

class Layout : public ShellTest, public ::testing::WithParamInterface<std::tuple<Screen, Size>> {};

TEST_P(Layout, NoWidgetsOverlapAndNoTextOverflows) {
    const auto& [screen, size] = GetParam();
    ui.SetScreenSize(size.width, size.height);
    if (std::string(screen.scene) == "LevelScene") {
        Skyhop::Level::LevelController::CurrentLevelInfo = Skyhop::PlayableLevels::ById("2018_1");
        ASSERT_NE(Skyhop::Level::LevelController::CurrentLevelInfo, nullptr);
    }
    if (screen.bigLevel) {
        std::shared_ptr<Skyhop::BuildingGame::MyLevelInfo> made;
        Skyhop::BuildingGame::MyLevelsUtils::CreateLevel(
            1, [&](std::shared_ptr<Skyhop::BuildingGame::MyLevelInfo> l) { made = l; }, [] {});
        ASSERT_TRUE(made);
        ASSERT_TRUE(engine::Files::WriteFileAtomic(
            Skyhop::BuildingGame::MyLevelsUtils::MapFilePath(*made).value(), BigMap(2000)));
    }
    if (std::string(screen.scene) == "BuildLevelScene") {
        std::shared_ptr<Skyhop::BuildingGame::MyLevelInfo> made;
        Skyhop::BuildingGame::MyLevelsUtils::CreateLevel(
            1, [&](std::shared_ptr<Skyhop::BuildingGame::MyLevelInfo> l) { made = l; }, [] {});
        ASSERT_TRUE(made);
        Skyhop::BuildingGame::BuildLevelContoller::CurrentLEvelInfo = made;
    }
    Open(screen.scene);
    h.StepSeconds(1.5);
    for (const std::string& click : screen.clicks) {
        if (click.rfind("key:", 0) == 0) {
            const auto key = engine::KeyCodeFromName(click.substr(4));
            ASSERT_TRUE(key) << click;
            ui.TapKey(*key);
        } else if (click.rfind("wheel:", 0) == 0) {
            for (int i = 0; i < 12; ++i)
                ASSERT_TRUE(ui.Scroll(engine::ui::FindWidget(click.substr(6)), -1)) << click;
        } else if (click.rfind("type:", 0) == 0) {
            ui.Type(click.substr(5));
        } else {
            ASSERT_TRUE(ui.Click(click)) << click;
        }
        h.StepSeconds(0.5);
    }
    const Findings f = Inspect(*h.scene());
    for (const std::string& o : f.overlaps) ADD_FAILURE() << "overlap: " << o;
    for (const std::string& o : f.overflows) ADD_FAILURE() << "text runs out of its rectangle: " << o;
}

const Screen Screens[] = {
    {"MainMenu", "MainScene", {}},
    {"MainSeries", "Levels2018Scene", {}},
    {"BuiltInPacks", "CommunityLevelsPacksScene", {}},
    {"PackLevels", "CommunityLevelsScene", {}},
    {"DownloadablePacks", "ExternalCommunityLevelsManagerScene", {}},
    {"OtherGames", "AnotherGamesScene", {}},
    {"LevelComplete", "CompletePassingLevelScene", {}},
    {"MyLevels", "BuildingGameMyLevelsScene", {}},
    {"Level", "LevelScene", {}},
    {"LevelPaused", "LevelScene", {"key:Escape"}},
    {"LevelSettings", "LevelScene", {"key:Escape", "SettingsButton"}},
    {"LevelSettingsDisplay",
     "LevelScene",
     {"key:Escape", "SettingsButton", "wheel:SettingsPanel/Panel/PagesScroll"}},
    {"Builder", "BuildLevelScene", {}},
    {"BuilderPaused", "BuildLevelScene", {"key:Escape"}},
    {"BuilderPausedTrying",
     "BuildLevelScene",
     {"key:Escape", "ToggleGameModeButton", "ResumeButton", "key:Escape"}},
    {"BuilderPalette", "BuildLevelScene", {"CurrentBlockButton"}},
    {"BuilderHelp", "BuildLevelScene", {"key:Escape", "HelpButton"}},
    {"BuilderSettings", "BuildLevelScene", {"key:Escape", "SettingsButton"}},
    {"MyLevelActions", "BuildingGameMyLevelsScene", {"LevelItem"}, true},
    {"UploadForm",
     "BuildingGameMyLevelsScene",
     {"LevelItem", "UploadToServerButton", "ShortDescriptionInputField", "type:" + LongDescription},
     true},
    {"UploadTerms",
     "BuildingGameMyLevelsScene",
     {"LevelItem", "UploadToServerButton", "TermsOfUseButton"},
     true},
};

const Size Sizes[] = {{"Desktop", 1280, 720}, {"SmallWindow", 960, 600}, {"PhoneUpright", 390, 844}};

INSTANTIATE_TEST_SUITE_P(Screens, Layout, ::testing::Combine(::testing::ValuesIn(Screens), ::testing::ValuesIn(Sizes)),
                         [](const ::testing::TestParamInfo<std::tuple<Screen, Size>>& info) {
                             return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
                         });

}  // namespace
}  // namespace shelltest
