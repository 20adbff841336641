/*
 * Builds the downloadable-packs screen and connects it to its view model. Awake creates the parts,
 * subscribes Draw to the screen state and ties each button to a view model command; from then on
 * clicks go to the view model and changes come back as whole states, which Draw turns into the
 * list, the message or the detail panel. Back and ToLevelsPack leave for other scenes through the
 * transition. The view model is given this object as a plain pointer, so OnDestroy has to end the
 * subscription and dispose the view model.
 */
#include "packs/ExternalCommunityLevelsController.h"

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Text.h"
#include "game/CommunityLevelsSceneController.h"
#include "game/SceneUtils.h"
#include "game/ScreenChange.h"
#include "game/StringsManager.h"
#include "packs/LevelPackLoader.h"
#include "packs/LevelPackSaver.h"
#include "packs/LevelPacksListInteractor.h"
#include "packs/LevelPacksRepository.h"
#include "packs/LocalLevelPacksManager.h"
#include "packs/LocalPacksDataStorage.h"
#include "services/remoteconfig/RemoteConfig.h"
#include "ui/ButtonExtentions.h"
#include "ui/Shown.h"

namespace Skyhop::Screen::ExternalCommunityLevels {

// Defaulted here, where types such as LevelPacksRepository and LocalPacksDataStorage are complete;
// the unique_ptr members need that to delete what they own.
ExternalCommunityLevelsController::ExternalCommunityLevelsController() = default;
ExternalCommunityLevelsController::~ExternalCommunityLevelsController() = default;

void ExternalCommunityLevelsController::Awake() {
    auto manager = std::make_shared<LocalLevelPacksManager>(defaultLevelPreview);
    _repository = std::make_unique<LevelPacksRepository>(RemoteConfig::instance());
    _storage = std::make_unique<LocalPacksDataStorage>();
    // The interactor receives plain pointers, so _repository and _storage must live for as long as
    // the view model can use it.
    auto interactor = std::make_shared<LevelPacksListInteractor>(_repository.get(), RemoteConfig::instance(),
                                                                 _storage.get());
    const IStringsManager* strings = &StringsManager::Instance();
    _viewModel = std::make_unique<ExternalCommunityLevelsViewModel>(
        interactor, this, std::make_shared<LevelPackSaver>(manager), std::make_shared<LevelPackLoader>(),
        manager, strings);
    _viewModel->Initialize();
    _states = _viewModel->ScreenState().Subscribe([this](const ScreenStatePtr& state) { Draw(state); });

    ExternalCommunityLevelsViewModel* vm = _viewModel.get();
    auto bind = [](const engine::Ref<engine::Button>& button, std::function<void()> command) {
        if (button) button->onClick.AddListener(std::move(command));
    };
    bind(backButton, [vm] { vm->OnBackClick(); });
    bind(previousButton, [vm] { vm->OnPreviousClick(); });
    bind(nextButton, [vm] { vm->OnNextClick(); });
    if (DetailLevelPackController* detail = detailLevelPackController.get()) {
        bind(detail->BackButton, [vm] { vm->OnCloseDetailPack(); });
        bind(detail->DownloadPackButton, [vm] { vm->OnDownloadPackClick(); });
        // Updating runs the same command as a first download. ShowButtons never shows both buttons
        // at once.
        bind(detail->UpdatePackButton, [vm] { vm->OnDownloadPackClick(); });
        bind(detail->PlayButton, [vm] { vm->OnPlayPackClick(); });
        bind(detail->DeletePackButton, [vm] { vm->OnDeletePackClick(); });
        bind(detail->CloseErrorMessageButton, [vm] { vm->OnCloseErrorClick(); });
    }
}

void ExternalCommunityLevelsController::Start() {
    if (sceneTransitionController) sceneTransitionController->PlayDisappearAnimation();
}

void ExternalCommunityLevelsController::OnDestroy() {
    // The subscription goes first, so nothing the view model publishes while it is being disposed
    // can reach Draw on a screen that is going away.
    _states.Dispose();
    if (_viewModel) _viewModel->Dispose();
    ButtonExtentions::DisposeOnClick(backButton);
    ButtonExtentions::DisposeOnClick(previousButton);
    ButtonExtentions::DisposeOnClick(nextButton);
}

void ExternalCommunityLevelsController::Draw(const ScreenStatePtr& state) {
    // A cast gives null for any other kind and for a null state, so the areas that don't match are
    // hidden below without a separate branch.
    auto* content = dynamic_cast<const ContentScreenState*>(state.get());
    auto* message = dynamic_cast<const MessageScreenState*>(state.get());
    auto* detail = dynamic_cast<const DetailPackScreenState*>(state.get());
    SetShown(contentState.get(), content != nullptr);
    SetShown(messageState.get(), message != nullptr);
    if (detailLevelPackController) SetShown(detailLevelPackController->sceneObject(), detail != nullptr);
    // Hidden for every state; DrawContent alone turns them back on, so they also stay hidden if it
    // returns early for want of a scroll view.
    if (previousButton) SetShown(previousButton->sceneObject(), false);
    if (nextButton) SetShown(nextButton->sceneObject(), false);
    if (content) DrawContent(*content);
    if (detail && detailLevelPackController) detailLevelPackController->Bind(*detail);
    if (message && messageStateText) messageStateText->SetText(message->Message);
}

void ExternalCommunityLevelsController::DrawContent(const ContentScreenState& state) {
    if (!levelPacksScrollRect || !levelPacksScrollRect->content) {
        engine::Log::Error("ExternalCommunityLevelsController: no scroll view for the packs", sceneObject());
        return;
    }
    engine::SceneObject* content = levelPacksScrollRect->content->sceneObject();
    // Counting down keeps the remaining indexes valid whether or not Destroy takes a child out of
    // the list at once.
    for (int i = content->childCount() - 1; i >= 0; --i)
        if (engine::SceneObject* child = content->GetChild(i); child && !child->IsDestroyed())
            engine::Object::Destroy(child);
    ExternalCommunityLevelsViewModel* vm = _viewModel.get();
    for (const PackInfo& pack : state.Items) {
        PackItemView* item = _templateLoader.LoadPackItemView().Instantiate(content);
        if (!item) break;
        item->Init(pack);
        // The pack is captured by value because the state that owns Items may be replaced before
        // the click comes.
        if (item->Button) item->Button->onClick.AddListener([vm, pack] { vm->OnPackClick(pack); });
    }
    if (previousButton) SetShown(previousButton->sceneObject(), state.PreviousButtonVisibility);
    if (nextButton) SetShown(nextButton->sceneObject(), state.NextButtonVisibility);
}

void ExternalCommunityLevelsController::Back() {
    ScreenChange::LoadSceneAfterTransition(sceneTransitionController, sceneLoadingText, SceneUtils::MainScene,
                                           sceneObject());
}

void ExternalCommunityLevelsController::ToLevelsPack(const std::shared_ptr<ILevelsList>& levels) {
    // The pack's name titles its levels screen, as a built-in pack's does.
    std::string name;
    // The name is read now and copied into the callback, which runs after the transition, when the
    // view model may have moved on. It stays empty if no detail state is current.
    if (_viewModel)
        if (std::shared_ptr<const DetailPackScreenState> detail = _viewModel->CurrentDetail()) name = detail->packName;
    ScreenChange::LeaveAfterTransition(sceneTransitionController, sceneLoadingText, sceneObject(), [levels, name] {
        // Levels and name travel to the next scene in static fields, so both are set before that
        // scene is loaded.
        CommunityLevelsSceneController::currentLevels = levels;
        CommunityLevelsSceneController::currentPackName = name;
        SceneUtils::LoadScene(SceneUtils::CommunityLevelsScene);
    });
}

}  // namespace Skyhop::Screen::ExternalCommunityLevels
