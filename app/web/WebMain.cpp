// The game in a browser page: the data folder is the page's persistent store (mounted at /data by
// shell.js before main runs), the shipped resources are the preloaded /assets, and the browser's
// animation frame runs the frames.
#include <emscripten.h>

#include <cstdlib>
#include <string>

#include "engine/audio/AudioSystem.h"
#include "engine/core/App.h"
#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/data/Files.h"
#include "engine/data/Resources.h"
#include "engine/platform/web/WebPlatform.h"
#include "game/SceneUtils.h"
#include "services/common/PlatformSettings.h"
#include "ui/SettingsUtils.h"

namespace {

// clang-format off
EM_JS(char*, PageOrigin, (), {
    var origin = location.origin || "";
    var size = lengthBytesUTF8(origin) + 1, out = _malloc(size);
    stringToUTF8(origin, out, size);
    return out;
});
// clang-format on

// The server that sent the page is its content server (skyhop-server --web): the remote configuration
// comes from the page's own origin, which also keeps the browser's cross-origin rules out of the way.
void UseThePagesServer() {
    char* origin = PageOrigin();
    const std::string base = origin ? origin : "";
    std::free(origin);
    if (base.rfind("http", 0) != 0) return;
    Skyhop::PlatformSettings settings = Skyhop::PlatformSettings::Current();
    settings.RemoteConfigUrl = base + "/remote-config.json";
    Skyhop::PlatformSettings::Set(std::move(settings));
}

}  // namespace

int main() {
    engine::Files::SetDataDir("/data");
    engine::Files::SetCacheDir("/cache");
    engine::Application::SetPersistentDataPath("/data");
    engine::Application::SetTemporaryCachePath("/cache");
    engine::Resources::SetRoot("/assets");
    engine::Application::SetOpenUrlHook([](const std::string& url) { engine::WebPlatform::OpenUrl(url); });
    UseThePagesServer();

    // Both live as long as the page: main returns while the browser keeps calling the frame.
    static engine::App app;
    static engine::WebPlatform platform(app);
    // The page and its tests read how far the game is: frames drawn and the scene shown.
    app.AddFrameHook(engine::FramePhase::FrameEnd, [] {
        const engine::Scene* scene = engine::SceneManager::activeScene();
        const std::string name = scene ? scene->name() : std::string();
        EM_ASM({ Module.skyhopFrame($0, UTF8ToString($1)); }, int(app.framesRun()), name.c_str());
    });

    engine::AudioSystem::SetMasterVolume(Skyhop::SettingsUtils::GetMasterVolume());
    if (!engine::SceneManager::LoadSceneNow(Skyhop::SceneUtils::InitialScene)) {
        engine::Log::Error("skyhop: the start-up scene could not be loaded");
        return 1;
    }
    platform.Run();
    return 0;
}
