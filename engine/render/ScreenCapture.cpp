/*
 * Keeps a non-owning pointer to the current device and copies its last frame into a new texture.
 * The atomic covers the pointer alone, not the device's lifetime.
 */
#include "engine/render/ScreenCapture.h"

#include <atomic>

#include "engine/core/Log.h"

namespace engine {

namespace {
std::atomic<RenderDevice*> gDevice{nullptr};
}

void ScreenCapture::SetDevice(RenderDevice* device) {
    gDevice.store(device);
}

RenderDevice* ScreenCapture::Device() {
    return gDevice.load();
}

std::shared_ptr<Texture2D> ScreenCapture::CaptureScreenshotAsTexture() {
    // Loaded once, so the null check and the use see the same device even if SetDevice runs in
    // between.
    RenderDevice* device = gDevice.load();
    if (!device) {
        Log::Error("ScreenCapture: no render device is registered");
        return nullptr;
    }
    return CaptureScreenshotAsTexture(*device);
}

std::shared_ptr<Texture2D> ScreenCapture::CaptureScreenshotAsTexture(RenderDevice& device) {
    // Both GL and Texture2D keep the bottom row first, so the read-back needs no flip.
    auto texture = std::make_shared<Texture2D>(device.ReadPixels());
    if (texture->width() == 0 || texture->height() == 0) {
        Log::Error("ScreenCapture: no frame has been drawn yet");
        return nullptr;
    }
    return texture;
}

}  // namespace engine
