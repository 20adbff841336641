#pragma once

#include <optional>
#include <string>

#include "engine/core/Math.h"
#include "engine/core/SceneObject.h"

// The top-most canvas the services draw on (ad banner, interstitial, rewarded video, share toast). It is
// a root object of the active scene, made on first use in each scene, so it goes with its scene and the
// presenters rebuild what they show in the next one.
namespace Skyhop::ServiceOverlay {

// Sorting order of the overlay canvas: above every screen canvas, the transition cover included.
inline constexpr int SortingOrder = 1000;
// Name of the overlay's root object.
inline constexpr const char* RootName = "ServiceOverlay";

// Layers in drawing order: a later layer draws above an earlier one.
enum class Layer { Banner, Toast, Interstitial, Video };

// The layer's object (a rect filling the screen) in the active scene, making the canvas and its layers
// when missing; null when no scene is active.
engine::SceneObject* GetLayer(Layer layer);
// The overlay root of the active scene when it exists (made by GetLayer), else null.
engine::SceneObject* Find();

// "#RRGGBB" (or "#RRGGBBAA") as a colour; nullopt for anything else.
std::optional<engine::Color> ParseHexColor(const std::string& text);

}  // namespace Skyhop::ServiceOverlay
