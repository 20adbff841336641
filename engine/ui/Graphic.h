#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "engine/core/Math.h"
#include "engine/render/DrawList.h"
#include "engine/render/Sprite.h"
#include "engine/render/Texture2D.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiMath.h"

namespace engine {

// Collects one graphic's triangles in its local space and hands them to the frame's UI draw list in
// pixels, tinted by the colour in force (graphic colour × selectable tint × group alpha), clipped.
class UiMeshBuilder {
public:
    explicit UiMeshBuilder(UiDrawList& out) : mOut(out) {}

    // Starts a graphic drawn with `toScreen`, colour multiplier `tint` and clip rectangle `clip`.
    void Begin(const Affine2& toScreen, Color tint, std::optional<PixelRect> clip);
    // Adds a rectangle (local units) showing `uv` of the texture in `color`.
    void AddRect(const Rect& local, const Rect& uv, Color color);
    // Adds a nine-slice of `sprite` over `local`: corner sizes `border` (local units: left, bottom, right,
    // top), shrunk evenly when the rect is too small; without `fillCenter` the middle is left out.
    void AddSliced(const Sprite& sprite, const Rect& local, SpriteBorder border, Color color,
                   bool fillCenter);
    // Adds a rectangle given directly in frame pixels (text placed on whole pixels).
    void AddPixelRect(const Rect& pixels, const Rect& uv, Color color);
    // Sends what was added since Begin as one run with `texture` (null: white).
    void End(const std::shared_ptr<const Texture2D>& texture);
    // Pixels per local unit of the graphic being built.
    float pixelScale() const { return mScale; }
    // Local units to frame pixels for the graphic being built.
    const Affine2& toScreen() const { return mM; }

private:
    UiDrawList& mOut;
    Affine2 mM;
    Color mTint;
    std::optional<PixelRect> mClip;
    float mScale = 1;
    std::vector<UiVertex> mVertices;
    std::vector<std::uint32_t> mIndices;
};

// Something a canvas draws in its RectTransform: a colour, and whether pointers hit it.
class Graphic : public UiBehaviour {
public:
    // Multiplies what is drawn; its alpha fades it (0 draws nothing but still catches pointers).
    Color color = Color::white();
    // Pointers hit it (and so the handlers on it and its parents) when true.
    bool raycastTarget = true;

    // Selectable use: the state tint (normal / highlighted / pressed / disabled) multiplied into color.
    void SetStateTint(Color tint) { mStateTint = tint; }
    Color stateTint() const { return mStateTint; }

    // Drawing pass: adds its triangles (local space) to `builder`, between Begin and End.
    virtual void PopulateMesh(UiMeshBuilder& builder, const Rect& rect) = 0;
    // Drawing pass: the texture of what PopulateMesh added (null: white).
    virtual std::shared_ptr<const Texture2D> mainTexture() const { return nullptr; }
    // True when the point (local units) counts as a hit; the rect test is done by the caller.
    virtual bool IsRaycastLocationValid(Vector2 localPoint) const {
        (void)localPoint;
        return true;
    }

protected:
    explicit Graphic(unsigned extraRoles = 0) : UiBehaviour(UiRole::Graphic | extraRoles) {}

private:
    Color mStateTint = Color::white();
};

// A sprite (or a plain colour without one) stretched over the rect, or nine-sliced.
class Image : public Graphic {
public:
    enum class Type { Simple, Sliced };

    Image() = default;

    std::shared_ptr<Sprite> sprite;
    Type type = Type::Simple;
    // Simple: keeps the sprite's aspect, centred in the rect.
    bool preserveAspect = false;
    // Sliced: draws the middle part too.
    bool fillCenter = true;
    // Sliced: border pixels are divided by this (2 halves the corners).
    float pixelsPerUnitMultiplier = 1;

    void PopulateMesh(UiMeshBuilder& builder, const Rect& rect) override;
    std::shared_ptr<const Texture2D> mainTexture() const override;
};

// A texture (a level preview, a render) shown over the rect with a chosen part of it.
class RawImage : public Graphic {
public:
    RawImage() = default;

    std::shared_ptr<Texture2D> texture;
    // The part shown in texture coordinates (0..1, origin bottom-left).
    Rect uvRect{0, 0, 1, 1};

    void PopulateMesh(UiMeshBuilder& builder, const Rect& rect) override;
    std::shared_ptr<const Texture2D> mainTexture() const override { return texture; }
};

}  // namespace engine
