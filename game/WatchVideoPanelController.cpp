#include "game/WatchVideoPanelController.h"

#include <exception>

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "game/StringsManager.h"

namespace Skyhop {

namespace {

template <class T>
void Show(const engine::Ref<T>& widget, bool visible) {
    if (widget) widget->sceneObject()->SetActive(visible);
}

void Dispose(const engine::Ref<engine::Button>& button) {
    if (button) button->onClick.RemoveAllListeners();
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
    Dispose(YesButton);
    Dispose(NoButton);
    Dispose(OkButton);
}

}  // namespace Skyhop
