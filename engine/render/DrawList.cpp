// Builds the UI pass as one vertex and index stream cut into draw commands by texture and clip rectangle.
// Easy to get wrong: only the last command may be extended, never an earlier one with the same texture,
// since the UI has no depth test and its order of adding is its order on screen.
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
    // An aspect above 0 wins over the frame's own shape. With aspect 0, a 1280x720 frame gives
    // about 1.78, and a height of 0 falls back to 1 so that nothing is divided by zero.
    float a = aspect > 0 ? aspect : (height > 0 ? float(width) / float(height) : 1.0f);
    return Perspective(fieldOfView, a, nearClipPlane, farClipPlane);
}

bool IsDrawable(const MeshDraw& draw) {
    // The null test must come first, since the counts are read through the pointer.
    return draw.mesh && draw.mesh->vertexCount() > 0 && draw.mesh->indexCount() >= 3;
}

// Call this before appending indices: a new command takes the current end of mIndices as its
// start. Its indexCount is still 0, and the caller adds what it appends. The reference points into
// mCommands, so it holds only until another command is pushed or the list is cleared.
UiCommand& UiDrawList::CommandFor(const std::shared_ptr<const Texture2D>& texture,
                                  const std::optional<PixelRect>& scissor) {
    if (mCommands.empty() || mCommands.back().texture != texture || mCommands.back().scissor != scissor) {
        UiCommand c;
        c.texture = texture;
        c.scissor = scissor;
        // After two quads in one command mIndices holds 12 entries, so a quad with another texture
        // opens a command with firstIndex 12.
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
    // Two triangles share the diagonal from corner 0 to corner 2. Indices count from the start of
    // the whole list: with 4 vertices already stored, this quad adds 4, 5, 6, 4, 6, 7.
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
    const SpriteBorder margins{b.left * borderScale, b.bottom * borderScale, b.right * borderScale,
                               b.top * borderScale};
    // Every slice passes the same texture and scissor, so the slices of one sprite end up in a
    // single command.
    ForEachSlice(sprite, rect, margins, [&](const SpriteSlice& slice) {
        // A slice without area, such as one from a border side of 0, would only add triangles that
        // cover nothing.
        if (slice.rect.width <= 0 || slice.rect.height <= 0) return;
        AddRect(slice.rect, slice.uv, color, sprite.texture(), scissor);
    });
}

bool UiDrawList::AddTriangles(std::span<const UiVertex> vertices, std::span<const std::uint32_t> indices,
                              std::shared_ptr<const Texture2D> texture, std::optional<PixelRect> scissor) {
    if (indices.size() % 3 != 0) {
        Log::Error("UiDrawList::AddTriangles: " + std::to_string(indices.size()) +
                   " indices is not whole triangles");
        return false;
    }
    // All indices are checked before anything is stored, so a refused call leaves the list as it
    // was.
    for (std::uint32_t i : indices)
        if (i >= vertices.size()) {
            Log::Error("UiDrawList::AddTriangles: index " + std::to_string(i) + " past " +
                       std::to_string(vertices.size()) + " vertices");
            return false;
        }
    // Returning before CommandFor keeps a command with no indices out of the list, which would
    // make empty() false.
    if (indices.empty()) return true;
    UiCommand& cmd = CommandFor(texture, scissor);
    const auto base = std::uint32_t(mVertices.size());
    mVertices.insert(mVertices.end(), vertices.begin(), vertices.end());
    for (std::uint32_t i : indices) mIndices.push_back(base + i);
    cmd.indexCount += std::uint32_t(indices.size());
    return true;
}

void UiDrawList::Clear() {
    // The three vectors are cleared together because commands hold offsets into the indices, and
    // those point into the vertices. Dropping the commands also releases their shared textures.
    mVertices.clear();
    mIndices.clear();
    mCommands.clear();
}

}  // namespace engine
