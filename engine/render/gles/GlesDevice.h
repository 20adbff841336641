#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "engine/render/RenderDevice.h"

namespace engine {

// The OpenGL ES 3.0 device. It draws into whatever framebuffer is bound (the window's by default) of
// the context that was current when it was made; that context must stay current while it is used and
// must outlive it. Meshes and textures are uploaded on first use and again when their version changes;
// the device copies of meshes and textures that were destroyed are freed at EndFrame.
class GlesDevice final : public RenderDevice {
public:
    // Builds the shaders on the current context. Null (and a log line) without a current GLES 3 context
    // or when a shader does not build.
    static std::unique_ptr<GlesDevice> Create();
    ~GlesDevice() override;
    GlesDevice(const GlesDevice&) = delete;
    GlesDevice& operator=(const GlesDevice&) = delete;

    // Sets the viewport to width x height and clears colour and depth.
    void BeginFrame(int width, int height) override;
    // Sky (or background clear), meshes with light and fog, then the UI with blending and clipping.
    void Draw(const DrawList& list) override;
    // Frees device copies of meshes and textures that were destroyed; logs GL errors of the frame.
    void EndFrame() override;
    // glReadPixels of the frame, which GL already gives bottom row first.
    Texture2D ReadPixels() override;

    // Meshes currently held on the GPU.
    std::size_t CachedMeshCount() const;
    // Textures currently held on the GPU (the built-in white one not counted).
    std::size_t CachedTextureCount() const;
    // The GL_RENDERER string, for logs.
    const std::string& RendererName() const;

private:
    struct Impl;
    GlesDevice();
    std::unique_ptr<Impl> mImpl;
};

}  // namespace engine
