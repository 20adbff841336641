#pragma once

#include <memory>

#include "engine/core/Math.h"
#include "engine/render/Sprite.h"
#include "engine/render/Texture2D.h"

namespace engine {

// The game's one look: colours, font sizes and the generated sprites every widget uses. Sizes are canvas
// units at the 1280 × 720 reference, chosen to stay readable and tappable on a phone held sideways.
struct ThemeColors {
    Color background{0.09f, 0.11f, 0.16f, 1};
    Color overlay{0.06f, 0.07f, 0.10f, 1};  // the transition cover
    Color dim{0, 0, 0, 0.55f};              // behind alerts
    Color text{0.96f, 0.97f, 1.00f, 1};
    Color textDim{0.70f, 0.75f, 0.84f, 1};
    Color textDark{0.10f, 0.12f, 0.16f, 1};
    Color placeholder{0.55f, 0.58f, 0.64f, 1};
    Color accent{1.00f, 0.78f, 0.20f, 1};
    Color available{0, 1, 0, 1};
    Color unavailable{1, 0, 0, 1};
    Color sliderTrack{0.28f, 0.32f, 0.42f, 1};
    Color sliderFill{0.22f, 0.56f, 0.92f, 1};
};

struct ThemeFontSizes {
    int title = 56;
    int heading = 44;
    int body = 34;
    int button = 36;
    int small = 26;
};

struct ThemeMetrics {
    float buttonHeight = 96;
    float buttonWidth = 360;
    float inputHeight = 88;
    float sliderHeight = 56;
    float padding = 24;
    float spacing = 16;
    float alertWidth = 760;
    float alertHeight = 420;
};

class Theme {
public:
    // The theme (sprites are drawn into one texture on first use).
    static const Theme& Get();

    ThemeColors colors;
    ThemeFontSizes fontSizes;
    ThemeMetrics metrics;

    // Nine-slice rounded rectangles with a border, in their final colours (draw them with white).
    std::shared_ptr<Sprite> panelSprite;   // dark body, light border
    std::shared_ptr<Sprite> buttonSprite;  // blue body, darker border
    std::shared_ptr<Sprite> inputSprite;   // light body, grey border
    // White shapes, tinted by the image colour.
    std::shared_ptr<Sprite> whiteSprite;    // a plain patch: coloured rectangles batch with the others
    std::shared_ptr<Sprite> roundSprite;    // nine-slice rounded rectangle without a border
    std::shared_ptr<Sprite> circleSprite;   // a disc (slider handle)
    std::shared_ptr<Sprite> spinnerSprite;  // a fading ring (loading indicator)
    // The texture all of them live in.
    std::shared_ptr<Texture2D> atlas;

private:
    Theme();
};

}  // namespace engine
