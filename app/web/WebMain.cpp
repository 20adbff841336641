// The game in a browser page: the data folder is the page's persistent store (mounted at /data by
// shell.js before main runs), the shipped resources are the preloaded /assets, and the browser's
// animation frame runs the frames.
#include <emscripten.h>

#include <cstdlib>
#include <limits>
#include <optional>
#include <string>

#include "app/web/WebAutopilot.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Runtime.h"
#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/data/Files.h"
#include "engine/data/Resources.h"
#include "engine/platform/web/WebPlatform.h"
#include "engine/render/Screen.h"
#include "game/BestTimes.h"
#include "game/LevelController.h"
#include "game/PlayableLevels.h"
#include "game/SceneUtils.h"
#include "services/common/PlatformSettings.h"
#include "services/share/SharePanelController.h"
#include "testing/UiTesting.h"
#include "ui/SettingsUtils.h"

namespace {

// clang-format off
EM_JS(char*, PageOrigin, (), {
    var origin = location.origin || "";
    var size = lengthBytesUTF8(origin) + 1, out = _malloc(size);
    stringToUTF8(origin, out, size);
    return out;
});
EM_JS(int, PageHasTouch, (), {
    // A phone or a tablet: touch is its main pointer, not a laptop's extra.
    return (navigator.maxTouchPoints > 0 && matchMedia("(pointer: coarse)").matches) ? 1 : 0;
});

EM_JS(int, PageIsApple, (), { return /iPhone|iPad|iPod/.test(navigator.userAgent) ? 1 : 0; });

EM_JS(char*, PageAddress, (), {
    var address = location.origin + location.pathname;
    var size = lengthBytesUTF8(address) + 1, out = _malloc(size);
    stringToUTF8(address, out, size);
    return out;
});

EM_JS(char*, PageQuery, (const char* name), {
    var value = new URLSearchParams(location.search).get(UTF8ToString(name)) || "";
    var size = lengthBytesUTF8(value) + 1, out = _malloc(size);
    stringToUTF8(value, out, size);
    return out;
});
// clang-format on

std::string Query(const char* name) {
    char* value = PageQuery(name);
    std::string out = value ? value : "";
    std::free(value);
    return out;
}

// `?level=ID` opens that level at once (a shared level's link); an unknown one opens the menu instead.
bool OpenLevel(const std::string& id) {
    engine::Result<std::shared_ptr<Skyhop::ILevelInfo>> level = Skyhop::PlayableLevels::Resolve(id);
    if (!level.ok()) {
        engine::Log::Warning("skyhop: the address names no level to open (" + level.error() + ")");
        return false;
    }
    Skyhop::Level::LevelController::CurrentLevelInfo = std::move(level).value();
    return engine::SceneManager::LoadSceneNow(Skyhop::SceneUtils::LevelScene);
}

// A share from the page links to the page, and from a level to that level (`?level=ID` opens it).
std::string ShareLink() {
    char* address = PageAddress();
    std::string link = address ? address : "";
    std::free(address);
    const engine::Scene* scene = engine::SceneManager::activeScene();
    const auto& level = Skyhop::Level::LevelController::CurrentLevelInfo;
    if (scene && scene->name() == Skyhop::SceneUtils::LevelScene && level) link += "?level=" + level->id();
    return link;
}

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

// The link a share made now would carry.
extern "C" EMSCRIPTEN_KEEPALIVE const char* SkyhopShareLink() {
    static std::string answer;
    answer = ShareLink();
    return answer.c_str();
}

// Questions the page's tests ask the game, between frames.

// The best time the player's store holds for a level, or -1.
extern "C" EMSCRIPTEN_KEEPALIVE float SkyhopBestTime(const char* levelId) {
    return Skyhop::BestTimes::Get(levelId ? levelId : "").value_or(-1.0f);
}

// "x y": the centre of a widget of the active scene in canvas pixels (top-left origin); "" when there is
// no such widget. A search of the scene: a question for a test, never for a frame.
extern "C" EMSCRIPTEN_KEEPALIVE const char* SkyhopWidgetCenter(const char* path) {
    static std::string answer;
    answer.clear();
    if (std::optional<engine::Vector2> at =
            engine::ui::WidgetInputPosition(engine::ui::FindWidget(path ? path : "")))
        answer = std::to_string(at->x) + " " + std::to_string(at->y);
    return answer.c_str();
}

// The height of an object of the active scene ("Player"), or NaN when there is none.
extern "C" EMSCRIPTEN_KEEPALIVE float SkyhopObjectHeight(const char* path) {
    engine::SceneObject* object = engine::ui::FindWidget(path ? path : "");
    return object ? object->transform().position().y : std::numeric_limits<float>::quiet_NaN();
}

// "x y w h": the safe area the game lays its UI out in, in canvas pixels from the bottom-left.
extern "C" EMSCRIPTEN_KEEPALIVE const char* SkyhopSafeArea() {
    static std::string answer;
    const engine::Rect area = engine::Screen::safeArea();
    answer = std::to_string(area.x) + " " + std::to_string(area.y) + " " + std::to_string(area.width) + " " +
             std::to_string(area.height);
    return answer.c_str();
}

// What plays the game's sound ("webaudio"), or "" while it is silent.
extern "C" EMSCRIPTEN_KEEPALIVE const char* SkyhopAudioDriver() {
    static std::string answer;
    answer = engine::AudioSystem::driverName();
    return answer.c_str();
}

// The level scene's state ("GamePlay", "Finish"), or "" outside a level.
extern "C" EMSCRIPTEN_KEEPALIVE const char* SkyhopLevelState() {
    static std::string answer;
    engine::Scene* scene = engine::SceneManager::activeScene();
    auto* level = scene ? scene->FindObjectOfType<Skyhop::Level::LevelController>(true) : nullptr;
    answer = level ? Skyhop::Level::ToString(level->State()) : "";
    return answer.c_str();
}

int main() {
    engine::Files::SetDataDir("/data");
    engine::Files::SetCacheDir("/cache");
    engine::Application::SetPersistentDataPath("/data");
    engine::Application::SetTemporaryCachePath("/cache");
    engine::Resources::SetRoot("/assets");
    engine::Application::SetOpenUrlHook([](const std::string& url) { engine::WebPlatform::OpenUrl(url); });
    UseThePagesServer();
    Skyhop::SharePanelController::SetLinkSource(ShareLink);
    // A touch device plays as the phone build does (the touch kit, no key hints).
    if (PageHasTouch())
        engine::Application::SetPlatformOverride(PageIsApple() ? engine::RuntimePlatform::IPhonePlayer
                                                               : engine::RuntimePlatform::Android);

    // Both live as long as the page: main returns while the browser keeps calling the frame.
    static engine::Runtime app;
    static engine::WebPlatform platform(app);
    // The page and its tests read how far the game is: frames drawn and the scene shown.
    app.AddFrameHook(engine::FramePhase::FrameEnd, [] {
        const engine::Scene* scene = engine::SceneManager::activeScene();
        const std::string name = scene ? scene->name() : std::string();
        EM_ASM({ Module.skyhopFrame($0, UTF8ToString($1)); }, int(app.framesRun()), name.c_str());
    });

    engine::AudioSystem::SetMasterVolume(Skyhop::SettingsUtils::GetMasterVolume());
    static Skyhop::Web::WebAutopilot autopilot;
    if (const std::string id = Query("autopilot"); !id.empty() && autopilot.Start(app, id)) {
        platform.Run();
        return 0;
    }
    if (Query("build") == "new" && autopilot.StartBuilder(app, Query("script"))) {
        platform.Run();
        return 0;
    }
    if (const std::string id = Query("level"); !id.empty() && OpenLevel(id)) {
        platform.Run();
        return 0;
    }
    if (!engine::SceneManager::LoadSceneNow(Skyhop::SceneUtils::InitialScene)) {
        engine::Log::Error("skyhop: the start-up scene could not be loaded");
        return 1;
    }
    platform.Run();
    return 0;
}
