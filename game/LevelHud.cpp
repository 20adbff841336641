/*
 * Matches the play aids to the level's state on every update by polling the controller, its canvas
 * and the run timer. Start hooks the controller's ready and restart events, which push the
 * key-hint deadline forward, and that deadline is the only state kept here. Update derives
 * everything else afresh, so a missed event cannot leave a timer or result showing in the wrong
 * state.
 */
#include "game/LevelHud.h"

#include "engine/core/Time.h"
#include "engine/data/Format.h"
#include "engine/kit/TouchControlsGate.h"
#include "game/BestTimes.h"
#include "game/LevelInfoPanel.h"

namespace Skyhop::Level {

namespace {

// Touches the object only when its own flag differs, so calling this on every update causes no
// repeated activation; null is skipped.
void Show(engine::SceneObject* object, bool shown) {
    if (object && object->activeSelf() != shown) object->SetActive(shown);
}

template <class T>
void Show(const engine::Ref<T>& component, bool shown) {
    if (component) Show(component->sceneObject(), shown);
}

// Tests the whole parent chain, since a button whose own flag is on still counts as down when its
// panel is hidden.
bool Up(const engine::Ref<engine::Button>& button) {
    return button && button->sceneObject()->activeInHierarchy();
}

}  // namespace

std::string LevelHud::ResultLine(float time, std::optional<float> best) {
    std::string line = engine::FormatPattern(LevelInfoPanel::Localised("time_label"), BestTimes::Format(time));
    if (best)
        line += "   " + engine::FormatPattern(LevelInfoPanel::Localised("best_time_label"), BestTimes::Format(*best));
    return line;
}

void LevelHud::Start() {
    if (!controller) return;
    auto hintsFromNow = [this] { mHintsUntil = engine::Time::timeSinceLevelLoad() + HintSeconds; };
    Listen(controller->LevelReady, hintsFromNow);
    Listen(controller->Restarted, hintsFromNow);
}

void LevelHud::Update() {
    LevelController* c = controller.get();
    LevelRootCanvasController* canvas = c ? c->RootCanvas.get() : nullptr;
    if (!c || !canvas) return;
    const LevelUiState state = c->State();
    // The state's own widgets are up, not an overlay (share, settings, watch-video) over them.
    const bool playing = state == LevelUiState::GamePlay && Up(canvas->PauseButton) && c->loadEnded();
    const bool pauseMenu = state == LevelUiState::Pause && Up(canvas->ResumeButton);
    const bool passedPanel = state == LevelUiState::Finish && Up(canvas->NextLevelButton);

    Show(TimerText, playing);
    if (playing && TimerText) TimerText->SetText(BestTimes::Format(timer ? timer->elapsed() : 0));
    Show(CenterDot.get(), playing);

    // A negative deadline means no level has become ready yet and counts as early. If the level is
    // ready at 2.5 s, the hints stay until 8.5 s.
    const bool early = mHintsUntil < 0 || engine::Time::timeSinceLevelLoad() < mHintsUntil;
    const bool keyboardPlayer = !engine::TouchControlsGate::wanted();
    Show(KeyHints.get(), keyboardPlayer && ((state == LevelUiState::GamePlay && early) || pauseMenu));

    // A pass without a started and finished run has no time of its own, so the panel falls back to
    // the stored best, or to nothing.
    const bool timed = timer && timer->finished() && timer->started();
    Show(ResultText, passedPanel && (timed || (timer && timer->best())));
    if (passedPanel && ResultText) {
        if (timed)
            ResultText->SetText(ResultLine(timer->elapsed(), timer->best()));
        else if (timer && timer->best())
            ResultText->SetText(engine::FormatPattern(LevelInfoPanel::Localised("best_time_label"),
                                                      BestTimes::Format(*timer->best())));
    }
    Show(NewBestText, passedPanel && timed && timer->newBest());
}

}  // namespace Skyhop::Level
