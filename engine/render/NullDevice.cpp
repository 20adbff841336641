/*
 * Tallies the work of each frame without producing pixels: BeginFrame zeroes the counters, each
 * Draw adds to them, and ReadPixels builds its image from the stored size alone.
 */
#include "engine/render/RenderDevice.h"

namespace engine {

void NullDevice::BeginFrame(int width, int height) {
    // Negative sizes become 0, so ReadPixels asks for an empty texture.
    mWidth = width > 0 ? width : 0;
    mHeight = height > 0 ? height : 0;
    mStats = {};
}

void NullDevice::Draw(const DrawList& list) {
    if (list.draw3D) {
        if (list.environment.sky) {
            ++mStats.skyDraws;
            ++mStats.drawCalls;
        }
        for (const MeshDraw& d : list.meshes) {
            if (!IsDrawable(d)) continue;
            ++mStats.meshDraws;
            ++mStats.drawCalls;
            mStats.triangles += d.mesh->indexCount() / 3;
        }
    }
    for (const UiCommand& c : list.ui.commands()) {
        // A scissor without area would hide the whole command.
        if (c.indexCount == 0 || (c.scissor && (c.scissor->width <= 0 || c.scissor->height <= 0))) continue;
        ++mStats.uiDrawCalls;
        ++mStats.drawCalls;
        mStats.triangles += c.indexCount / 3;
    }
}

Texture2D NullDevice::ReadPixels() {
    return Texture2D(mWidth, mHeight, Color32{0, 0, 0, 255});
}

}  // namespace engine
