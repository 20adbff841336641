#pragma once

#include <memory>

#include "engine/render/RenderDevice.h"
#include "engine/render/Texture2D.h"

namespace engine {

// Screenshots of the frame just drawn. The frame loop registers its device; a screenshot taken at the end
// of a frame (after EndFrame, before the swap) holds that frame, bottom row first like every Texture2D.
class ScreenCapture {
public:
    // The device the frame loop draws with (null to forget it). The caller keeps it alive meanwhile.
    static void SetDevice(RenderDevice* device);
    // The registered device, or null.
    static RenderDevice* Device();
    // The frame just drawn by the registered device as a new texture; null (and a log line) when no device
    // is registered or no frame has been drawn.
    static std::shared_ptr<Texture2D> CaptureScreenshotAsTexture();
    // The frame just drawn by `device` as a new texture; null (and a log line) when no frame has been drawn.
    static std::shared_ptr<Texture2D> CaptureScreenshotAsTexture(RenderDevice& device);
};

}  // namespace engine
