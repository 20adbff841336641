#pragma once

#include <memory>

namespace engine {
class Sprite;
}

namespace Skyhop {

// The picture a stored pack level shows when it has none of its own: a small sky over a course of blocks,
// drawn once (200 x 126, like the builder's previews) and shared.
std::shared_ptr<engine::Sprite> DefaultLevelPreview();

}  // namespace Skyhop
