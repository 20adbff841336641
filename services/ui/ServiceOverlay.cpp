/*
 * Finds or builds the services' canvas in the active scene and reads hex colours. Nothing is
 * cached: each call looks the root up by name, so a scene change needs no clean-up here.
 */
#include "services/ui/ServiceOverlay.h"

#include <cctype>

#include "engine/core/Scene.h"
#include "engine/ui/UiFactory.h"

namespace Skyhop::ServiceOverlay {

namespace {

// Indexed by the Layer value, so the order must match the enum; creation in this order also sets
// the drawing order.
constexpr const char* LayerNames[] = {"Banner", "Toast", "Interstitial", "Video"};

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    c = char(std::tolower(static_cast<unsigned char>(c)));
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

}  // namespace

engine::SceneObject* Find() {
    engine::Scene* scene = engine::SceneManager::activeScene();
    if (!scene) return nullptr;
    engine::SceneObject* root = scene->Find(RootName);
    return root && !root->IsDestroyed() ? root : nullptr;
}

engine::SceneObject* GetLayer(Layer layer) {
    engine::SceneObject* root = Find();
    if (!root) {
        if (!engine::SceneManager::activeScene()) return nullptr;
        engine::Canvas* canvas = engine::ui::CreateCanvas(RootName, nullptr, 0.5f);
        if (!canvas) return nullptr;
        canvas->sortingOrder = SortingOrder;
        root = canvas->sceneObject();
        // All layers are made together with the root, so a root found later already has them.
        for (const char* name : LayerNames) engine::ui::CreateRect(root, name);
    }
    return root->Find(LayerNames[static_cast<int>(layer)]);
}

std::optional<engine::Color> ParseHexColor(const std::string& text) {
    if ((text.size() != 7 && text.size() != 9) || text[0] != '#') return std::nullopt;
    float channels[4] = {1, 1, 1, 1};
    // Each pair of digits fills one channel: "#FF8000" gives 1, 128/255 (about 0.502) and 0, and
    // alpha keeps its 1.
    for (std::size_t i = 1, c = 0; i < text.size(); i += 2, ++c) {
        int hi = HexDigit(text[i]), lo = HexDigit(text[i + 1]);
        if (hi < 0 || lo < 0) return std::nullopt;
        channels[c] = float(hi * 16 + lo) / 255.0f;
    }
    return engine::Color{channels[0], channels[1], channels[2], channels[3]};
}

}  // namespace Skyhop::ServiceOverlay
