// The game in a browser page: the data folder is the page's persistent store (mounted at /data by
// shell.js before main runs), the shipped resources are the preloaded /assets, and the browser's
// animation frame runs the frames.
#include <emscripten.h>

#include <cstdlib>
#include <functional>
#include <limits>
#include <optional>
#include <string>

#include "app/web/WebAutopilot.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/core/Scene.h"
#include "engine/data/Files.h"
#include "engine/data/Resources.h"
#include "engine/net/WebRequest.h"
#include "engine/platform/web/WebPlatform.h"
#include "engine/render/Screen.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiSystem.h"
#include "game/BestTimes.h"
#include "game/LevelController.h"
#include "game/LevelInfoPanel.h"
#include "game/LevelLink.h"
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

EM_JS(char*, PageAssetsPath, (), {
    var path = new URL("assets/", location.href).pathname;
    var size = lengthBytesUTF8(path) + 1, out = _malloc(size);
    stringToUTF8(path, out, size);
    return out;
});

// A value after "#" counts too: the browser never sends it, so a long builder script there is cut by no
// server's limit on the request line.
EM_JS(char*, PageQuery, (const char* name), {
    var key = UTF8ToString(name);
    var value = new URLSearchParams(location.search).get(key) ||
                new URLSearchParams(location.hash.slice(1)).get(key) || "";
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
// The services the settings place beside the default configuration (the cross-promotion list) move with
// it, so the page never asks the loopback address a desktop's local server has.
void UseThePagesServer() {
    char* origin = PageOrigin();
    const std::string base = origin ? origin : "";
    std::free(origin);
    if (base.rfind("http", 0) != 0) return;
    Skyhop::PlatformSettings settings = Skyhop::PlatformSettings::Current();
    settings.MoveRemoteConfigTo(base + "/remote-config.json");
    Skyhop::PlatformSettings::Set(std::move(settings));
}

// The level pictures stay on the server beside the page (its assets/ folder) until a screen shows one:
// each is fetched then, by itself, and kept under the resource root for the rest of the visit.
void FetchMissingResourcesFromThePage() {
    char* path = PageAssetsPath();
    const std::string folder = path ? path : "";
    std::free(path);
    if (folder.empty()) return;
    engine::Resources::SetFetcher([folder](const std::string& file, std::function<void(bool)> done) {
        engine::WebRequest::Get(folder + file).Send([file, done](engine::WebResponse response) {
            if (!response.Ok()) {
                engine::Log::Warning("skyhop: " + file + " could not be fetched: " + response.error);
                done(false);
                return;
            }
            std::string error;
            const bool kept =
                engine::Files::WriteFileAtomic(engine::Resources::Root() / file, response.body, &error);
            if (!kept) engine::Log::Warning("skyhop: " + file + " could not be kept: " + error);
            done(kept);
        });
    });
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

// "x y w h": a widget's rect in canvas pixels (top-left origin); "" when there is no such widget.
extern "C" EMSCRIPTEN_KEEPALIVE const char* SkyhopWidgetRect(const char* path) {
    static std::string answer;
    answer.clear();
    engine::SceneObject* widget = engine::ui::FindWidget(path ? path : "");
    auto* rect = widget ? widget->GetComponent<engine::RectTransform>() : nullptr;
    if (!rect || !widget->activeInHierarchy()) return answer.c_str();
    engine::UiSystem::UpdateLayout();
    const engine::Rect r = rect->screenRect();
    answer = std::to_string(r.x) + " " + std::to_string(float(engine::Screen::height()) - r.y - r.height) +
             " " + std::to_string(r.width) + " " + std::to_string(r.height);
    return answer.c_str();
}

// "x y": the centre of the first shown text widget that reads exactly `text`; "" when none does.
extern "C" EMSCRIPTEN_KEEPALIVE const char* SkyhopTextCenter(const char* text) {
    static std::string answer;
    answer.clear();
    engine::Scene* scene = engine::SceneManager::activeScene();
    if (!scene || !text) return answer.c_str();
    for (engine::Text* shown : scene->FindObjectsOfType<engine::Text>())
        if (shown->text() == text && shown->sceneObject()->activeInHierarchy())
            if (std::optional<engine::Vector2> at = engine::ui::WidgetInputPosition(shown->sceneObject())) {
                answer = std::to_string(at->x) + " " + std::to_string(at->y);
                break;
            }
    return answer.c_str();
}

// The shown level items of the active scene, in order: "id:1" for one with its picture, "id:0" without.
extern "C" EMSCRIPTEN_KEEPALIVE const char* SkyhopLevelItems() {
    static std::string answer;
    answer.clear();
    engine::Scene* scene = engine::SceneManager::activeScene();
    if (!scene) return answer.c_str();
    for (Skyhop::LevelInfoPanel* item : scene->FindObjectsOfType<Skyhop::LevelInfoPanel>()) {
        if (!item->LevelInfo || !item->sceneObject()->activeInHierarchy()) continue;
        const bool picture = item->LogoImage && item->LogoImage->sprite;
        answer += (answer.empty() ? "" : " ") + item->LevelInfo->id() + (picture ? ":1" : ":0");
    }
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
    FetchMissingResourcesFromThePage();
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
    // A shared level's link: start-up runs as ever, then opens the level as far as the player may.
    if (const std::string id = Query("level"); !id.empty()) Skyhop::LevelLink::OpenAfterStartUp(id);
    if (!engine::SceneManager::LoadSceneNow(Skyhop::SceneUtils::InitialScene)) {
        engine::Log::Error("skyhop: the start-up scene could not be loaded");
        return 1;
    }
    platform.Run();
    return 0;
}
