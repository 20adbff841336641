#include "services/bridge/FirebaseAndroidUtils.h"

#include <atomic>
#include <exception>
#include <memory>

#include "engine/core/Log.h"
#include "engine/core/Threads.h"
#include "engine/data/Files.h"
#include "services/bridge/AndroidUtils.h"
#include "services/bridge/JavaRunnable.h"
#include "services/common/PlatformSettings.h"
#include "services/common/ServiceStrings.h"

namespace Skyhop::BuildingGame {

namespace {

constexpr const char* kErrorKey = "error_has_occurred";

// The largest map an upload reads (the map limit of the game's own map reader; the server takes far less).
constexpr std::uint64_t kMaxMapBytes = 64u << 20;

// Only a regular file is read, so a map swapped for a FIFO or a device cannot stall or flood the upload.
NativeBytes ReadAllBytes(const std::filesystem::path& path) {
    engine::Result<std::string> text = engine::Files::ReadRegularFile(path, kMaxMapBytes);
    if (!text.ok()) throw std::runtime_error(text.error());
    return NativeBytes(text.value().begin(), text.value().end());
}

}  // namespace

void FirebaseAndroidUtils::Init() {
    try {
        // The class lookup throws for an unregistered name, so it has to stand inside the try as
        // well.
        NativeClass(PlatformSettings::Current().UploadPluginClass).CallStatic("init", CurrentActivity());
    } catch (const std::exception& e) {
        engine::Log::Warning(std::string("Upload plug-in init failed: ") + e.what());
    }
}

void FirebaseAndroidUtils::UploadLevel(const std::filesystem::path& mapFile, const std::string& levelFileName,
                                       const UploadLevelInfo& uploadInfo, const std::string& folderName,
                                       ErrorCallback error, SuccessCallback success) {
    // The plug-in runs a runnable on a thread of its own; the screen acts on widgets and files, so the
    // outcome moves to the main thread. A plug-in that ran both runnables still gives one outcome.
    auto settled = std::make_shared<std::atomic<bool>>(false);
    // exchange returns the old value, so just the first runnable sees false and goes on. The flag
    // is shared by pointer because the runnables can outlive this call.
    auto onError = std::make_shared<JavaRunnable>([settled, error] {
        if (settled->exchange(true)) return;
        engine::MainThreadQueue::Instance().Post([error] {
            if (error) error(ServiceStrings::Get(kErrorKey));
        });
    });
    auto onSuccess = std::make_shared<JavaRunnable>([settled, success] {
        if (settled->exchange(true)) return;
        engine::MainThreadQueue::Instance().Post([success] {
            if (success) success();
        });
    });
    try {
        NativeBytes bytes = ReadAllBytes(mapFile);
        // The error runnable comes before the success one. Both have the same type, so swapping
        // them would go unnoticed by the compiler and the bridge.
        NativeClass(PlatformSettings::Current().UploadPluginClass)
            .CallStatic("UploadLevel", std::move(bytes), levelFileName, uploadInfo.NickName,
                        uploadInfo.LevelName, uploadInfo.ShortDescription, folderName,
                        NativeObjectPtr(onError), NativeObjectPtr(onSuccess));
    } catch (const std::exception& e) {
        engine::Log::Warning(std::string("Level upload could not start: ") + e.what());
        // The plug-in may have run a runnable before it threw; that outcome then stands.
        if (settled->exchange(true)) return;
        // Runs directly on the calling thread, before UploadLevel returns, so callers must be on
        // the main thread and ready for the callback.
        if (error) error(ServiceStrings::Get(kErrorKey));
    }
}

void FirebaseUtils::Init() {
    FirebaseAndroidUtils::Init();
}

void FirebaseUtils::UploadLevel(const std::filesystem::path& mapFile, const std::string& levelFileName,
                                const UploadLevelInfo& uploadInfo, const std::string& folderName,
                                FirebaseAndroidUtils::ErrorCallback error,
                                FirebaseAndroidUtils::SuccessCallback success) {
    FirebaseAndroidUtils::UploadLevel(mapFile, levelFileName, uploadInfo, folderName, std::move(error),
                                      std::move(success));
}

}  // namespace Skyhop::BuildingGame
