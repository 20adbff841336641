/*
 * Moves a figure to places in a shared list of positions, one per step, and switches its scene
 * object on or off.
 */
#include "game/GhostFigure.h"

#include <algorithm>

#include "engine/core/SceneObject.h"

namespace Skyhop::Level {

void GhostFigure::SetPath(std::shared_ptr<const std::vector<engine::Vector3>> path, engine::Vector3 start) {
    mPath = std::move(path);
    mStart = start;
}

void GhostFigure::ShowStep(long step) {
    if (!mPath) return;
    mShown = std::max(step, -1L);
    const long last = long(mPath->size()) - 1;
    // With 3 positions, step 7 is held at index 2; step -1 or an empty path gives mStart.
    const engine::Vector3 at = mShown < 0 || last < 0 ? mStart : (*mPath)[std::size_t(std::min(mShown, last))];
    transform().SetPosition(at);
    if (!sceneObject()->activeSelf()) sceneObject()->SetActive(true);
}

void GhostFigure::Hide() {
    if (sceneObject()->activeSelf()) sceneObject()->SetActive(false);
}

bool GhostFigure::visible() const {
    return sceneObject()->activeInHierarchy();
}

}  // namespace Skyhop::Level
