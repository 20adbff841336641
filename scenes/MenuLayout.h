#pragma once

#include <string>

#include "engine/core/Math.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Text.h"
#include "scenes/CommonTemplates.h"

// Layout pieces the menu screens share (main menu, other games, level complete): localised labels, big
// buttons, the loading text above the transition overlay, a soft backdrop.
namespace Skyhop::MenuLayout {

using CommonTemplates::Localize;
// A themed button at `anchor` of its parent (pivot there too), offset by `position`, of `size`; the
// label shrinks to fit long translations.
engine::Button* PlaceButton(engine::SceneObject* parent, const std::string& name, const std::string& label,
                            engine::Vector2 anchor, engine::Vector2 position, engine::Vector2 size,
                            int fontSize = 0);
// A raw image filling `parent` that shades from `from` on the left to `to` on the right; it takes no
// presses. Put it first so it draws under the rest.
engine::RawImage* CreateHorizontalShade(engine::SceneObject* parent, const std::string& name,
                                        engine::Color from, engine::Color to);
// A vertical shade, `bottom` to `top`.
engine::RawImage* CreateVerticalShade(engine::SceneObject* parent, const std::string& name,
                                      engine::Color bottom, engine::Color top);

}  // namespace Skyhop::MenuLayout
