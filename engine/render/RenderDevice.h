#pragma once

#include <cstddef>

#include "engine/render/DrawList.h"
#include "engine/render/Texture2D.h"

namespace engine {

// What the last (or current) frame cost; benches and tests read it.
struct RenderStats {
    int drawCalls = 0;  // sky + meshes + UI commands actually issued
    int skyDraws = 0;
    int meshDraws = 0;
    int uiDrawCalls = 0;
    std::size_t triangles = 0;
    int meshUploads = 0;     // meshes (re)uploaded this frame
    int textureUploads = 0;  // textures (re)uploaded this frame
};

// Turns draw lists into pixels. A frame is BeginFrame, any number of Draw calls (later lists land on top),
// EndFrame; ReadPixels then gives that frame until the next BeginFrame. The platform presents (swaps)
// after EndFrame, so screenshots are taken between EndFrame and the swap.
class RenderDevice {
public:
    virtual ~RenderDevice() = default;

    // Starts a frame of width x height pixels, cleared to opaque black, and resets the stats.
    virtual void BeginFrame(int width, int height) = 0;
    // Draws one list: when draw3D, the sky (or the camera's background colour), the meshes and fog;
    // then the UI.
    virtual void Draw(const DrawList& list) = 0;
    // Finishes the frame and frees device copies of meshes and textures that no longer exist.
    virtual void EndFrame() = 0;
    // The frame just drawn, bottom row first (the Texture2D order); empty before the first frame.
    virtual Texture2D ReadPixels() = 0;

    // Counters since the last BeginFrame.
    const RenderStats& Stats() const { return mStats; }
    // Size given to the last BeginFrame.
    int width() const { return mWidth; }
    // Size given to the last BeginFrame.
    int height() const { return mHeight; }

protected:
    RenderStats mStats;
    int mWidth = 0;
    int mHeight = 0;
};

// A device without pixels for headless runs: counts the draw calls a GPU device would issue and reads
// back an opaque black frame of the right size.
class NullDevice final : public RenderDevice {
public:
    // Starts a frame and resets the stats.
    void BeginFrame(int width, int height) override;
    // Counts the sky, every drawable mesh and every non-empty UI command.
    void Draw(const DrawList& list) override;
    // Nothing to finish.
    void EndFrame() override {}
    // An opaque black texture of the frame size (empty before the first frame).
    Texture2D ReadPixels() override;
};

}  // namespace engine
