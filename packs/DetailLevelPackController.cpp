/*
 * Turns the state of one pack into what the panel shows. Bind redraws from a complete state, while
 * Show and UpdateLevelInformation start from a PackInfo and compare it with what is stored on
 * disk; both ways end in ShowButtons, which decides which buttons appear. One progress
 * subscription at most is held, in _progress.
 */
#include "packs/DetailLevelPackController.h"

#include <stdexcept>

#include "engine/core/SceneObject.h"
#include "engine/data/Format.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "packs/ExternalCommunityLevelUtils.h"
#include "ui/ButtonExtentions.h"
#include "ui/Shown.h"

namespace Skyhop {

void DetailLevelPackController::ShowButtons(DetailPackScreenState::PackState packState) {
    SetShown(PlayButton, false);
    SetShown(DownloadPackButton, false);
    SetShown(UpdatePackButton, false);
    // Anything but NotLoaded means a stored copy exists, so Play and Delete appear together even
    // when an update is on offer.
    if (packState != DetailPackScreenState::PackState::NotLoaded) {
        SetShown(PlayButton, true);
        SetShown(UpdatePackButton, packState == DetailPackScreenState::PackState::CanBeUpdated);
        SetShown(DeletePackButton, true);
    } else {
        SetShown(DownloadPackButton, true);
        SetShown(DeletePackButton, false);
    }
}

void DetailLevelPackController::Bind(const DetailPackScreenState& state) {
    // Dropped before anything is drawn, so that a download shown earlier can't go on writing its
    // percentage into ProgressText under a different state.
    _progress.Dispose();
    _packInfo = state.Pack;
    if (PackNameText) PackNameText->SetText(state.packName);
    ShowButtons(state.packState);
    SetShown(LoadingIndicator, false);
    SetShown(ErrorLoadingPanel, false);
    const DetailPackScreenState::IState* kind = state.State.get();
    if (dynamic_cast<const DetailPackScreenState::DefaultState*>(kind)) return;
    if (auto* error = dynamic_cast<const DetailPackScreenState::ErrorState*>(kind)) {
        SetShown(LoadingIndicator, false);
        SetShown(ErrorLoadingPanel, true);
        if (ErrorMessageText) ErrorMessageText->SetText(error->Message);
        return;
    }
    if (auto* loading = dynamic_cast<const DetailPackScreenState::LoadingState*>(kind)) {
        SetShown(LoadingIndicator, true);
        if (!loading->Progress) return;
        // The handler keeps its own copy of the Ref and tests it on each value, so it uses nothing
        // of this panel. The value is passed on unscaled: 42.5 is meant to read "42.5%", not
        // 0.425.
        const engine::Ref<engine::Text> text = ProgressText;
        _progress = loading->Progress->Subscribe([text](const float& value) {
            if (text) text->SetText(engine::FormatPattern("{0:0.0}%", value));
        });
        return;
    }
    throw std::invalid_argument("DetailLevelPackController: a detail state of no known kind");
}

void DetailLevelPackController::Show(const PackInfo& pack) {
    SetShown(LoadingIndicator, false);
    SetShown(ErrorLoadingPanel, false);
    _packInfo = pack;
    sceneObject()->SetActive(true);
    UpdateLevelInformation();
}

void DetailLevelPackController::UpdateLevelInformation() {
    if (!_packInfo) return;
    ShowButtons(DetailPackScreenState::StateOf(ExternalCommunityLevelUtils::GetLocalPackInfo(_packInfo->id),
                                               *_packInfo));
}

void DetailLevelPackController::ShowLoadingIndicator() {
    SetShown(LoadingIndicator, true);
}

void DetailLevelPackController::OnDestroy() {
    _progress.Dispose();
    ButtonExtentions::DisposeOnClick(BackButton);
    ButtonExtentions::DisposeOnClick(PlayButton);
    ButtonExtentions::DisposeOnClick(CloseErrorMessageButton);
    ButtonExtentions::DisposeOnClick(DownloadPackButton);
    ButtonExtentions::DisposeOnClick(UpdatePackButton);
}

}  // namespace Skyhop
