#include "engine/render/DrawList.h"

#include <string>

#include "engine/core/Log.h"
#include "engine/render/Projection.h"
#include "engine/render/Sprite.h"

namespace engine {

Matrix4x4 DrawCamera::View() const {
    return ViewMatrix(position, rotation);
}

Matrix4x4 DrawCamera::Projection(int width, int height) const {
    float a = aspect > 0 ? aspect : (height > 0 ? float(width) / float(height) : 1.0f);
    return Perspective(fieldOfView, a, nearClipPlane, farClipPlane);
}

bool IsDrawable(const MeshDraw& draw) {
    return draw.mesh && !draw.mesh->vertices.empty() && draw.mesh->triangles.size() >= 3;
}

UiCommand& UiDrawList::CommandFor(const std::shared_ptr<const Texture2D>& texture,
                                  const std::optional<PixelRect>& scissor) {
    if (mCommands.empty() || mCommands.back().texture != texture || mCommands.back().scissor != scissor) {
        UiCommand c;
        c.texture = texture;
        c.scissor = scissor;
        c.firstIndex = std::uint32_t(mIndices.size());
        mCommands.push_back(std::move(c));
    }
    return mCommands.back();
}

void UiDrawList::AddQuad(const Vector2 (&corners)[4], const Vector2 (&uvs)[4], Color color,
                         std::shared_ptr<const Texture2D> texture, std::optional<PixelRect> scissor) {
    UiCommand& cmd = CommandFor(texture, scissor);
    const auto base = std::uint32_t(mVertices.size());
    const Color32 c = ToColor32(color);
    for (int i = 0; i < 4; ++i) mVertices.push_back({corners[i], uvs[i], c});
    for (std::uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u}) mIndices.push_back(base + i);
    cmd.indexCount += 6;
}

void UiDrawList::AddRect(Rect r, Rect uv, Color color, std::shared_ptr<const Texture2D> texture,
                         std::optional<PixelRect> scissor) {
    const Vector2 corners[4] = {
        {r.x, r.y}, {r.x + r.width, r.y}, {r.x + r.width, r.y + r.height}, {r.x, r.y + r.height}};
    const Vector2 uvs[4] = {
        {uv.x, uv.y}, {uv.x + uv.width, uv.y}, {uv.x + uv.width, uv.y + uv.height}, {uv.x, uv.y + uv.height}};
    AddQuad(corners, uvs, color, std::move(texture), scissor);
}

void UiDrawList::AddRect(Rect rect, Color color, std::optional<PixelRect> scissor) {
    AddRect(rect, Rect{0, 0, 1, 1}, color, nullptr, scissor);
}

void UiDrawList::AddSprite(const Sprite& sprite, Rect rect, Color color, bool sliced, float borderScale,
                           std::optional<PixelRect> scissor) {
    const Rect uv = sprite.UvRect();
    if (!sliced || !sprite.HasBorder()) {
        AddRect(rect, uv, color, sprite.texture(), scissor);
        return;
    }
    const SpriteBorder b = sprite.border();
    float l = b.left * borderScale, r = b.right * borderScale;
    float bottom = b.bottom * borderScale, top = b.top * borderScale;
    // Too small for both margins: shrink them together so the corners meet in the middle.
    if (l + r > rect.width && l + r > 0) {
        const float k = rect.width / (l + r);
        l *= k, r *= k;
    }
    if (bottom + top > rect.height && bottom + top > 0) {
        const float k = rect.height / (bottom + top);
        bottom *= k, top *= k;
    }
    const float tw = float(sprite.texture()->width()), th = float(sprite.texture()->height());
    const Rect sr = sprite.rect();
    const float xs[4] = {rect.x, rect.x + l, rect.x + rect.width - r, rect.x + rect.width};
    const float ys[4] = {rect.y, rect.y + bottom, rect.y + rect.height - top, rect.y + rect.height};
    const float us[4] = {uv.x, (sr.x + b.left) / tw, (sr.x + sr.width - b.right) / tw, uv.x + uv.width};
    const float vs[4] = {uv.y, (sr.y + b.bottom) / th, (sr.y + sr.height - b.top) / th, uv.y + uv.height};
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i) {
            if (xs[i + 1] <= xs[i] || ys[j + 1] <= ys[j]) continue;
            AddRect({xs[i], ys[j], xs[i + 1] - xs[i], ys[j + 1] - ys[j]},
                    {us[i], vs[j], us[i + 1] - us[i], vs[j + 1] - vs[j]}, color, sprite.texture(), scissor);
        }
}

bool UiDrawList::AddTriangles(std::span<const UiVertex> vertices, std::span<const std::uint32_t> indices,
                              std::shared_ptr<const Texture2D> texture, std::optional<PixelRect> scissor) {
    if (indices.size() % 3 != 0) {
        Log::Error("UiDrawList::AddTriangles: " + std::to_string(indices.size()) +
                   " indices is not whole triangles");
        return false;
    }
    for (std::uint32_t i : indices)
        if (i >= vertices.size()) {
            Log::Error("UiDrawList::AddTriangles: index " + std::to_string(i) + " past " +
                       std::to_string(vertices.size()) + " vertices");
            return false;
        }
    if (indices.empty()) return true;
    UiCommand& cmd = CommandFor(texture, scissor);
    const auto base = std::uint32_t(mVertices.size());
    mVertices.insert(mVertices.end(), vertices.begin(), vertices.end());
    for (std::uint32_t i : indices) mIndices.push_back(base + i);
    cmd.indexCount += std::uint32_t(indices.size());
    return true;
}

void UiDrawList::Clear() {
    mVertices.clear();
    mIndices.clear();
    mCommands.clear();
}

}  // namespace engine
