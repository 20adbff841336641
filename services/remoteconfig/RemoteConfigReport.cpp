#include "services/remoteconfig/RemoteConfigReport.h"

#include <memory>
#include <string>
#include <thread>

#include "engine/core/Threads.h"
#include "engine/data/Files.h"
#include "engine/data/TerminalText.h"
#include "services/common/PlatformSettings.h"
#include "services/remoteconfig/RemoteConfig.h"

namespace Skyhop {

namespace {

// A value as one line of the report: backslash and every control code point (C0, C1, bidirectional
// overrides) escaped, so a server cannot make the report show lines or sequences of its own.
std::string Escaped(const std::string& text) {
    return engine::TerminalText(text);
}

}  // namespace

bool FetchRemoteConfigAndWait(const std::string& url, std::chrono::milliseconds timeout, std::ostream& note) {
    const PlatformSettings& settings = PlatformSettings::Current();
    const std::string address = url.empty() ? settings.RemoteConfigUrl : url;
    auto service = std::make_shared<HttpRemoteConfigService>(
        address, engine::Files::DataDir() / "remote_config.json", timeout);
    // Must come before Initialize, which fetches through whichever service is installed.
    RemoteConfigService::Install(service);
    // Set up before (a test, a second command in one process): the new service fetches by itself.
    if (RemoteConfig::IsInitialized())
        service->FetchConfigs({}, {});
    else
        RemoteConfig::Initialize();

    engine::MainThreadQueue::MarkMainThread();
    // The extra second lets the service's own timeout end the fetch before this loop gives up.
    const auto deadline = std::chrono::steady_clock::now() + timeout + std::chrono::seconds(1);
    while (service->fetchesDone() == 0 && std::chrono::steady_clock::now() < deadline) {
        // Sleeps only when the queue had nothing to run, so waiting jobs are not delayed and an
        // idle wait does not spin.
        if (engine::MainThreadQueue::Instance().Drain() == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // Asked again because the fetch may have ended between the loop's last check and the deadline.
    if (service->fetchesDone() > 0) return true;
    note << "# no answer from " << Escaped(address) << " in time; showing what is held\n";
    return false;
}

int PrintRemoteConfig(const std::string& url, std::chrono::milliseconds timeout, std::ostream& out) {
    // The result is ignored on purpose: on a timeout the "#" line lands in the same output, above
    // the values still held.
    FetchRemoteConfigAndWait(url, timeout, out);
    RemoteConfig* config = RemoteConfig::instance();
    out << "LevelPacksPath: " << Escaped(config->LevelPacksPath()) << "\n";
    out << "ActualPacksVersion: " << config->ActualPacksVersion() << "\n";
    out << "PrivacyPolicy: " << Escaped(config->PrivacyPolicy()) << "\n";
    out << "LevelUploadFolderName: " << Escaped(config->LevelUploadFolderName()) << "\n";
    return 0;
}

}  // namespace Skyhop
