/*
 * Stands in on the desktop and in the browser for the phone's native plug-ins.
 * InstallDesktopPlugins builds one NativePlugin per class name in the platform settings and
 * registers it with NativeBridge; calls then arrive as untyped NativeArgs, which each method
 * checks for count and type before it acts, raising NativeBridgeError on a mismatch. Language
 * lookup and sharing are ordinary functions that the plug-in methods wrap. The share hooks are
 * process-wide state behind a mutex, cleared by the static reset.
 */
#include "services/bridge/DesktopPlugins.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#else
#include <SDL2/SDL.h>
#endif

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <mutex>

#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "engine/core/StaticReset.h"
#include "engine/net/WebRequest.h"
#include "services/bridge/DesktopUpload.h"

namespace Skyhop {

namespace {

// The language the game falls back to when the system names none.
constexpr const char* kFallbackLanguage = "en";

// The index counts from 0 but the message counts from 1, so args[0] is reported as "argument 1".
// The index itself is not checked here, so ExpectArgCount has to come first.
std::string StringArg(std::string_view method, const NativeArgs& args, std::size_t i) {
    if (auto* s = std::get_if<std::string>(&args[i])) return *s;
    throw NativeBridgeError(std::string(method) + ": argument " + std::to_string(i + 1) +
                            " must be a string, got " + std::string(NativeTypeName(args[i])));
}

// A null object pointer is refused like a wrong type, so callers may use the result without a
// check.
NativeObjectPtr ObjectArg(std::string_view method, const NativeArgs& args, std::size_t i) {
    if (auto* o = std::get_if<NativeObjectPtr>(&args[i]); o && *o) return *o;
    throw NativeBridgeError(std::string(method) + ": argument " + std::to_string(i + 1) +
                            " must be an object, got " + std::string(NativeTypeName(args[i])));
}

// Two things must hold: the object is a proxy, and it was made for the Runnable interface. A proxy
// for another interface is refused here, before anything calls "run" on it.
std::shared_ptr<NativeProxy> RunnableArg(std::string_view method, const NativeArgs& args, std::size_t i) {
    auto proxy = std::dynamic_pointer_cast<NativeProxy>(ObjectArg(method, args, i));
    if (!proxy || proxy->className() != "java.lang.Runnable")
        throw NativeBridgeError(std::string(method) + ": argument " + std::to_string(i + 1) +
                                " must be a java.lang.Runnable");
    return proxy;
}

// The mutex covers both functions. They are copied out under it and called without it.
struct ShareHooks {
    std::mutex mutex;
    DesktopShare::Notifier notifier;
    std::function<bool(const std::string&)> clipboard;
};

// The reset hook is registered on first use, so a run that never touches sharing has nothing to
// reset. It is declared after the hooks and so is destroyed before them at exit.
ShareHooks& TheShareHooks() {
    static ShareHooks hooks;
    static const engine::ResetHook resetHook([] {
        DesktopShare::SetNotifier(nullptr);
        DesktopShare::SetClipboardWriter(nullptr);
    });
    return hooks;
}

#ifdef __EMSCRIPTEN__
// clang-format off
EM_JS(int, PageClipboard, (const char* text), {
    // The page's clipboard answers later; a refusal (no focus, no permission) is only logged.
    if (!navigator.clipboard || !navigator.clipboard.writeText) return 0;
    navigator.clipboard.writeText(UTF8ToString(text)).catch(function(e) { console.warn("skyhop: " + e); });
    return 1;
});
// The text is allocated with _malloc and belongs to the caller, who must free it. The extra byte
// is for the terminator, which lengthBytesUTF8 does not count.
EM_JS(char*, PageLanguage, (), {
    var lang = (navigator.languages && navigator.languages[0]) || navigator.language || "";
    var size = lengthBytesUTF8(lang) + 1, out = _malloc(size);
    stringToUTF8(lang, out, size);
    return out;
});
// clang-format on

bool SdlClipboard(const std::string& text) {
    // True means only that the page accepted the request; a later refusal does not reach this
    // result.
    return PageClipboard(text.c_str()) != 0;
}
#else
bool SdlClipboard(const std::string& text) {
    // SDL's clipboard belongs to its video subsystem; a run without a window has none.
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0) return false;
    // SDL returns 0 for success, hence the comparison.
    return SDL_SetClipboardText(text.c_str()) == 0;
}
#endif

}  // namespace

