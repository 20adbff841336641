#pragma once

#include <optional>

#include "engine/async/Subscription.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "packs/ExternalCommunityLevelsScreenStates.h"

namespace engine {
class Button;
class SceneObject;
class Text;
}  // namespace engine

namespace Skyhop {

// The detail panel of the downloadable-packs screen: the pack's name, the buttons its stored state
// allows, and the loading indicator with progress or the error panel.
class DetailLevelPackController : public engine::Behaviour {
public:
    using DetailPackScreenState = Screen::ExternalCommunityLevels::DetailPackScreenState;

    engine::Ref<engine::Button> BackButton;
    engine::Ref<engine::Button> PlayButton;
    engine::Ref<engine::Button> CloseErrorMessageButton;
    engine::Ref<engine::Button> DownloadPackButton;
    engine::Ref<engine::Button> UpdatePackButton;
    engine::Ref<engine::Button> DeletePackButton;
    engine::Ref<engine::Text> ErrorMessageText;
    engine::Ref<engine::Text> PackNameText;
    engine::Ref<engine::Text> ProgressText;
    engine::Ref<engine::Text> LoadingTitleText;
    engine::Ref<engine::SceneObject> LoadingIndicator;
    engine::Ref<engine::SceneObject> ErrorLoadingPanel;

    // Draws the state: name, buttons by the stored state, then default / error / loading with progress
    // ("0.0%"). Throws std::invalid_argument for a state without a known kind.
    void Bind(const DetailPackScreenState& state);
    // Hides the indicator and the error panel, remembers the pack, activates the panel and updates it.
    void Show(const PackInfo& pack);
    // The button rules of Bind with the stored state read from disk.
    void UpdateLevelInformation();
    // Shows the loading indicator.
    void ShowLoadingIndicator();
    // The pack shown.
    const std::optional<PackInfo>& packInfo() const { return _packInfo; }

    // Drops the progress subscription and the buttons' listeners.
    void OnDestroy() override;

private:
    void ShowButtons(DetailPackScreenState::PackState packState);

    std::optional<PackInfo> _packInfo;
    engine::Subscription _progress;
};

}  // namespace Skyhop
