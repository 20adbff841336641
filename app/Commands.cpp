/*
 * Collects the subcommands that other files register during static initialisation, builds one
 * CLI11 parser from them and runs what the arguments chose. Each registered setup runs before the
 * parse, while the run function it returns is called only after the folders, the log file and the
 * settings are in place. When no subcommand was parsed, control goes to the registered player, or
 * without one to the headless run.
 */
#include "app/Commands.h"

#include <filesystem>
#include <iostream>
#include <map>

#include "builder/MyLevelsUtils.h"
#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "engine/data/Files.h"
#include "engine/data/Format.h"
#include "engine/platform/OpenUrl.h"
#include "game/LevelInfoPanel.h"
#include "packs/ExternalCommunityLevelUtils.h"
#include "services/common/PlatformSettings.h"
#include "ui/Toast.h"

namespace Skyhop::Cli {

namespace {
struct Registered {
    std::string name;
    std::string description;
    CommandSetup setup;
};

// A function-local static is built on the first call. Registrations come from static initialisers
// in several files, whose order is not fixed, so a namespace-scope vector could be used before it
// is constructed.
std::vector<Registered>& Commands() {
    static std::vector<Registered> commands;
    return commands;
}

PlayerRun& WindowedPlayer() {
    static PlayerRun run;
    return run;
}

// Data and cache folders: the options, else the XDG folders; the log file goes in the data folder.
bool PrepareFolders(const std::string& dataDir, const std::string& cacheDir) {
    namespace fs = std::filesystem;
    // Overrides go in before the folders are read back below. They are made absolute, so a later
    // change of working directory can't move them.
    if (!dataDir.empty()) engine::Files::SetDataDir(fs::absolute(dataDir));
    if (!cacheDir.empty()) engine::Files::SetCacheDir(fs::absolute(cacheDir));
    fs::path data = engine::Files::DataDir();
    fs::path cache = engine::Files::CacheDir();
    // With an error code, is_directory returns false instead of throwing, so an unreadable path
    // ends in the message as a missing one does.
    std::error_code ec;
    if (!fs::is_directory(data, ec)) {
        std::cerr << "skyhop: can't use the data folder '" << data.string() << "'\n";
        return false;
    }
    if (!fs::is_directory(cache, ec)) {
        std::cerr << "skyhop: can't use the cache folder '" << cache.string() << "'\n";
        return false;
    }
    engine::Application::SetPersistentDataPath(data.string());
    engine::Application::SetTemporaryCachePath(cache.string());
    std::string logPath = (data / "skyhop.log").string();
    // Unlike a missing folder, a log file that can't be opened doesn't stop the run.
    if (!engine::Log::OpenFile(logPath)) engine::Log::Warning("Can't open the log file " + logPath);
    return true;
}
}  // namespace

bool RegisterCommand(std::string name, std::string description, CommandSetup setup) {
    Commands().push_back(Registered{std::move(name), std::move(description), std::move(setup)});
    return true;
}

// There is a single slot, so a second registration replaces the first.
bool RegisterWindowedPlayer(PlayerRun run) {
    WindowedPlayer() = std::move(run);
    return true;
}

int RunCommandLine(int argc, char** argv) {
    CLI::App cli{"Skyhop: a first-person block parkour game"};
    // No subcommand means the player run; two top-level ones are a parse error.
    cli.require_subcommand(0, 1);
    // Options a subcommand does not know pass up to here, so `skyhop level solve F --data-dir D` works.
    // Set before the subcommands are added: they take it over, and so do theirs.
    cli.fallthrough();
    // The parser keeps references to these locals and fills them during the parse, so until then
    // they hold their defaults.
    PlayerOptions player;
    std::string dataDir, cacheDir, remoteConfigUrl;
    cli.add_flag("--headless", player.headless, "Run without a window");
    cli.add_option("--scene", player.scene, "Scene to load first")->capture_default_str();
    cli.add_option("--frames", player.frames, "Frames to run (0: until stopped)")
        ->check(CLI::NonNegativeNumber)
        ->capture_default_str();
    cli.add_flag("--realtime", player.realtime, "Headless on the real clock, paced to the target frame rate");
    cli.add_flag("--null-device", player.nullDevice, "Headless without GL (no pixels)");
    cli.add_option("--fixed-dt", player.fixedDt, "Seconds per frame on a fixed clock, in a window too")
        ->check(CLI::PositiveNumber);
    cli.add_option("--size", player.size, "Window or offscreen frame size, WxH")->capture_default_str();
    cli.add_option("--safe-area", player.safeArea, "Safe area x,y,w,h in pixels from the bottom-left");
    cli.add_option("--input", player.input, "A script of timed inputs (see the README), on the fixed clock");
    cli.add_option("--summary", player.summary, "Write a scripted run's JSON summary to this file, or -");
    cli.add_option("--seconds", player.seconds, "Game seconds a scripted run goes on after the script's end")
        ->check(CLI::NonNegativeNumber);
    cli.add_option("--data-dir", dataDir, "Persistent data folder (default: $XDG_DATA_HOME/skyhop)");
    cli.add_option("--cache-dir", cacheDir, "Cache folder (default: $XDG_CACHE_HOME/skyhop)");
    cli.add_option("--remote-config-url", remoteConfigUrl,
                   "Address of the remote configuration (default: the RemoteConfigUrl setting)");

    // Top-level commands first, so a nested one ("mylevels upload") finds its parent whichever file
    // registered first; a nested one runs before its parent, which is parsed too.
    std::map<CLI::App*, CommandRun> runs;
    // A list keeps registration order, so if several nested commands were parsed, the earliest
    // registered one runs.
    std::vector<std::pair<CLI::App*, CommandRun>> nestedRuns;
    for (Registered& c : Commands()) {
        if (c.name.find(' ') != std::string::npos) continue;
        CLI::App* sub = cli.add_subcommand(c.name, c.description);
        runs[sub] = c.setup(*sub);
    }
    for (Registered& c : Commands()) {
        // The name splits at its first space: in "mylevels upload" that is index 8, giving the
        // parent "mylevels" and the child "upload".
        const std::size_t space = c.name.find(' ');
        if (space == std::string::npos) continue;
        const std::string parentName = c.name.substr(0, space);
        CLI::App* parent = nullptr;
        // The filter accepts everything on purpose: without one, CLI11 lists only parsed
        // subcommands, and nothing is parsed yet.
        for (CLI::App* top : cli.get_subcommands([](CLI::App*) { return true; }))
            if (top->get_name() == parentName) parent = top;
        if (!parent) {
            // A parent made here has no run function, so it must be given a subcommand. Later
            // nested names with the same parent find this one.
            parent = cli.add_subcommand(parentName, parentName + " tools");
            parent->require_subcommand(1);
        }
        CLI::App* sub = parent->add_subcommand(c.name.substr(space + 1), c.description);
        nestedRuns.emplace_back(sub, c.setup(*sub));
    }

    try {
        cli.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // Asking for help also arrives here as an exception; exit() prints the text and gives code
        // 0 for it, nonzero for real errors.
        return cli.exit(e);
    }
    if (!PrepareFolders(dataDir, cacheDir)) return 2;
    // What killed saves left behind goes at each start (only what no live run still writes).
    Skyhop::BuildingGame::MyLevelsUtils::RemoveLeftovers();
    Skyhop::ExternalCommunityLevelUtils::RemoveLeftovers();
    // Without the option the settings stay untouched; with it, a changed copy replaces them before
    // any command runs.
    if (cli.count("--remote-config-url") > 0) {
        Skyhop::PlatformSettings settings = Skyhop::PlatformSettings::Current();
        settings.MoveRemoteConfigTo(remoteConfigUrl);
        Skyhop::PlatformSettings::Set(std::move(settings));
    }
    engine::Application::SetOpenUrlHook([](const std::string& url) { engine::OpenUrlWithSystem(url); });
    engine::Application::SetUrlNotOpenedHook([](const std::string& url) {
        // Without a localised pattern the toast shows the bare address.
        std::string pattern = Skyhop::LevelInfoPanel::Localised("link_cannot_open");
        Skyhop::Toast::Show(pattern.empty() ? url : engine::FormatPattern(pattern, url));
    });

    // An empty run function counts as success and doesn't fall through to the player.
    for (auto& [sub, run] : nestedRuns)
        if (sub->parsed()) return run ? run() : 0;
    for (auto& [sub, run] : runs)
        if (sub->parsed()) return run ? run() : 0;

    // Typing --frames 180 gives the same number as the default, so only the option count tells the
    // two apart.
    player.framesGiven = cli.count("--frames") > 0;
    // A registered player takes headless runs too; RunHeadless is the fallback when there is none.
    if (WindowedPlayer()) return WindowedPlayer()(player);
    if (player.headless) return RunHeadless(player);
    std::cerr << "skyhop: this build has no window yet; run with --headless\n";
    return 2;
}

}  // namespace Skyhop::Cli
