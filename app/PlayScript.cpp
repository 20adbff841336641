/*
 * Plays a route script against a running level or building scene and notes in a shared record what
 * happened. At the frame end the runner finds the scene's controller and player body; the clock
 * starts at the first frame or once the level has loaded, as the caller chose. From then on fixed
 * steps are counted and due commands applied, and the held keys are written to the body before it
 * moves. The other functions load the script, install services that record their calls, and turn
 * the record and the runner into a JSON summary.
 */
#include "app/PlayScript.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <initializer_list>
#include <string_view>
#include <utility>

#include "builder/BuildingLevelUtils.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/data/Files.h"
#include "engine/data/Format.h"
#include "engine/data/Json.h"
#include "engine/data/Prefs.h"
#include "engine/input/Input.h"
#include "engine/kit/CameraLook.h"
#include "engine/kit/KitInput.h"
#include "engine/platform/GameLoop.h"
#include "engine/render/Texture2D.h"
#include "game/BestTimes.h"
#include "game/LevelsManagerUtils.h"
#include "game/SceneUtils.h"
#include "services/ads/AdPresenter.h"
#include "services/ads/AdsController.h"
#include "services/ads/HouseAdSdk.h"
#include "services/video/HouseRewardedVideoSdk.h"
#include "services/video/RewardedVideo.h"
#include "testing/RecordingAds.h"
#include "testing/RecordingAnalytics.h"
#include "testing/RecordingVideoSdk.h"
#include "testing/UiTesting.h"
#include "ui/MessageAlertController.h"
#include "ui/YesNoAlertController.h"
#include "voxel/Chunk.h"