// Keeps the leading letters in lower case and stops at the first other character: "pt_BR.UTF-8"
// gives "pt" and "ru:en" gives "ru". "C.UTF-8" gives "c", which names no language, so the result
// is empty and the caller looks further.
std::string LanguageFromLocale(std::string_view locale) {
    std::string lang;
    for (char c : locale) {
        // The cast matters: isalpha is undefined for a negative char, which a byte above 127 can
        // be.
        if (!std::isalpha(static_cast<unsigned char>(c))) break;
        lang.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    }
    if (lang == "c" || lang == "posix") return {};
    return lang;
}

// Asks the page or SDL first, then the environment, then takes the fallback, so the result is
// never empty. An answer that yields no language counts as none and the search goes on.
std::string SystemLanguage() {
#ifdef __EMSCRIPTEN__
    if (char* page = PageLanguage()) {
        std::string lang = LanguageFromLocale(page);
        std::free(page);
        if (!lang.empty()) return lang;
    }
#else
    if (SDL_Locale* locales = SDL_GetPreferredLocales()) {
        // SDL ends its list with an entry whose language is null, so the first entry has to be
        // checked too. The code is copied into a string before the list is freed.
        std::string lang = locales[0].language ? LanguageFromLocale(locales[0].language) : std::string();
        SDL_free(locales);
        if (!lang.empty()) return lang;
    }
#endif
    // LANGUAGE is a list ("ru:en"); its first entry counts.
    for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        if (!value) continue;
        // A variable set to "C" or left blank gives an empty code and the next one is tried:
        // LC_ALL=C with LANG=de_DE still ends at "de".
        std::string lang = LanguageFromLocale(value);
        if (!lang.empty()) return lang;
    }
    return kFallbackLanguage;
}

void DesktopShare::SetNotifier(Notifier notifier) {
    auto& h = TheShareHooks();
    std::lock_guard lock(h.mutex);
    h.notifier = std::move(notifier);
}

void DesktopShare::SetClipboardWriter(std::function<bool(const std::string&)> writer) {
    auto& h = TheShareHooks();
    std::lock_guard lock(h.mutex);
    h.clipboard = std::move(writer);
}

// The hooks are copied under the lock and called after it is released, because the mutex is not
// recursive: a notifier that called SetNotifier would otherwise deadlock.
void DesktopShare::CopyAndNotify(const std::string& text) {
    auto& h = TheShareHooks();
    Notifier notifier;
    std::function<bool(const std::string&)> clipboard;
    {
        std::lock_guard lock(h.mutex);
        notifier = h.notifier;
        clipboard = h.clipboard;
    }
    bool copied = clipboard ? clipboard(text) : SdlClipboard(text);
    if (notifier) {
        notifier(text, copied);
    } else if (copied) {
        engine::Log::Info("Share: the text is on the clipboard: " + text);
    } else {
        engine::Log::Info("Share: no clipboard in this run; the text was: " + text);
    }
}

std::shared_ptr<NativePlugin> MakeDesktopPlayerClass(const PlatformSettings& settings) {
    auto plugin = std::make_shared<NativePlugin>(settings.PlayerClass);
    // The activity is just a named object with no methods added here; it lets calls that expect an
    // activity pass the object check.
    plugin->AddField("currentActivity", NativeObjectPtr(std::make_shared<PlatformObject>("DesktopActivity")));
    return plugin;
}

std::shared_ptr<NativePlugin> MakeDesktopUtilsPlugin(const PlatformSettings& settings) {
    auto plugin = std::make_shared<NativePlugin>(settings.UtilsPluginClass);
    plugin->AddMethod("getLanguage", [](const NativeArgs& args) -> NativeValue {
        ExpectArgCount("getLanguage", args, 0);
        return SystemLanguage();
    });
    // The lambda holds its own copy of the settings, since it lives as long as the plug-in and may
    // outlast the reference passed in.
    plugin->AddMethod("openInGooglePlay", [settings](const NativeArgs& args) -> NativeValue {
        ExpectArgCount("openInGooglePlay", args, 1);
        std::string url = settings.StorePageUrl(StringArg("openInGooglePlay", args, 0));
        if (url.empty())
            engine::Log::Error("openInGooglePlay: no store page address (StorePagePattern setting)");
        else
            engine::Application::OpenURL(url);
        return std::monostate{};
    });
    plugin->AddMethod("isInstalledApplication", [settings](const NativeArgs& args) -> NativeValue {
        ExpectArgCount("isInstalledApplication", args, 1);
        // The answer comes from the list in the settings copied when the plug-in was made; nothing
        // on the machine is looked up.
        const auto& installed = settings.DesktopInstalledApplications;
        return std::find(installed.begin(), installed.end(), StringArg("isInstalledApplication", args, 0)) !=
               installed.end();
    });
    plugin->AddMethod("startAdMyAppsRequest", [](const NativeArgs& args) -> NativeValue {
        ExpectArgCount("startAdMyAppsRequest", args, 1);
        std::string url = StringArg("startAdMyAppsRequest", args, 0);
        // The phone plug-in keeps the list for itself; here the request goes out and the answer is dropped.
        engine::WebRequest::Get(url).Send([](engine::WebResponse response) {
            if (!response.Ok()) engine::Log::Warning("Cross-promotion request: " + response.error);
        });
        return std::monostate{};
    });
    return plugin;
}

