/*
 * Runs one level upload from the command line, start to finish, on the calling thread. Cheap local
 * checks come first, then the remote configuration, then the upload, so a refused level causes no
 * network traffic. The upload answers through callbacks that set local variables, and PumpUntil
 * drains the main-thread queue until one of them is set or time runs out. The exit status follows
 * from those variables.
 */
#include "builder/MyLevelUploadCommand.h"

#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "builder/LevelValidationUtils.h"
#include "builder/MyLevelUpload.h"
#include "builder/MyLevelsUtils.h"
#include "engine/core/Threads.h"
#include "engine/data/TerminalText.h"
#include "game/StringsManager.h"
#include "services/bridge/DesktopUpload.h"
#include "services/common/ServiceStrings.h"
#include "services/remoteconfig/RemoteConfig.h"
#include "services/remoteconfig/RemoteConfigReport.h"

namespace Skyhop::BuildingGame {

namespace {

// A key without a text comes back as itself, so a message is never blank unless the key is.
std::string Localised(const std::string& key) {
    std::string text = StringsManager::Instance().GetString(key);
    return text.empty() ? key : text;
}

// Runs the main-thread queue until done() holds or the deadline passes; only this command waits.
template <class Done>
bool PumpUntil(Done done, std::chrono::steady_clock::time_point deadline) {
    // done() is tested before the clock, so an answer delivered by the last drain still counts
    // after the deadline. The sleep happens only when the queue was empty; waiting work is run
    // without pause.
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        if (engine::MainThreadQueue::Instance().Drain() == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// An empty result has two meanings, told apart by `listed`: false means the folder could not be
// read, true means no level has this number. MyLevels calls back before it returns, so the
// captured locals are set by then. If several levels share the number, the last one in the list is
// taken.
std::optional<MyLevelInfo> FindLevel(std::int32_t number, bool& listed) {
    std::optional<MyLevelInfo> found;
    listed = false;
    MyLevelsUtils::MyLevels(
        [&](std::vector<MyLevelsUtils::LevelPtr> levels) {
            listed = true;
            for (const MyLevelsUtils::LevelPtr& level : levels)
                if (level && level->LevelNumber == number) found = *level;
        },
        [] {});
    return found;
}

}  // namespace

int RunMyLevelUpload(const MyLevelUploadOptions& options, std::ostream& out, std::ostream& err) {
    engine::MainThreadQueue::MarkMainThread();
    ServiceStrings::SetLookup([](const std::string& key) { return Localised(key); });

    bool listed = false;
    std::optional<MyLevelInfo> level = FindLevel(options.levelNumber, listed);
    if (!listed) {
        err << Localised("error_has_occurred") << "\n";
        return 1;
    }
    if (!level) {
        err << "skyhop mylevels upload: there is no level " << options.levelNumber << "\n";
        return 1;
    }
    // The screen offers no upload for a level that went up already.
    if (level->Uploaded) {
        err << "skyhop mylevels upload: level " << options.levelNumber
            << " has already been sent for review\n";
        return 1;
    }
    if (options.nickName.empty()) {
        err << Localised("your_nickname_is_empty") << "\n";
        return 1;
    }
    if (options.levelName.empty()) {
        err << Localised("level_name_is_empty") << "\n";
        return 1;
    }
    // Validate answers before it returns, so `refusal` is settled by the test below and success
    // needs no action.
    std::optional<std::string> refusal;
    LevelValidationUtils::Validate(
        *level, [] {}, [&](const std::string& message) { refusal = message; });
    if (refusal) {
        err << engine::TerminalText(*refusal) << "\n";
        return 1;
    }

    // The folder name is read from the configuration, so the fetch has to finish waiting first. No
    // result is checked here: the upload goes on with whatever folder name is then held.
    FetchRemoteConfigAndWait(options.remoteConfigUrl, options.configTimeout, err);
    const std::string folder = RemoteConfig::instance()->LevelUploadFolderName();
    UploadLevelInfo info;
    info.NickName = options.nickName;
    info.LevelName = options.levelName;
    info.ShortDescription = options.description;

    std::optional<std::string> failure;
    bool uploaded = false;
    MyLevelUpload::Start(
        *level, info, folder, [&](const std::string& message) { failure = message; },
        [&](const MyLevelInfo& done) {
            uploaded = true;
            // A failure here only adds a warning. The server already has the level, so the command
            // still returns 0.
            if (!MyLevelUpload::RecordSuccess(done, options.nickName))
                err << "skyhop mylevels upload: the level went up, but its info file could not be updated\n";
        });
    // The plug-in answers within its own time limit; the margin only guards against a plug-in that never
    // does.
    const auto deadline =
        std::chrono::steady_clock::now() + DesktopUpload::Timeout() + std::chrono::seconds(10);
    // A timeout fills in `failure` too, so whenever `uploaded` is false below there is a message
    // to dereference.
    if (!PumpUntil([&] { return uploaded || failure.has_value(); }, deadline))
        failure = Localised("error_has_occurred");
    if (!uploaded) {
        err << engine::TerminalText(*failure) << "\n";
        return 1;
    }
    out << "Level " << options.levelNumber << " was sent for review (folder " << engine::TerminalText(folder) << ")\n";
    return 0;
}

}  // namespace Skyhop::BuildingGame
