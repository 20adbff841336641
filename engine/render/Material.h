#pragma once

#include <memory>
#include <string>

#include "engine/core/Math.h"
#include "engine/render/Texture2D.h"

namespace engine {

// What a renderer draws with: a main texture (the block atlas for chunks) and a tint. Plain data.
class Material {
public:
    std::string name;
    std::shared_ptr<Texture2D> mainTexture;
    Color color = Color::white();
    bool alphaClip = false;  // drop texels below half alpha (cut-out blocks such as leaves or glass)
    bool translucent = false;  // blend by the colour's alpha, drawn after the solid meshes

    Material() = default;
    // A named material drawing `texture`.
    explicit Material(std::string materialName, std::shared_ptr<Texture2D> texture = nullptr)
        : name(std::move(materialName)), mainTexture(std::move(texture)) {}
};

using MaterialPtr = std::shared_ptr<Material>;

}  // namespace engine