std::shared_ptr<NativePlugin> MakeDesktopSharePlugin(const PlatformSettings& settings) {
    auto plugin = std::make_shared<NativePlugin>(settings.SharePluginClass);
    plugin->AddMethod("isSocialAvailable", [](const NativeArgs& args) -> NativeValue {
        ExpectArgCount("isSocialAvailable", args, 2);
        // The arguments are read only for their checks, so a wrong call raises the same kind of
        // error as elsewhere. The answer is false for every network.
        ObjectArg("isSocialAvailable", args, 0);
        StringArg("isSocialAvailable", args, 1);
        return false;
    });
    plugin->AddMethod("Share", [](const NativeArgs& args) -> NativeValue {
        ExpectArgCount("Share", args, 3);
        ObjectArg("Share", args, 0);
        std::string text = StringArg("Share", args, 1);
        // The third argument may be null or a string; any other type raises an error. Its value is
        // then unused.
        if (!std::holds_alternative<std::monostate>(args[2])) StringArg("Share", args, 2);
        // A desktop has no share sheet: every target gets the clipboard.
        DesktopShare::CopyAndNotify(text);
        return std::monostate{};
    });
    return plugin;
}

std::shared_ptr<NativePlugin> MakeDesktopUploadPlugin(const PlatformSettings& settings) {
    auto plugin = std::make_shared<NativePlugin>(settings.UploadPluginClass);
    plugin->AddMethod("init", [](const NativeArgs& args) -> NativeValue {
        ExpectArgCount("init", args, 1);
        ObjectArg("init", args, 0);
        return std::monostate{};
    });
    plugin->AddMethod("UploadLevel", [](const NativeArgs& args) -> NativeValue {
        ExpectArgCount("UploadLevel", args, 8);
        const auto* bytes = std::get_if<NativeBytes>(&args[0]);
        if (!bytes)
            throw NativeBridgeError("UploadLevel: argument 1 must be a byte array, got " +
                                    std::string(NativeTypeName(args[0])));
        // Braces evaluate their items from left to right, so with several bad strings the first
        // one is reported.
        DesktopUploadRequest upload{*bytes,
                                    StringArg("UploadLevel", args, 1),
                                    StringArg("UploadLevel", args, 2),
                                    StringArg("UploadLevel", args, 3),
                                    StringArg("UploadLevel", args, 4),
                                    StringArg("UploadLevel", args, 5)};
        // The error runnable comes before the success one. Both are checked before Send, so a bad
        // argument raises in the caller and no upload starts. The callback's copies keep them
        // alive until the upload ends.
        auto error = RunnableArg("UploadLevel", args, 6);
        auto success = RunnableArg("UploadLevel", args, 7);
        // Like the phone's plug-in: back at once, and the runnable runs on the plug-in's own thread.
        DesktopUpload::Send(std::move(upload), [error, success](bool uploaded) {
            (uploaded ? success : error)->Invoke("run", {});
        });
        return std::monostate{};
    });
    return plugin;
}

void InstallDesktopPlugins() {
    const PlatformSettings& settings = PlatformSettings::Current();
    struct Entry {
        const std::string& name;
        const char* setting;
        std::shared_ptr<NativePlugin> (*make)(const PlatformSettings&);
    };
    const Entry entries[] = {{settings.PlayerClass, "PlayerClass", MakeDesktopPlayerClass},
                             {settings.UtilsPluginClass, "UtilsPluginClass", MakeDesktopUtilsPlugin},
                             {settings.SharePluginClass, "SharePluginClass", MakeDesktopSharePlugin},
                             {settings.UploadPluginClass, "UploadPluginClass", MakeDesktopUploadPlugin}};
    for (const Entry& e : entries) {
        // A missing name costs only its own plug-in; the others are still registered.
        if (e.name.empty()) {
            engine::Log::Error(std::string("Native bridge: the ") + e.setting + " setting is empty");
            continue;
        }
        NativeBridge::Register(e.make(settings));
    }
    // Comes after the loop, so the bridge is marked only once every plug-in with a name is in
    // place, and also when some were skipped.
    NativeBridge::MarkConfigured();
}

}  // namespace Skyhop
