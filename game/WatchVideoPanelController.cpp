#include "game/WatchVideoPanelController.h"

#include <exception>

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "game/StringsManager.h"
#include "ui/ButtonExtentions.h"

namespace Skyhop {

namespace {

template <class T>
void Show(const engine::Ref<T>& widget, bool visible) {
    if (widget) widget->sceneObject()->SetActive(visible);
}

std::string Localised(const std::string& key, const engine::SceneObject* context) {
    try {
        return StringsManager::Instance().GetString(key);
    } catch (const std::exception& e) {
        engine::Log::Error(std::string("Strings could not be read: ") + e.what(), context);
        return {};
    }
}

}  // namespace

void WatchVideoPanelController::Start() {
    if (WatchVideoQuestionText)
        WatchVideoQuestionText->SetText(Localised(WatchVideoQuestionStringId, sceneObject()));
    if (VideoHasBeenWatched)
        VideoHasBeenWatched->SetText(Localised(VideoHasBeenWatchedStringId, sceneObject()));
}

void WatchVideoPanelController::HideAll() {
    Show(WatchVideoQuestionText, false);
    Show(VideoHasBeenWatched, false);
    Show(YesButton, false);
    Show(NoButton, false);
    Show(OkButton, false);
}

void WatchVideoPanelController::SetQuestionState() {
    HideAll();
    Show(WatchVideoQuestionText, true);
    Show(NoButton, true);
    Show(YesButton, true);
}

void WatchVideoPanelController::SetLevelPassedState() {
    HideAll();
    Show(VideoHasBeenWatched, true);
    Show(OkButton, true);
}

void WatchVideoPanelController::OnDestroy() {
    ButtonExtentions::DisposeOnClick(YesButton);
    ButtonExtentions::DisposeOnClick(NoButton);
    ButtonExtentions::DisposeOnClick(OkButton);
}

}  // namespace Skyhop
