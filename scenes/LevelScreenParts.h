#pragma once

#include <array>

#include <string>

#include "engine/core/Math.h"
#include "engine/core/Template.h"
#include "engine/ui/Button.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Text.h"
#include "game/LevelInfoPanel.h"
#include "game/WatchVideoPanelController.h"
#include "scenes/CommonTemplates.h"

// Layout pieces the level list screens share: the sky backdrop, headers, the grid scroll view, the level
// item templates, the watch-video panel and the loading text over the transition overlay.
namespace Skyhop::LevelScreenParts {

using CommonTemplates::Label;
using CommonTemplates::Localize;

// A vertical sky gradient behind everything on the screen's canvas (its first child).
void SkyBackdrop(const CommonTemplates::ScreenCanvas& screen);
// A title across the top of `parent` (heading size, centred between the header buttons).
engine::Text* HeaderTitle(engine::SceneObject* parent, const std::string& text);
// A header button at the top left (`left`) or top right of `parent`, `width` wide.
engine::Button* HeaderButton(engine::SceneObject* parent, const std::string& name, const std::string& label,
                             bool left, float width = 220);
// A button tinted `color` (drawn with the theme's white rounded shape).
engine::Button* TintedButton(engine::SceneObject* parent, const std::string& name, const std::string& label,
                             engine::Color color);
// A vertical scroll view filling `parent` inset by the margins, whose content is a grid of `columns`
// columns of `cell` cells that grows with its items.
engine::ScrollRect* GridScrollView(engine::SceneObject* parent, const std::string& name, engine::Vector2 cell,
                                   int columns, engine::Vector2 spacing, float left, float bottom,
                                   float right, float top);

// How a level item is laid out.
enum class LevelItemStyle {
    Card,  // picture on top, title and status below (the main series' grid)
    Row,   // picture on the left, title and status beside it (the community pages)
};
// The level item template: a framed button with the picture (a block placeholder under it), the title
// and the status text.
engine::Template<LevelInfoPanel> LevelItemTemplate(LevelItemStyle style);

// The visuals of a pack list item: a wide framed button with a colour stripe (by its index under
// `parent`) and the title.
struct PackItemParts {
    engine::SceneObject* root = nullptr;
    engine::Button* button = nullptr;
    engine::Text* title = nullptr;
    engine::Text* passed = nullptr;  // the small line under the title ("3 / 20 passed")
};
PackItemParts PackItem(engine::SceneObject* parent);
// A centred column of wide pack items under `parent`, inset by the margins.
engine::ScrollRect* PackListView(engine::SceneObject* parent, const std::string& name, float left, float bottom,
                                 float right, float top);

// A modal watch-video panel under `parent` (a dimmed backdrop that swallows presses, a panel with the
// question, the confirmation and the yes / no / OK buttons) using the two string keys.
WatchVideoPanelController* WatchVideoPanel(engine::SceneObject* parent, const std::string& questionKey,
                                           const std::string& doneKey);

// A placeholder picture for a level without one: a stair of blocks of `cube` canvas units, centred in
// `parent`.
void BlocksPlaceholder(engine::SceneObject* parent, float cube);
// Three columns of blocks of the given heights (0..3) in a "Blocks" rect, the finish on the tallest: a
// small picture of a course; the packs each get their own.
void BlockColumns(engine::SceneObject* parent, float cube, std::array<int, 3> heights);

}  // namespace Skyhop::LevelScreenParts
