/*
 * Picks a block's icon by moving the raw image's uv rectangle, starting with kind 0.
 */
#include "voxel/BlockDisplayController.h"

#include "engine/core/Log.h"
#include "engine/ui/Graphic.h"

namespace Cubist {

engine::Rect BlockDisplayController::IconRect(std::int32_t id) {
    // The column is left to texture wrapping while id / 8 is whole: id 10 gives x = 1.25 (column
    // 2) and y = -0.25.
    return {float(id) * 0.125f, -0.125f - float(id / 8) * 0.125f, 0.125f, 0.125f};
}

void BlockDisplayController::Display(std::int32_t id) {
    auto* image = GetComponent<engine::RawImage>();
    if (!image) {
        engine::Log::Error("BlockDisplayController: no raw image to show the block in", sceneObject());
        return;
    }
    image->uvRect = IconRect(id);
}

void BlockDisplayController::Start() {
    Display(0);
}

}  // namespace Cubist
