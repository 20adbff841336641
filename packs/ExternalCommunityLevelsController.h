#pragma once

#include <memory>

#include "engine/async/Subscription.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "game/SceneTransitionController.h"
#include "packs/DetailLevelPackController.h"
#include "packs/ExternalCommunityLevelsViewModel.h"
#include "packs/TemplateLoader.h"

namespace engine {
class Button;
class ScrollRect;
class SceneObject;
class Sprite;
class Text;
}  // namespace engine

namespace Skyhop {
class LevelPacksRepository;
class LocalPacksDataStorage;
}  // namespace Skyhop

namespace Skyhop::Screen::ExternalCommunityLevels {

// The downloadable-packs screen: draws each state of its view model, forwards the buttons to it as
// commands, and leads to the main menu or a pack's levels (the router).
class ExternalCommunityLevelsController : public engine::Behaviour,
                                          public IExternalCommunityLevelsScreenRouter {
public:
    engine::Ref<Skyhop::SceneTransitionController> sceneTransitionController;
    engine::Ref<engine::ScrollRect> levelPacksScrollRect;
    engine::Ref<engine::Text> messageStateText;
    engine::Ref<engine::Text> sceneLoadingText;
    std::shared_ptr<engine::Sprite> defaultLevelPreview;
    engine::Ref<engine::SceneObject> messageState;
    engine::Ref<engine::SceneObject> contentState;
    engine::Ref<DetailLevelPackController> detailLevelPackController;
    engine::Ref<engine::Button> backButton;
    engine::Ref<engine::Button> previousButton;
    engine::Ref<engine::Button> nextButton;

    ExternalCommunityLevelsController();
    ~ExternalCommunityLevelsController() override;

    // Builds the collaborators and the view model, starts it, draws its states and wires the buttons.
    void Awake() override;
    // Uncovers the screen.
    void Start() override;
    // Disposes the view model and drops the listeners.
    void OnDestroy() override;

    // Covers the screen, then shows the loading text and loads the main menu.
    void Back() override;
    // Covers the screen, then hands the pack to the community levels screen and opens it.
    void ToLevelsPack(const std::shared_ptr<ILevelsList>& levels) override;

    // The view model (null before Awake).
    ExternalCommunityLevelsViewModel* viewModel() const { return _viewModel.get(); }

private:
    void Draw(const ScreenStatePtr& state);
    void DrawContent(const ContentScreenState& state);

    std::unique_ptr<LocalPacksDataStorage> _storage;
    std::unique_ptr<LevelPacksRepository> _repository;
    std::unique_ptr<ExternalCommunityLevelsViewModel> _viewModel;
    TemplateLoader _templateLoader;
    engine::Subscription _states;
};

}  // namespace Skyhop::Screen::ExternalCommunityLevels