namespace Skyhop::Cli {

namespace Ads = Larkspur::Components::Ads;
using Skyhop::LevelTools::RouteCommand;
using Skyhop::LevelTools::RouteCommandKind;
using Skyhop::LevelTools::RouteKey;

namespace {

// The values among `values` that are one of `kept`, in order.
std::vector<std::string> Only(const std::vector<std::string>& values,
                              std::initializer_list<std::string_view> kept) {
    // Order and repeats are kept, so the size of the result can serve as a count, as it does for
    // the interstitials.
    std::vector<std::string> out;
    for (const std::string& v : values)
        if (std::find(kept.begin(), kept.end(), v) != kept.end()) out.push_back(v);
    return out;
}

// Count stands for "no button": movement keys have none and reach the player through the joystick
// instead.
engine::KitButton ButtonOf(RouteKey key) {
    switch (key) {
        case RouteKey::Run:
            return engine::KitButton::Run;
        case RouteKey::Jump:
            return engine::KitButton::Jump;
        case RouteKey::Up:
            return engine::KitButton::Up;
        case RouteKey::Down:
            return engine::KitButton::Down;
        case RouteKey::Place:
            return engine::KitButton::PlaceBlock;
        case RouteKey::Destroy:
            return engine::KitButton::DestroyBlock;
        default:
            return engine::KitButton::Count;
    }
}

}  // namespace

PlayScriptRunner::PlayScriptRunner(engine::Runtime& app, FrameRequest frames, engine::ScriptedInput* input,
                                   Skyhop::LevelTools::RouteScript script, double extraSeconds,
                                   std::shared_ptr<Testing::CallRecord> record, ScriptStart start)
    : mApp(app),
      mFrames(std::move(frames)),
      mInput(input),
      mScript(std::move(script)),
      mRecord(std::move(record)),
      mStart(start) {
    // The run lasts for the script plus the extra time, counted in fixed steps. A negative extra
    // counts as zero, so it can't cut the script short.
    mEndStep = Skyhop::LevelTools::StepIndex(mScript.Duration() + std::max(0.0, extraSeconds));
    // The two hooks share the work: the fixed step moves the script on, while the frame end
    // follows scenes and alerts and can start the clock.
    mHooks.push_back(mApp.AddFrameHook(engine::FramePhase::FixedStep, [this] { OnFixedStep(); }));
    mHooks.push_back(mApp.AddFrameHook(engine::FramePhase::FrameEnd, [this] { OnFrameEnd(); }));
    // Listeners that only record hold the record itself and not the runner, so they need nothing
    // of the runner when they are called.
    mListening += engine::AudioSystem::OnPlay().Connect(
        [record = mRecord](const engine::AudioPlayRecord& play) { record->Add("sound", play.clipName); });
    mListening += Skyhop::SceneUtils::SceneLoadRequested().Connect(
        [record = mRecord](const std::string& scene) { record->Add("scene", scene); });
    // Only marks that a search is due; WatchScene does it at the end of a frame.
    mListening +=
        engine::SceneManager::sceneLoaded().Connect([this](engine::Scene&) { mWatchPending = true; });
    mListening += Skyhop::BuildingGame::BuildingLevelUtils::FileWritten().Connect(
        [record = mRecord](const std::string& file) { record->Add("file", file); });
    mPrefsToken = engine::PlayerPrefs::AddListener([record = mRecord](engine::PrefsChange change,
                                                                      const std::string& key) {
        // Only values being stored are of interest; other changes to the preferences are passed
        // over.
        if (change != engine::PrefsChange::Set) return;
        // Searching backwards from position 0 can match only at the start, so this is a test for
        // the prefix.
        if (key.rfind(Skyhop::LevelsManagerUtils::LevelPrefix, 0) == 0) record->Add("progress", key);
        // A best time: the level's id and the seconds stored.
        const std::string best = Skyhop::BestTimes::KeyPrefix;
        // What follows the prefix is the level's id. A stored time of 12.5 seconds is recorded as
        // the id, a space and 12.500.
        if (key.rfind(best, 0) == 0)
            record->Add("bestTime", key.substr(best.size()) + " " +
                                        engine::FormatFixed(engine::PlayerPrefs::GetFloat(key, 0), 3));
    });
}

PlayScriptRunner::~PlayScriptRunner() {
    // The hooks and the preferences listener are held as plain tokens, so they are taken out by
    // hand. The hooks call into this object and must not outlast it.
    for (int hook : mHooks) mApp.RemoveFrameHook(hook);
    engine::PlayerPrefs::RemoveListener(mPrefsToken);
}

// Looks for a controller at once, so a scene that is already loaded doesn't have to wait for the
// first frame end.
void PlayScriptRunner::Attach() {
    WatchScene();
}

// WatchScene clears one controller when it takes up the other, so at most one of the two gives a
// player. Callers must expect null, as before a scene is found.
engine::SceneObject* PlayScriptRunner::Player() const {
    if (mController) return mController->Player.get();
    if (mBuilder) return mBuilder->Player.get();
    return nullptr;
}

// Takes up the controller of a newly loaded scene, in a builder or a level: switches the player's
// desktop input off if the run has scripted input, records the starting state, subscribes to
// changes and follows the body.
void PlayScriptRunner::WatchScene() {
    // The controllers are made with their scene, so each loaded scene is searched once, not every frame
    // (a map of a hundred thousand chunks would pay for the search in every frame).
    if (!mWatchPending) return;
    // Cleared before the search, so a scene with neither controller isn't searched again until
    // another one loads.
    mWatchPending = false;
    engine::Scene* scene = engine::SceneManager::activeScene();
    using Skyhop::BuildingGame::BuildLevelContoller;
    BuildLevelContoller* b = scene ? scene->FindObjectOfType<BuildLevelContoller>(true) : nullptr;
    if (b && b != mBuilder.raw()) {
        mBuilder = b;
        mController = nullptr;
        if (engine::SceneObject* player = b->Player.get())
            if (auto* input = player->GetComponent<engine::KitInput>(); input && mInput) input->desktopInput = false;
        // State and mode are recorded before subscribing, so the lists in the summary open with
        // the ones found here.
        mRecord->Add("builderState", std::string(Skyhop::BuildingGame::ToString(b->State())));
        mRecord->Add("builderMode", std::string(Skyhop::BuildingGame::ToString(b->GameMode())));
        b->StateChanged.Subscribe([record = mRecord](Skyhop::BuildingGame::BuildingLevelUiState s) {
            record->Add("builderState", std::string(Skyhop::BuildingGame::ToString(s)));
        });
        b->GameModeChanged.Subscribe([record = mRecord](Skyhop::BuildingGame::BuildLevelGameMode m) {
            record->Add("builderMode", std::string(Skyhop::BuildingGame::ToString(m)));
        });
        FollowBody();
        return;
    }
    Skyhop::Level::LevelController* c =
        scene ? scene->FindObjectOfType<Skyhop::Level::LevelController>(true) : nullptr;
    // Subscribing again to a controller already followed would record each of its changes twice.
    if (!c || c == mController.raw()) return;
    mBuilder = nullptr;
    mController = c;
    // The script is the only input: a click's mouse move must not turn the camera as mouse look would.
    if (engine::SceneObject* player = c->Player.get())
        if (auto* input = player->GetComponent<engine::KitInput>(); input && mInput) input->desktopInput = false;
    // The state a scene starts in counts as entered.
    mRecord->Add("state", std::string(Skyhop::Level::ToString(c->State())));
    c->StateChanged.Subscribe([record = mRecord](Skyhop::Level::LevelUiState s) {
        record->Add("state", std::string(Skyhop::Level::ToString(s)));
    });
    FollowBody();
}

// Keeps one connection to the current body. Assigning a new one replaces the old, and with no body
// an empty connection takes its place, so OnBodyStep isn't driven by a player who has been left
// behind.
void PlayScriptRunner::FollowBody() {
    engine::SceneObject* player = Player();
    engine::FirstPersonMovement* body = player ? player->GetComponent<engine::FirstPersonMovement>() : nullptr;
    if (body == mBody.raw()) return;
    mBody = body;
    mBodyStep = body ? body->BeforeStep.Connect([this] { OnBodyStep(); }) : engine::Connection{};
}

// Runs just before the body moves. When the script waits for the level, the clock can start here,
// so commands timed at 0 already shape this very step.
void PlayScriptRunner::OnBodyStep() {
    if (!mStarted && mStart == ScriptStart::LevelLoaded &&
        ((mController && mController->loadEnded()) || (mBuilder && mBuilder->loadEnded())))
        Begin();
    // Played by hand: the devices' input stands.
    if (!mStarted || mDone || !mBody || !mInput) return;
    // What a frame's input wrote is replaced by the script's own keys for this very step.
    engine::FirstPersonMovement& body = *mBody;
    body.input = HeldMovementInput();
}

// Builds the step's input from the held keys alone, whatever the devices did in the meantime.
engine::MovementInput PlayScriptRunner::HeldMovementInput() const {
    auto on = [&](RouteKey k) { return mHeld[int(k)]; };
    Skyhop::LevelTools::StepInput step;
    // Opposite keys cancel out: Right and Left together give 1 - 1 = 0.
    step.moveX = std::int8_t(int(on(RouteKey::Right)) - int(on(RouteKey::Left)));
    step.moveZ = std::int8_t(int(on(RouteKey::Forward)) - int(on(RouteKey::Back)));
    step.run = on(RouteKey::Run);
    step.jump = on(RouteKey::Jump);
    // The stick takes the place of the movement keys and isn't added to them; run and jump still
    // count.
    if (mStick) {
        step.stick = true;
        step.moveX = step.moveZ = 0;
        step.stickX = mStickValue.x;
        step.stickZ = mStickValue.y;
    }
    return step.ToMovementInput();
}

bool PlayScriptRunner::quitRequested() const {
    return mApp.quitRequested();
}

// Records each alert once. Those of another scene are skipped, and those already noted are known
// by their reference in mSeenAlerts.
template <class Alert>
void PlayScriptRunner::NoteNewAlerts(const engine::Scene* scene, const std::vector<Alert*>& shown) {
    std::vector<Alert*> fresh;
    for (Alert* alert : shown) {
        if (alert->sceneObject()->scene() != scene) continue;
        // A reference to the common base type lets one list remember both kinds of alert.
        engine::Ref<engine::Component> ref(alert);
        if (std::find(mSeenAlerts.begin(), mSeenAlerts.end(), ref) == mSeenAlerts.end()) fresh.push_back(alert);
    }
    // The list keeps no order: record alerts that appear together in the order the screen holds them.
    std::sort(fresh.begin(), fresh.end(), [](const Alert* a, const Alert* b) {
        return a->sceneObject()->HierarchyOrderKey() < b->sceneObject()->HierarchyOrderKey();
    });
    for (Alert* alert : fresh) {
        mSeenAlerts.emplace_back(alert);
        // An alert without a text field is still recorded, with an empty message.
        mRecord->Add("alert", alert->MessageText ? alert->MessageText->text() : "");
    }
}

void PlayScriptRunner::OnFrameEnd() {
    // Noted before WatchScene may switch to another controller, so PlayerPosition has a last known
    // place to report when no player is left.
    if (engine::SceneObject* player = Player()) mLastPlayerPosition = player->transform().position();
    // A next level reloads the scene: follow the new controller.
    WatchScene();
    engine::Scene* active = engine::SceneManager::activeScene();
    // Scenes are compared by name, so reloading the one that is already active adds no second
    // entry.
    if (const std::string name = active ? active->name() : ""; name != mActiveScene) {
        mActiveScene = name;
        if (!name.empty()) mRecord->Add("entered", name);
    }
    if (active) {
        NoteNewAlerts(active, Skyhop::MessageAlertController::Listed());
        NoteNewAlerts(active, Skyhop::YesNoAlertController::Listed());
    }
    // Covers the starts that OnBodyStep can't make: scripts that begin at the first frame, and
    // loaded levels whose body takes no steps.
    if (!mStarted) {
        const bool loaded = (mController && mController->loadEnded()) || (mBuilder && mBuilder->loadEnded());
        // A body that is free waits for its first step (it may start a frame after the load ends); one
        // held still (a failed load, a paused level, building mode) starts the clock now.
        const bool bodyFree = mBody && mBody->enabled() && mBody->sceneObject()->activeInHierarchy();
        if (mStart == ScriptStart::FirstFrame || (loaded && !bodyFree)) {
            Begin();
        } else if (engine::Time::timeAsDouble() > 60.0) {
            // More than 60 seconds on the engine's clock without a start ends the run with a
            // problem, so a level that never loads can't keep it waiting for ever.
            Problem("the level never finished loading");
            mDone = true;
        }
    }
}

// Makes the present moment step 0 and applies what is due at once, so a command at time 0 doesn't
// wait for the next fixed step.
void PlayScriptRunner::Begin() {
    mStarted = true;
    mStartTime = engine::Time::timeAsDouble();
    mSteps = 0;
    mRecord->Add("script", "start");
    ApplyDue();
    // With no commands left and an end step of 0 there is nothing to wait for, so the run is over
    // as it starts.
    if (mNext >= mScript.commands.size() && mSteps >= mEndStep) mDone = true;
}

// Advances the script by one step. The order matters: count first, then release the keys pressed
// for one step, then apply the commands now due.
void PlayScriptRunner::OnFixedStep() {
    if (!mStarted || mDone) return;
    ++mSteps;
    // The list is emptied before the due commands run, so a key pressed in this step goes on a
    // fresh one. A press applied at step 6 is therefore let go at step 7.
    for (RouteKey key : std::exchange(mReleaseNextStep, {})) SetKey(key, false);
    ApplyDue();
    // Both conditions are needed: every command has been applied, and the extra time after the
    // script has passed.
    if (mNext >= mScript.commands.size() && mSteps >= mEndStep) {
        mDone = true;
        mRecord->Add("script", "end");
    }
}

// Applies the commands in script order, several in one step if they share it. Times are compared
// as step numbers, not as fractions of a second. The loop stops at the first command that isn't
// due, so the commands must be sorted by time.
void PlayScriptRunner::ApplyDue() {
    while (mNext < mScript.commands.size() &&
           Skyhop::LevelTools::StepIndex(mScript.commands[mNext].time) <= mSteps)
        Apply(mScript.commands[mNext++]);
}

// Falls back to the place noted at the last frame end that had a player, so the summary has a
// position even after the scene is gone.
engine::Vector3 PlayScriptRunner::PlayerPosition() const {
    engine::SceneObject* player = Player();
    return player ? player->transform().position() : mLastPlayerPosition;
}

// Empty in the building scene, and while the level controller has no level.
std::string PlayScriptRunner::LevelId() const {
    return mController && mController->levelInfo() ? mController->levelInfo()->id() : "";
}

// The builder is asked first; "none" means that neither controller is there.
std::string PlayScriptRunner::StateName() const {
    if (mBuilder) return std::string(Skyhop::BuildingGame::ToString(mBuilder->State()));
    return mController ? std::string(Skyhop::Level::ToString(mController->State())) : "none";
}

std::string PlayScriptRunner::GameModeName() const {
    return mBuilder ? std::string(Skyhop::BuildingGame::ToString(mBuilder->GameMode())) : "";
}

// A problem doesn't stop the script. It goes to the log at once and into the list that the summary
// prints.
void PlayScriptRunner::Problem(std::string text) {
    engine::Log::Warning("scripted run: " + text);
    mProblems.push_back(std::move(text));
}

// Changes a key in two places: mHeld, from which each body step is fed, and the player's input
// component, which gets buttons and joystick values.
void PlayScriptRunner::SetKey(RouteKey key, bool down) {
    if (key == RouteKey::All) {
        // Releases each held key through this same method, so the component hears of every one.
        // All bounds the loop, so the single keys must stay before it in the enum.
        for (int k = 0; k < int(RouteKey::All); ++k)
            if (mHeld[k]) SetKey(RouteKey(k), false);
        // While the stick was set, releasing a movement key only sent the stick's value again. It
        // is cleared last and fed once more, which sends zero now that no key is held.
        if (std::exchange(mStick, false)) FeedJoystick();
        return;
    }
    // Stored before looking for the player, so a key held while there is none still counts once a
    // body steps.
    mHeld[int(key)] = down;
    engine::SceneObject* player = Player();
    engine::KitInput* input = player ? player->GetComponent<engine::KitInput>() : nullptr;
    if (!input) return;
    const engine::KitButton button = ButtonOf(key);
    // A movement key changes the joystick as a whole, since its value depends on the other
    // movement keys held.
    if (button == engine::KitButton::Count) {
        FeedJoystick();
    } else if (down) {
        input->Press(button);
    } else {
        input->Release(button);
    }
}

// Sends the component one value made from the stick or from all the movement keys, so it can be
// called after a change to either.
void PlayScriptRunner::FeedJoystick() {
    engine::SceneObject* player = Player();
    engine::KitInput* input = player ? player->GetComponent<engine::KitInput>() : nullptr;
    if (!input) return;
    // A stick that is set moves the player; the movement keys wait until it lets go.
    if (mStick) {
        input->SetJoystick(mStickValue);
        return;
    }
    // Forward and Right held together give (1, 1); adding Left brings the first value back to 0.
    auto on = [&](RouteKey k) { return mHeld[int(k)] ? 1.0f : 0.0f; };
    input->SetJoystick(
        {on(RouteKey::Right) - on(RouteKey::Left), on(RouteKey::Forward) - on(RouteKey::Back)});
}

// Carries out one command. Those that need a player, a widget or a frame must cope with its
// absence, as a script may run on while scenes change.
void PlayScriptRunner::Apply(const RouteCommand& c) {
    engine::SceneObject* player = Player();
    switch (c.kind) {
        case RouteCommandKind::Hold:
            SetKey(c.key, true);
            break;
        case RouteCommandKind::Release:
            SetKey(c.key, false);
            break;
        // A press is a hold that the next fixed step ends, so the key is down for one step of the
        // script.
        case RouteCommandKind::Press:
            SetKey(c.key, true);
            mReleaseNextStep.push_back(c.key);
            break;
        case RouteCommandKind::Stick:
            // A stick at (0, 0) counts as let go, and the movement keys still held take over
            // again.
            mStick = c.value != 0 || c.valueZ != 0;
            mStickValue = mStick ? engine::Vector2{c.value, c.valueZ} : engine::Vector2{};
            FeedJoystick();
            break;
        case RouteCommandKind::Yaw:
            if (player) {
                // Only the turn about the vertical axis is replaced; the other two angles are read
                // back and kept.
                engine::Vector3 e = player->transform().eulerAngles();
                player->transform().SetEulerAngles({e.x, c.value, e.z});
            }
            break;
        case RouteCommandKind::Look:
            if (auto* look = player ? player->GetComponent<engine::CameraLook>() : nullptr)
                look->SetVerticalAngle(c.value);
            break;
        case RouteCommandKind::Click: {
            // A widget that is missing, hidden or can't be clicked is each reported in its own
            // words, and only a tap that worked is recorded.
            engine::SceneObject* widget = engine::ui::FindWidget(c.text);
            if (!widget)
                Problem("click: no widget at '" + c.text + "'");
            else if (!widget->activeInHierarchy())
                Problem("click: '" + c.text + "' is not on screen");
            // A tap, as on the phone: a captured cursor points at nothing, a finger still presses.
            else if (!engine::ui::TapWidget(widget))
                Problem("click: '" + c.text + "' can't be clicked");
            else
                mRecord->Add("script", "click " + c.text);
            break;
        }
        case RouteCommandKind::Key: {
            // The name is checked before the input, so a misspelt key is reported as such even in
            // a run without scripted input.
            const std::optional<engine::KeyCode> key = engine::KeyCodeFromName(c.text);
            if (!key)
                Problem("key: no key named '" + c.text + "'");
            else if (!mInput)
                Problem("key: this run has no scripted input");
            else {
                mInput->TapKey(*key);
                mRecord->Add("script", "key " + c.text);
            }
            break;
        }
        case RouteCommandKind::Background:
            // Recorded before the pause is sent, so in the timeline it stands ahead of whatever
            // the pause sets off.
            mRecord->Add("script", "background");
            engine::AudioSystem::SetPaused(true);
            engine::Application::SendPause(true);
            break;
        case RouteCommandKind::Foreground:
            mRecord->Add("script", "foreground");
            engine::AudioSystem::SetPaused(false);
            engine::Application::SendPause(false);
            break;
        case RouteCommandKind::Screenshot: {
            // A run that draws nothing has no frame request to call, so this is noted as a problem
            // and the script goes on.
            if (!mFrames) {
                Problem("screenshot " + c.text + ": this run draws nothing");
                break;
            }
            const std::string file = c.text;
            // The picture arrives through a callback, so success or failure is noted there and not
            // when the command is applied. The file name is copied, as c is only a reference.
            mFrames([this, file](std::shared_ptr<engine::Texture2D> frame) {
                if (!frame) {
                    Problem("screenshot " + file + ": no frame was drawn (a null device draws none)");
                    return;
                }
                std::vector<std::uint8_t> png = frame->EncodeToPNG();
                // An encoding that yields no bytes counts as a failed write, so no empty picture
                // is left behind.
                if (png.empty() || !engine::Files::WriteFileAtomic(file, png))
                    Problem("screenshot " + file + ": the picture could not be written");
                else
                    mRecord->Add("script", "screenshot " + file);
            });
            break;
        }
        // Changes nothing by itself: OnFixedStep ends the run when the commands are used up and
        // the end step is reached.
        case RouteCommandKind::End:
            break;
    }
}

// No path gives an empty script and not an error, so a run without a script takes the same way.
// Read and parse errors both name the file.
engine::Result<Skyhop::LevelTools::RouteScript> LoadRouteScript(const std::string& path) {
    using Result = engine::Result<Skyhop::LevelTools::RouteScript>;
    if (path.empty()) return Result(Skyhop::LevelTools::RouteScript{});
    engine::Result<std::string> text = engine::Files::ReadText(path);
    if (!text.ok()) return Result::Failure("can't read the script " + path + ": " + text.error());
    engine::Result<Skyhop::LevelTools::RouteScript> parsed =
        Skyhop::LevelTools::ParseRouteScript(text.value());
    if (!parsed.ok()) return Result::Failure(path + ": " + parsed.error());
    return parsed;
}

// The banner is loaded first and hidden straight after, then rewarded video is set up.
void StartServicesAsAtStartUp() {
    Larkspur::Components::Ads::AdsController::Instance().LoadBanner();
    Larkspur::Components::Ads::AdsController::Instance().HideBanner();
    Skyhop::RewardedVideo::Instance().Init();
}

// Interstitials close at the next frame, videos run to their end.
void InstallScriptedServices(const std::shared_ptr<Testing::CallRecord>& record) {
    Skyhop::HouseAds::HouseAdConfig config = Skyhop::HouseAds::DesktopHouseAdConfig();
    // A fixed value in place of chance, so whatever the house ads draw from it comes out the same
    // in each run.
    config.random = [] { return 0.0; };
    // Opening a store page or a web address is only recorded, so a scripted run doesn't leave the
    // game.
    config.openStorePage = [record](const std::string& package) { record->Add("store", package); };
    Skyhop::HouseAds::AdPresenter::Set(std::make_shared<Skyhop::HouseAds::LogAdPresenter>());
    // The recording service wraps the house one: calls are noted in the record while the house ads
    // still do the work. Rewarded video is set up the same way.
    Larkspur::Components::Ads::AdSdk::Install(std::make_shared<Testing::RecordingAdSdk>(
        record, std::make_shared<Skyhop::HouseAds::HouseAdSdk>(config)));
    Skyhop::RewardedVideoSdk::Install(std::make_shared<Testing::RecordingVideoSdk>(
        record, std::make_shared<Skyhop::HouseAds::HouseRewardedVideoSdk>(config)));
    Skyhop::Analytics::Install(std::make_shared<Testing::RecordingAnalytics>(record));
    engine::Application::SetOpenUrlHook([record](const std::string& url) { record->Add("url", url); });
    // Meshes built in the frame they are asked for, so a run never depends on the worker threads.
    Cubist::Chunk::SetBuildRunner([](std::function<void()> job) { job(); });
}

// Writes one JSON object, with lists by kind first and the whole record in order as the timeline
// at the end. Call it while the runner still exists, as the final state, mode and position come
// from it.
std::string SummaryJson(const Testing::CallRecord& record, const PlayScriptRunner& runner,
                        const std::string& levelId, long frames) {
    std::string out;
    engine::json::Writer w(out, true);
    // Writes a named list of strings; an empty one still appears as an empty array, so readers
    // find the same keys for every run.
    auto strings = [&](const char* key, const std::vector<std::string>& values) {
        w.Key(key);
        w.BeginArray();
        for (const std::string& v : values) {
            w.Item();
            w.String(v);
        }
        w.EndArray();
    };
    w.BeginObject();
    w.Key("level");
    // The caller's id wins; only when it is empty is the level asked for its own.
    w.String(levelId.empty() ? runner.LevelId() : levelId);
    w.Key("frames");
    w.Int(frames);
    w.Key("gameSeconds");
    // Rounded to thousandths: 1.23456 becomes 1235 / 1000 = 1.235.
    w.Double(std::round(engine::Time::timeAsDouble() * 1000) / 1000);
    w.Key("scriptStart");
    w.Double(std::round(runner.startTime() * 1000) / 1000);
    w.Key("scriptSeconds");
    // Worked out from the steps run, not from the clock, so it doesn't depend on how long the
    // frames were.
    w.Double(Skyhop::LevelTools::StepTime(runner.stepsRun()));
    strings("states", record.Values("state"));
    w.Key("finalState");
    w.String(runner.StateName());
    strings("sounds", record.Values("sound"));
    // The record holds every call to the networks; the summary tells what the player saw of them.
    strings("banner", Only(record.Values("banner"), {"show", "hide"}));
    // Only the count is given, of the entries that say "shown"; other calls about interstitials
    // remain visible in the timeline.
    w.Key("interstitials");
    w.Int(std::int64_t(Only(record.Values("interstitial"), {"shown"}).size()));
    strings("rewardedVideo",
            Only(record.Values("video"), {"ready", "not ready", "show", "Finished", "Skipped", "Failed"}));
    w.Key("analytics");
    w.BeginArray();
    for (const Testing::CallRecord::Entry& e : record.entries()) {
        // Analytics entries carry a number besides their text, so they are written as objects and
        // not through the helper for strings.
        if (e.kind != "analytics") continue;
        w.Item();
        w.BeginObject();
        w.Key("level");
        w.String(e.value);
        w.Key("Through");
        w.Int(e.number);
        w.EndObject();
    }
    w.EndArray();
    strings("progress", record.Values("progress"));
    strings("bestTimes", record.Values("bestTime"));
    strings("sceneLoads", record.Values("scene"));
    strings("scenesEntered", record.Values("entered"));
    strings("alerts", record.Values("alert"));
    w.Key("quitRequested");
    w.Bool(runner.quitRequested());
    strings("builderStates", record.Values("builderState"));
    strings("builderModes", record.Values("builderMode"));
    w.Key("finalMode");
    w.String(runner.GameModeName());
    strings("filesWritten", record.Values("file"));
    const engine::Vector3 p = runner.PlayerPosition();
    w.Key("finalPosition");
    w.BeginArray();
    for (float v : {p.x, p.y, p.z}) {
        w.Item();
        // Widened to double before rounding, so the result isn't squeezed back into a float:
        // 2.71828 is written as 2.718.
        w.Double(std::round(double(v) * 1000) / 1000);
    }
    w.EndArray();
    strings("problems", runner.problems());
    w.Key("timeline");
    w.BeginArray();
    // Holds all entries, those left out of the lists above included, so the order between
    // different kinds can be followed here.
    for (const Testing::CallRecord::Entry& e : record.entries()) {
        w.Item();
        w.BeginObject();
        w.Key("t");
        w.Double(std::round(e.time * 1000) / 1000);
        w.Key("kind");
        w.String(e.kind);
        w.Key("value");
        w.String(e.value);
        // Entries without a number leave the key out, which keeps them apart from those whose
        // number is 0.
        if (e.hasNumber) {
            w.Key("number");
            w.Int(e.number);
        }
        w.EndObject();
    }
    w.EndArray();
    w.EndObject();
    out += '\n';
    return out;
}

}  // namespace Skyhop::Cli
