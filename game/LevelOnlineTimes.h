#pragma once

#include <optional>
#include <string>

#include "engine/async/Subscription.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "game/LevelController.h"
#include "game/LevelGhosts.h"
#include "game/LevelRunTimer.h"
#include "game/OnlineTimes.h"

namespace Skyhop::Level {

// The online board on the level-passed panel. A new best run that was kept as the ghost goes to the
// content server when the player shares best times (a setting, off until turned on, with a name for the
// boards); after each finish the level's board is asked for and its line shown — "Best online: 0:07.73 by
// Ann — you are 12th" — with a button that plays the best online run as the second figure. When the
// server does not answer, nothing is shown: a board never stands in the way of play. Levels without a
// known map (a map file, the demo) have no board. Sits beside LevelController.
class LevelOnlineTimes : public engine::Behaviour {
public:
    // Set by the scene layout.
    engine::Ref<LevelController> controller;
    engine::Ref<LevelRunTimer> timer;
    engine::Ref<LevelGhosts> ghosts;
    engine::Ref<engine::Text> OnlineText;
    engine::Ref<engine::Button> WatchOnlineButton;

    // The board last shown (nothing before one came).
    const std::optional<OnlineBoard>& board() const { return mBoard; }
    // True while a board request or a run is on its way.
    bool busy() const { return mAsking || mSending; }

    void Start() override;
    // Shows the board's line and button only on the passed panel.
    void Update() override;
    void OnDestroy() override;

private:
    // True for a level whose map the server can know (the main series and packs).
    bool HasBoard() const;
    void OnFinished();
    void OnBestRunKept(bool kept);
    void AskForBoard();
    void Watch();

    std::optional<OnlineBoard> mBoard;
    engine::Subscription mRequest, mSend, mRoute;
    bool mAsking = false, mSending = false;
};

}  // namespace Skyhop::Level
