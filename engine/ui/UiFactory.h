#pragma once

#include <memory>
#include <string>

#include "engine/core/SceneObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/InputField.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/ui/Theme.h"

// Building widgets in code with the theme's look. Each call makes a new object (named as given) as the
// last child of `parent` and returns its main component; place it through rectTransform():
//   auto* ok = engine::ui::CreateButton(panel, "OkButton", "OK");
//   ok->rectTransform()->Place({0.5f, 0}, {0, 40}, {320, 96});
//   ok->onClick.AddListener([] { ... });
namespace engine::ui {

// A screen-space canvas scaled from the 1280 × 720 reference (`match` 0 width .. 1 height) on a new root
// object of the active scene, or under `parent`.
Canvas* CreateCanvas(const std::string& name, SceneObject* parent = nullptr, float match = 0.5f);
// An empty UI object filling its parent.
RectTransform* CreateRect(SceneObject* parent, const std::string& name);
// A plain coloured rectangle filling its parent (drawn from the theme's white patch so it batches).
Image* CreateImage(SceneObject* parent, const std::string& name, Color color);
// An image of a sprite; sliced when `sliced` and the sprite has borders.
Image* CreateSpriteImage(SceneObject* parent, const std::string& name, std::shared_ptr<Sprite> sprite,
                         bool sliced = false);
// The theme's framed panel (nine-sliced), filling its parent.
Image* CreatePanel(SceneObject* parent, const std::string& name);
// A text filling its parent.
Text* CreateText(SceneObject* parent, const std::string& name, const std::string& text, int fontSize = 0,
                 TextAnchor alignment = TextAnchor::MiddleCenter, std::optional<Color> color = std::nullopt);
// A themed button with a child "Text" label, of the theme's button size at the parent's centre.
Button* CreateButton(SceneObject* parent, const std::string& name, const std::string& label);
// The label text of a button made by CreateButton (its first Text below it), or null.
Text* ButtonLabel(Button* button);
// A vertical scroll view filling its parent: children "Viewport" (clipping) and "Viewport/Content" (a
// top-anchored VerticalLayoutGroup whose ContentSizeFitter sizes it to its children). Add items under
// scroll->content->sceneObject().
ScrollRect* CreateScrollView(SceneObject* parent, const std::string& name);
// A horizontal slider with "Background", "Fill Area/Fill" and "Handle Slide Area/Handle".
Slider* CreateSlider(SceneObject* parent, const std::string& name, float minValue, float maxValue,
                     float value, bool wholeNumbers = false);
// A text field with children "Placeholder" and "Text".
InputField* CreateInputField(SceneObject* parent, const std::string& name, const std::string& placeholder);
// A vertical layout group with the theme's spacing on a new object filling its parent.
VerticalLayoutGroup* CreateVerticalGroup(SceneObject* parent, const std::string& name);
// A grid of `columns` columns of `cellSize` cells on a new object filling its parent.
GridLayoutGroup* CreateGrid(SceneObject* parent, const std::string& name, Vector2 cellSize, int columns);

}  // namespace engine::ui
