/*
 * Runs the three pack commands on a terminal: list, download and delete. List and download both
 * begin by fetching the remote configuration and the catalogue; the answers come through the
 * main-thread queue, so the command drains that queue itself until there is a result, an error or
 * a deadline. Delete works on the stored folders alone and needs no catalogue. Ids, names and
 * error texts pass through TerminalText before they are printed. Results go to out, failures to
 * err, and each command returns 0 or 1.
 */
#include "packs/PacksCommandLine.h"

#include <cmath>
#include <memory>
#include <optional>
#include <thread>

#include "engine/core/Threads.h"
#include "engine/data/TerminalText.h"
#include "packs/ExternalCommunityLevelUtils.h"
#include "packs/LevelPacksListInteractor.h"
#include "packs/PackDownload.h"
#include "services/remoteconfig/RemoteConfig.h"
#include "services/remoteconfig/RemoteConfigReport.h"

namespace Skyhop {

namespace {

// Runs the main-thread queue (one drain a frame) until done holds or the deadline passes.
template <class Pred>
bool RunUntil(Pred done, std::chrono::steady_clock::time_point deadline) {
    engine::MainThreadQueue::MarkMainThread();
    // done is tested before the deadline, so a result brought by the last drain still counts when
    // time has just run out.
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        // Sleeps only when a drain found nothing to do: chained callbacks follow each other
        // without a pause, and an idle wait does not keep a core busy.
        if (engine::MainThreadQueue::Instance().Drain() == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

std::optional<PacksWrapper> GetCatalogue(const PacksCommandOptions& options, std::ostream& err) {
    FetchRemoteConfigAndWait(options.remoteConfigUrl, options.timeout, err);
    // The interactor is given plain pointers to storage and repository, so all three have to stay
    // alive until the subscription is disposed.
    LocalPacksDataStorage storage;
    LevelPacksRepository repository(RemoteConfig::instance());
    LevelPacksListInteractor interactor(&repository, RemoteConfig::instance(), &storage);
    std::optional<PacksWrapper> packs;
    std::optional<std::string> error;
    engine::Subscription s = interactor.GetPacks().Subscribe([&](PacksWrapper p) { packs = std::move(p); },
                                                             [&](engine::Error e) { error = e.message; });
    // The return value is not needed: after a timeout both packs and error are empty, and the
    // message falls back to "no answer in time". The default timeout of 10 s gives a wait of up to
    // 20 s here, on top of the configuration fetch.
    RunUntil([&] { return packs || error; }, std::chrono::steady_clock::now() + options.timeout * 2);
    s.Dispose();
    if (!packs) err << "no pack catalogue: " << engine::TerminalText(error.value_or("no answer in time")) << "\n";
    return packs;
}

// With version 2 stored and 3 in the catalogue this gives "stored v2, update to v3"; an equal or
// newer stored version gives just "stored v2".
std::string StoredState(const PackInfo& pack) {
    std::optional<LocalPackInfo> stored = ExternalCommunityLevelUtils::GetLocalPackInfo(pack.id);
    if (!stored) return "not stored";
    std::string state = "stored v" + std::to_string(stored->Version);
    if (stored->Version < pack.version) state += ", update to v" + std::to_string(pack.version);
    return state;
}

}  // namespace

int RunPacksList(const PacksCommandOptions& options, std::ostream& out, std::ostream& err) {
    std::optional<PacksWrapper> packs = GetCatalogue(options, err);
    if (!packs) return 1;
    for (const PackInfo& pack : packs->Items)
        out << engine::TerminalText(pack.id) << "\tv" << pack.version << "\t" << StoredState(pack) << "\t"
            << engine::TerminalText(pack.name) << "\n";
    if (packs->Items.empty()) out << "# the catalogue has no packs\n";
    return 0;
}

int RunPacksDownload(const PacksCommandOptions& options, const std::string& id, std::ostream& out,
                     std::ostream& err) {
    std::optional<PacksWrapper> packs = GetCatalogue(options, err);
    if (!packs) return 1;
    // Points into packs, which lives until the function returns. The loop does not stop at a
    // match, so of several entries with the same id the last one counts.
    const PackInfo* pack = nullptr;
    for (const PackInfo& item : packs->Items)
        if (item.id == id) pack = &item;
    if (!pack) {
        err << "no pack " << engine::TerminalText(id) << " in the catalogue\n";
        return 1;
    }
    auto loader = std::make_shared<LevelPackLoader>();
    auto saver = std::make_shared<LevelPackSaver>(std::make_shared<LocalLevelPacksManager>(nullptr));
    auto storing = std::make_shared<ProgressNotifier>();
    // The last whole percent printed: 41.2 and 41.9 give one line, "41%". Starting at -1, below
    // the range, lets a first report of 0 through.
    int lastShown = -1;
    auto show = [&](const char* what, float percent) {
        const int rounded = int(std::floor(percent));
        if (rounded == lastShown) return;
        lastShown = rounded;
        out << what << " " << rounded << "%\n" << std::flush;
    };
    engine::Subscription progress = storing->Subscribe([&](const float& p) {
        if (p > 0) show("storing", p);
    });
    std::optional<LocalPackInfo> stored;
    std::optional<std::string> error;
    engine::Subscription s =
        DownloadAndStorePack(loader, saver, *pack, storing, [&](float p) {
            // The loader reports a fraction while show takes percent: 0.5 prints as "downloading
            // 50%".
            show("downloading", p * 100);
        }).Subscribe([&](LocalPackInfo info) { stored = info; }, [&](engine::Error e) { error = e.message; });
    // The download has its own timeouts; this only guards against a stream that never ends.
    RunUntil([&] { return stored || error; }, std::chrono::steady_clock::now() + std::chrono::minutes(10));
    // The callbacks write to locals by reference, so both subscriptions end before the function
    // returns, also after a timeout with the stream still running.
    s.Dispose();
    progress.Dispose();
    if (!stored) {
        err << "pack " << engine::TerminalText(id) << " was not stored: "
            << engine::TerminalText(error.value_or("no result")) << "\n";
        return 1;
    }
    out << "stored " << engine::TerminalText(id) << " v" << stored->Version << " in "
        << engine::TerminalText(ExternalCommunityLevelUtils::GetFolderOfPackPath(id)->string()) << "\n";
    return 0;
}

// Judges the outcome by looking for the folder again after the delete, so a pack that was never
// stored also ends with 0.
int RunPacksDelete(const std::string& id, std::ostream& out, std::ostream& err) {
    if (!ExternalCommunityLevelUtils::GetFolderOfPackPath(id)) {
        err << "\"" << engine::TerminalText(id) << "\" is not a pack id\n";
        return 1;
    }
    const bool wasStored = ExternalCommunityLevelUtils::GetFolderOfPack(id).has_value();
    ExternalCommunityLevelUtils::DeletePack(id);
    if (ExternalCommunityLevelUtils::GetFolderOfPack(id)) {
        err << "could not delete pack " << engine::TerminalText(id) << "\n";
        return 1;
    }
    out << (wasStored ? "deleted " : "not stored: ") << engine::TerminalText(id) << "\n";
    return 0;
}

}  // namespace Skyhop
