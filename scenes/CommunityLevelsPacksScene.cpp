#include "scenes/CommunityLevelsPacksScene.h"

#include <array>

#include <iterator>

#include "engine/core/Log.h"
#include "engine/ui/Button.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiFactory.h"
#include "game/ConfigAssets.h"
#include "packs/CommunityLevelsPacksController.h"
#include "packs/LevelsPackInfo.h"
#include "scenes/CommonTemplates.h"
#include "scenes/LevelScreenParts.h"

namespace Skyhop {

namespace {
using engine::Color;
using engine::SceneObject;
namespace parts = LevelScreenParts;

// Each pack gets its own colour stripe, so the list does not read as one grey block.
constexpr Color StripeColors[] = {{0.24f, 0.62f, 0.30f, 1},
                                  {0.22f, 0.56f, 0.92f, 1},
                                  {0.86f, 0.50f, 0.14f, 1},
                                  {0.64f, 0.24f, 0.52f, 1},
                                  {0.80f, 0.24f, 0.30f, 1}};

engine::Template<LocalPackItem> PackItemTemplate() {
    return engine::Template<LocalPackItem>([](SceneObject* parent) {
        const engine::Theme& theme = engine::Theme::Get();
        const std::size_t index = parent ? std::size_t(parent->childCount()) : 0;
        SceneObject* root = parent ? parent->CreateChild("PackItem") : SceneObject::Create("PackItem");
        engine::RectTransform* rt = engine::EnsureRectTransform(root);
        rt->sizeDelta = {0, 124};
        auto* frame = root->AddComponent<engine::Image>();
        frame->sprite = theme.panelSprite;
        frame->type = engine::Image::Type::Sliced;
        auto* button = root->AddComponent<engine::Button>();
        button->targetGraphic = frame;

        engine::Image* stripe = engine::ui::CreateSpriteImage(root, "Stripe", theme.roundSprite, true);
        stripe->color = StripeColors[index % std::size(StripeColors)];
        stripe->raycastTarget = false;
        stripe->rectTransform()->Place({0, 0.5f}, {18, 0}, {96, 88});
        stripe->rectTransform()->pivot = {0, 0.5f};
        // Each built-in pack its own course in miniature: stair, towers, gap, bridge, peak, steps down.
        static constexpr std::array<std::array<int, 3>, 6> Shapes{
            {{1, 2, 3}, {3, 1, 3}, {2, 0, 3}, {2, 2, 2}, {1, 3, 1}, {3, 2, 1}}};
        parts::BlockColumns(stripe->sceneObject(), 20, Shapes[index % Shapes.size()]);

        engine::Text* title = engine::ui::CreateText(root, "TitleText", "", theme.fontSizes.heading,
                                                     engine::TextAnchor::MiddleLeft, theme.colors.text);
        title->rectTransform()->StretchWithMargins(140, 40, 90, 8);
        title->SetBestFit(true, 20, theme.fontSizes.heading);
        engine::Text* chevron = engine::ui::CreateText(root, "Chevron", "›", theme.fontSizes.title,
                                                       engine::TextAnchor::MiddleCenter, theme.colors.accent);
        chevron->rectTransform()->Place({1, 0.5f}, {-24, 0}, {60, 100});
        chevron->rectTransform()->pivot = {1, 0.5f};

        engine::Text* passed = engine::ui::CreateText(root, "PassedText", "", theme.fontSizes.small,
                                                      engine::TextAnchor::MiddleLeft, theme.colors.textDim);
        passed->rectTransform()->StretchWithMargins(140, 8, 90, 80);
        passed->raycastTarget = false;

        auto* item = root->AddComponent<LocalPackItem>();
        item->Button = button;
        item->TitleText = title;
        item->PassedText = passed;
        return item;
    });
}
}  // namespace

void BuildCommunityLevelsPacksScene(engine::Scene& scene) {
    (void)scene;
    CommonTemplates::ScreenCanvas screen = CommonTemplates::CreateScreenCanvas("Canvas");
    if (!screen.canvas) return;
    parts::SkyBackdrop(screen);
    SceneObject* safe = screen.safeArea->sceneObject();
    engine::Text* loading = parts::LoadingText(screen);

    engine::Button* back = parts::HeaderButton(safe, "BackButton", parts::Label("back", "Back"), true);
    parts::HeaderTitle(safe, parts::Label("local_levels", "Built-in packs"));

    // A centred column of wide pack items.
    engine::ScrollRect* list = engine::ui::CreateScrollView(safe, "Packs");
    list->rectTransform()->StretchWithMargins(190, 24, 190, 120);
    if (auto* viewport = list->viewport ? list->viewport->GetComponent<engine::Image>() : nullptr)
        viewport->color = Color(1, 1, 1, 0);

    auto* controller = screen.canvas->sceneObject()->AddComponent<CommunityLevelsPacksController>();
    controller->BackButton = back;
    controller->SceneTransitionController = screen.transition;
    controller->LoadingText = loading;
    controller->ScrollRect = list;
    controller->ItemTemplate = PackItemTemplate();
    if (std::shared_ptr<LevelsPacksList> packs =
            ConfigAssets::Load<LevelsPacksList>(LevelsPacksList::ResourcePath))
        controller->Packs = packs->Packs;
    else
        engine::Log::Warning(std::string("CommunityLevelsPacksScene: no built-in packs at ") +
                             LevelsPacksList::ResourcePath);
}

}  // namespace Skyhop
