#pragma once

#include <chrono>
#include <ostream>
#include <string>

namespace Skyhop {

// `skyhop packs`: the downloadable packs for players without a mouse and for tests, through the same
// remote configuration, catalogue cache, loader and saver as the packs screen. Each first fetches the
// remote configuration from remoteConfigUrl (empty: the RemoteConfigUrl setting), waiting at most timeout.
struct PacksCommandOptions {
    std::string remoteConfigUrl;
    std::chrono::milliseconds timeout{10000};
};

// Prints the catalogue as the screen gets it, one pack a line: id, version, stored state, name.
// 0 with a catalogue, 1 without one.
int RunPacksList(const PacksCommandOptions& options, std::ostream& out, std::ostream& err);
// Downloads and stores pack `id` of the catalogue with progress on out; 0 once stored, 1 otherwise.
int RunPacksDownload(const PacksCommandOptions& options, const std::string& id, std::ostream& out,
                     std::ostream& err);
// Deletes the stored pack `id`; 0 when it is gone (also when it was never stored), 1 for an invalid id.
int RunPacksDelete(const std::string& id, std::ostream& out, std::ostream& err);

}  // namespace Skyhop
