#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Mesh.h"
#include "engine/render/Texture2D.h"

namespace engine {

class Sprite;

// One frame's worth of plain data for a RenderDevice: the 3D pass (sky, meshes, fog) and then the UI
// pass on top. Scene components fill it; the device never looks at scene objects.

// The viewpoint of the 3D pass. World and camera space are left-handed: +x right, +y up, +z forward.
struct DrawCamera {
    Vector3 position;
    Quaternion rotation;        // the camera looks along rotation * +z
    float fieldOfView = 60.0f;  // vertical, degrees
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000.0f;
    float aspect = 0.0f;                               // width / height; 0 takes it from the frame size
    Color backgroundColor{0.19f, 0.30f, 0.47f, 1.0f};  // shown where nothing is drawn and the sky is off

    // World-to-camera matrix.
    Matrix4x4 View() const;
    // Projection for a frame of the given size (aspect used when it is set).
    Matrix4x4 Projection(int width, int height) const;
};

// Light, fog and sky of the 3D pass.
struct DrawEnvironment {
    Vector3 lightDirection{0.35f, -1.0f, 0.55f};  // the way the light travels (need not be unit length)
    Color lightColor{0.45f, 0.45f, 0.45f, 1.0f};  // diffuse strength, times max(0, dot(normal, -direction))
    Color ambientColor{0.62f, 0.62f, 0.62f, 1.0f};
    bool fog = true;
    Color fogColor{0.72f, 0.84f, 0.95f, 1.0f};
    float fogEnd = 0.0f;            // distance at which a mesh is all fog; 0 or less turns fog off
    float fogStartFraction = 0.6f;  // fog starts at fogEnd * this
    bool sky = true;                // draws a vertical gradient over the whole frame before the meshes
    Color skyTop{0.36f, 0.60f, 0.92f, 1.0f};
    Color skyBottom{0.78f, 0.88f, 0.98f, 1.0f};
};

// One mesh drawn once. Front faces wind clockwise as seen by the viewer (the side that
// Mesh::RecalculateNormals's normals point to); back faces are culled unless `cullBackFaces` is false.
struct MeshDraw {
    std::shared_ptr<const Mesh> mesh;
    Matrix4x4 model;                           // object-to-world
    std::shared_ptr<const Texture2D> texture;  // null draws white
    Color tint = Color::white();               // multiplies the texture
    bool cullBackFaces = true;
    bool alphaClip = false;  // drops texels with alpha below 0.5 (cut-out blocks)
    bool translucent = false;  // blended over what is behind it, after every solid mesh (ghosts)
};

// A rectangle of whole pixels, origin at the bottom-left of the frame.
struct PixelRect {
    int x = 0, y = 0, width = 0, height = 0;
    constexpr bool operator==(const PixelRect&) const = default;
};

// A UI vertex in frame pixels (origin bottom-left, +y up) with texture coordinates (origin bottom-left).
struct UiVertex {
    Vector2 position;
    Vector2 uv;
    Color32 color;
};

// A run of UI triangles that share a texture and a clip rectangle: one draw call.
struct UiCommand {
    std::shared_ptr<const Texture2D> texture;  // null draws white
    std::optional<PixelRect> scissor;          // nothing drawn outside it; none = whole frame
    std::uint32_t firstIndex = 0;
    std::uint32_t indexCount = 0;
};

// The UI pass: triangles in pixels, drawn in the order added with alpha blending and no depth test.
// Consecutive additions with the same texture and clip rectangle share one command.
class UiDrawList {
public:
    // Adds a quad with corners given counter-clockwise from the bottom-left (any rotation is fine).
    void AddQuad(const Vector2 (&corners)[4], const Vector2 (&uvs)[4], Color color,
                 std::shared_ptr<const Texture2D> texture, std::optional<PixelRect> scissor = std::nullopt);
    // Adds an axis-aligned rectangle showing `uvRect` of the texture.
    void AddRect(Rect rect, Rect uvRect, Color color, std::shared_ptr<const Texture2D> texture,
                 std::optional<PixelRect> scissor = std::nullopt);
    // Adds a plain coloured rectangle.
    void AddRect(Rect rect, Color color, std::optional<PixelRect> scissor = std::nullopt);
    // Adds a sprite over `rect`; with `sliced` and a bordered sprite its corners keep their size
    // (border pixels times `borderScale`) and the edges and centre stretch, shrinking evenly when small.
    void AddSprite(const Sprite& sprite, Rect rect, Color color, bool sliced = false,
                   float borderScale = 1.0f, std::optional<PixelRect> scissor = std::nullopt);
    // Adds arbitrary triangles; indices refer to `vertices`. Out-of-range indices are refused (logged).
    bool AddTriangles(std::span<const UiVertex> vertices, std::span<const std::uint32_t> indices,
                      std::shared_ptr<const Texture2D> texture,
                      std::optional<PixelRect> scissor = std::nullopt);
    // Removes everything.
    void Clear();

    // All vertices added so far.
    const std::vector<UiVertex>& vertices() const { return mVertices; }
    // All indices (three per triangle) into vertices().
    const std::vector<std::uint32_t>& indices() const { return mIndices; }
    // The draw calls, in order.
    const std::vector<UiCommand>& commands() const { return mCommands; }
    // True when nothing was added.
    bool empty() const { return mCommands.empty(); }

private:
    UiCommand& CommandFor(const std::shared_ptr<const Texture2D>& texture,
                          const std::optional<PixelRect>& scissor);

    std::vector<UiVertex> mVertices;
    std::vector<std::uint32_t> mIndices;
    std::vector<UiCommand> mCommands;
};

// Everything one Draw call renders: the 3D pass (when `draw3D`), then the UI.
struct DrawList {
    bool draw3D = true;
    DrawCamera camera;
    DrawEnvironment environment;
    std::vector<MeshDraw> meshes;
    UiDrawList ui;

    // Removes the meshes and the UI; camera and environment stay.
    void Clear() {
        meshes.clear();
        ui.Clear();
    }
};

// True when a mesh draw has something a device can draw: a mesh with whole triangles.
bool IsDrawable(const MeshDraw& draw);

}  // namespace engine
