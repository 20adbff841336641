#pragma once

#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace Skyhop::Level {

// A translucent figure of the player's size standing where a run's body was: its object is put at the
// pivot of the step it is shown at. The scene layout gives it the mesh and the see-through material.
class GhostFigure : public engine::Behaviour {
public:
    // The pivot after each fixed step of the run; `start` is where it stands before the first step.
    void SetPath(std::shared_ptr<const std::vector<engine::Vector3>> path, engine::Vector3 start);
    // True once a path is set.
    bool hasPath() const { return mPath != nullptr; }
    // Length of the path in steps.
    long steps() const { return mPath ? long(mPath->size()) : 0; }
    // Shows the figure after step `step` of its path (-1: at the start; past the end: at the last place).
    void ShowStep(long step);
    // Hides the figure (the path is kept).
    void Hide();
    // The step shown (-1 at the start), or nothing while hidden.
    long shownStep() const { return mShown; }
    // True while the figure is in view.
    bool visible() const;

private:
    std::shared_ptr<const std::vector<engine::Vector3>> mPath;
    engine::Vector3 mStart;
    long mShown = -1;
};

}  // namespace Skyhop::Level
