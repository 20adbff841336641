/*
 * Builds themed buttons and gradient backdrops for the menu screens. Both shade functions go
 * through Shade, which puts a raw image under the parent and gives it a small texture that Ramp
 * fills pixel by pixel. PlaceButton creates a button, places it and then limits the size range of
 * its label.
 */
#include "scenes/MenuLayout.h"

#include <memory>

#include "engine/render/Texture2D.h"
#include "engine/ui/UiFactory.h"

namespace Skyhop::MenuLayout {

namespace {

// The texture is one pixel thick and 64 long, and stretching it over the image gives the full
// gradient. Dividing by n - 1 makes the ends exact: i = 0 gives a and i = 63 gives b.
std::shared_ptr<engine::Texture2D> Ramp(engine::Color a, engine::Color b, bool horizontal) {
    constexpr int n = 64;
    auto t = std::make_shared<engine::Texture2D>(horizontal ? n : 1, horizontal ? 1 : n);
    for (int i = 0; i < n; ++i) {
        const float f = float(i) / float(n - 1);
        // Smoothstep, so the shade has no visible edge where it ends.
        const float s = f * f * (3 - 2 * f);
        // Alpha is blended with the same weight as the colour. At i = 16, f is about 0.254 and s
        // about 0.161, so the pixel is still some 84 percent a.
        const engine::Color c{a.r + (b.r - a.r) * s, a.g + (b.g - a.g) * s, a.b + (b.b - a.b) * s,
                              a.a + (b.a - a.a) * s};
        if (horizontal)
            t->SetPixel(i, 0, c);
        else
            t->SetPixel(0, i, c);
    }
    // With clamping, filtering at one end can't blend in the colour of the opposite end.
    t->wrapMode = engine::TextureWrapMode::Clamp;
    t->Apply();
    return t;
}

engine::RawImage* Shade(engine::SceneObject* parent, const std::string& name, engine::Color a,
                        engine::Color b, bool horizontal) {
    engine::RectTransform* rect = engine::ui::CreateRect(parent, name);
    auto* image = rect->sceneObject()->AddComponent<engine::RawImage>();
    image->texture = Ramp(a, b, horizontal);
    image->raycastTarget = false;
    return image;
}

}  // namespace

engine::Button* PlaceButton(engine::SceneObject* parent, const std::string& name, const std::string& label,
                            engine::Vector2 anchor, engine::Vector2 position, engine::Vector2 size,
                            int fontSize) {
    engine::Button* b = engine::ui::CreateButton(parent, name, label);
    b->rectTransform()->Place(anchor, position, size);
    if (engine::Text* text = engine::ui::ButtonLabel(b)) {
        // A fontSize of 0 or less takes the theme's button size. The result is the upper limit of
        // the fit, so 40 lets the label range from 18 to 40.
        const int wanted = fontSize > 0 ? fontSize : engine::Theme::Get().fontSizes.button;
        text->SetBestFit(true, 18, wanted);
    }
    return b;
}

engine::RawImage* CreateHorizontalShade(engine::SceneObject* parent, const std::string& name,
                                        engine::Color from, engine::Color to) {
    return Shade(parent, name, from, to, true);
}

engine::RawImage* CreateVerticalShade(engine::SceneObject* parent, const std::string& name,
                                      engine::Color bottom, engine::Color top) {
    // The bottom colour goes in as the ramp's start, so it lands in pixel row 0.
    return Shade(parent, name, bottom, top, false);
}

}  // namespace Skyhop::MenuLayout
