#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "voxel/MapFile.h"

namespace engine {
class GameLoop;
class Texture2D;
}  // namespace engine

namespace Skyhop::LevelAssets {

// Where the preview camera stands and how it looks at a course.
struct PreviewCamera {
    engine::Vector3 position;
    engine::Vector3 eulerAngles;  // pitch down, heading, no roll
    float fieldOfView = 50;       // vertical, degrees
    float farClip = 1000;         // also where the fog ends
};

// A camera high behind and beside the start that has every block within `radius` of the start in its
// frame, for a picture of width / height `aspect`. Of the headings that look along the course, the one
// that shows it largest.
PreviewCamera FrameCourse(const Cubist::MapFileObject& map, float aspect, float radius = 34);

// Renders maps with the game's own terrain, chunk meshes and renderer in an offscreen GameLoop.
class LevelPreviewer {
public:
    // Needs the block catalogue and atlas under the resource root. One at a time (one GameLoop). Each
    // picture frames the course within `radius` blocks of the start.
    LevelPreviewer(int width, int height, float radius = 34);
    ~LevelPreviewer();
    LevelPreviewer(const LevelPreviewer&) = delete;
    LevelPreviewer& operator=(const LevelPreviewer&) = delete;

    // Empty when it can render; otherwise why not (no GL context, no block catalogue or atlas).
    const std::string& problem() const { return mProblem; }
    // The picture of a map; null when nothing could be drawn (problem() says why).
    std::shared_ptr<engine::Texture2D> Render(const Cubist::MapFileObject& map);

private:
    int mWidth, mHeight;
    float mRadius;
    std::string mProblem;
    std::unique_ptr<engine::GameLoop> mLoop;
};

}  // namespace Skyhop::LevelAssets
