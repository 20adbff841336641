/*
 * Carries a finished run to the online board and the board back to the passed panel. A finish asks
 * for the board, and a kept best run is submitted first when sharing is on, with the board asked
 * for after the answer. Update only draws from mBoard, which the fetch callback fills and a
 * restart clears. Watch fetches the first listed run and passes it to the ghosts.
 */
#include "game/LevelOnlineTimes.h"

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "game/GhostRuns.h"
#include "game/PlayableLevels.h"
#include "leveltools/RouteScript.h"
#include "ui/SettingsUtils.h"

namespace Skyhop::Level {

void LevelOnlineTimes::Start() {
    if (WatchOnlineButton) Listen(WatchOnlineButton->onClick, [this] { Watch(); });
    if (timer) Listen(timer->Finished, [this](float, bool) { OnFinished(); });
    if (ghosts) Listen(ghosts->BestRunKept, [this](bool kept) { OnBestRunKept(kept); });
    // A board from an earlier attempt is not this attempt's.
    if (controller) Listen(controller->Restarted, [this] { mBoard.reset(); });
}

// The request callbacks capture this component, so the requests are disposed of before it goes.
void LevelOnlineTimes::OnDestroy() {
    mRequest.Dispose();
    mSend.Dispose();
    mRoute.Dispose();
}

bool LevelOnlineTimes::HasBoard() const {
    const LevelController* c = controller.get();
    if (!c || !c->levelInfo()) return false;
    const std::string id = c->levelInfo()->id();
    // The rfind call is a prefix test: "file_7" has no board, while "my_file_7" would.
    return !id.empty() && id != PlayableLevels::DemoId && id.rfind("file_", 0) != 0;
}

void LevelOnlineTimes::Update() {
    const LevelController* c = controller.get();
    const LevelRootCanvasController* canvas = c ? c->RootCanvas.get() : nullptr;
    const bool passedPanel = c && canvas && c->State() == LevelUiState::Finish && canvas->NextLevelButton &&
                             canvas->NextLevelButton->sceneObject()->activeInHierarchy();
    // An empty line stands for no board and hides both the text and the button.
    const std::string line = mBoard ? OnlineTimes::Describe(*mBoard) : "";
    if (OnlineText) {
        const bool shown = passedPanel && !line.empty();
        if (OnlineText->sceneObject()->activeSelf() != shown) OnlineText->sceneObject()->SetActive(shown);
        if (shown && OnlineText->text() != line) OnlineText->SetText(line);
    }
    if (WatchOnlineButton) {
        const bool shown = passedPanel && !line.empty();
        if (WatchOnlineButton->sceneObject()->activeSelf() != shown) WatchOnlineButton->sceneObject()->SetActive(shown);
    }
}

void LevelOnlineTimes::OnFinished() {
    // A new best that is shared asks for the board once the server has answered the run.
    if (!mSending) AskForBoard();
}

void LevelOnlineTimes::OnBestRunKept(bool kept) {
    if (!kept || !HasBoard() || !SettingsUtils::GetShareBestTimes()) return;
    const std::string nick = SettingsUtils::GetOnlineNick();
    const std::string url = OnlineTimes::RunsUrl();
    const std::string id = controller->levelInfo()->id();
    std::optional<std::string> map = controller->levelInfo()->levelData();
    std::optional<LevelTools::RouteScript> route = GhostRuns::Load(id);
    // Sending needs every one of these; when one is missing the run stays local and mSending stays
    // false, so the board is not held up.
    if (nick.empty() || url.empty() || !map || !route || !timer) return;
    const std::string body =
        OnlineTimes::RunJson(id, *map, LevelTools::FormatRouteScript(*route), double(timer->elapsed()), nick);
    mSending = true;
    // The result is ignored on purpose of order alone: the board is asked for whether or not the
    // server took the run.
    mSend = OnlineTimes::Submit(url, body, [this](OnlineSubmitResult) {
        mSending = false;
        AskForBoard();
    });
}

void LevelOnlineTimes::AskForBoard() {
    if (!HasBoard()) return;
    const std::string url = OnlineTimes::RunsUrl();
    if (url.empty()) return;
    // The name goes along only while sharing is on; otherwise the request carries an empty one.
    const std::string nick = SettingsUtils::GetShareBestTimes() ? SettingsUtils::GetOnlineNick() : "";
    // The older request is dropped so that its answer cannot overwrite the newer board.
    mRequest.Dispose();
    // Raised before the call, because a callback that ran at once would otherwise clear the flag
    // first and leave busy() true.
    mAsking = true;
    mRequest = OnlineTimes::FetchBoard(url, controller->levelInfo()->id(), nick,
                                       [this](std::optional<OnlineBoard> board) {
                                           mAsking = false;
                                           // A failed fetch arrives as nullopt and clears the
                                           // board, which hides the line.
                                           mBoard = std::move(board);
                                       });
}

void LevelOnlineTimes::Watch() {
    // The empty check also guards front() below. Without ghosts there is no figure to play the
    // run.
    if (!mBoard || mBoard->times.empty() || !ghosts) return;
    const std::string url = OnlineTimes::RunsUrl();
    if (url.empty()) return;
    mRoute.Dispose();
    mRoute = OnlineTimes::FetchRoute(url, mBoard->times.front().id, [this](std::optional<std::string> text) {
        if (!text) return;
        engine::Result<LevelTools::RouteScript> route = LevelTools::ParseRouteScript(*text);
        if (!route.ok()) {
            engine::Log::Warning("LevelOnlineTimes: the best online run does not read: " + route.error());
            return;
        }
        // Tested again because the route arrives later, when the ghosts component may be gone.
        if (ghosts) ghosts->WatchRun(route.value());
    });
}

}  // namespace Skyhop::Level
