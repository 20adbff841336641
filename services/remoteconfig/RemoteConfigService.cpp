/*
 * Holds the server's settings as one immutable JSON document that is replaced whole, never edited.
 * The constructor loads the kept file and FetchConfigs asks the server; both put the text through
 * ParseDocument, so a document with a known key of the wrong type is never held. A good answer is
 * swapped in under the state's mutex, then written to disk on the thread pool, and only then
 * counted as done. Readers take a snapshot with appConfig() and read it without a lock. The
 * process-wide service sits in a slot with a mutex of its own.
 */
#include "services/remoteconfig/RemoteConfigService.h"

#include <cmath>
#include <limits>
#include <optional>
#include <utility>

#include "engine/core/Log.h"
#include "engine/core/StaticReset.h"
#include "engine/core/Threads.h"
#include "engine/data/Files.h"
#include "services/common/PlatformSettings.h"

namespace Skyhop {

namespace {

// One object for the whole process, because values() returns a reference that has to outlive the
// call.
const engine::json::Value& EmptyObject() {
    static const engine::json::Value empty = engine::json::Value::MakeObject();
    return empty;
}

std::mutex gServiceMutex;
std::shared_ptr<IRemoteConfigService> gService;

// The static local registers the hook once, whichever of Shared and Install runs first.
void EnsureResetRegistered() {
    static const engine::ResetHook resetHook([] { RemoteConfigService::Reset(); });
}

}  // namespace

const engine::json::Value& RemoteAppConfig::values() const {
    return mValues ? *mValues : EmptyObject();
}

// Tests presence only: a key of the wrong type counts as present here, though GetString and GetInt
// answer it with the fallback.
bool RemoteAppConfig::HasKey(const std::string& key) const {
    return values().Find(key) != nullptr;
}

std::string RemoteAppConfig::GetString(const std::string& key, const std::string& fallback) const {
    const engine::json::Value* v = values().Find(key);
    return v && v->IsString() ? v->AsString() : fallback;
}

namespace {

// The int a value holds: an integer, or a whole number written as 7.0 or 7e0 by another tool.
std::optional<int> WholeInt(const engine::json::Value& v) {
    // Integers are range-checked as 64-bit values, so 3000000000 gives nullopt instead of wrapping
    // to another int.
    if (v.IsInteger()) {
        int64_t i = v.AsInt64();
        if (!std::in_range<int>(i)) return std::nullopt;
        return static_cast<int>(i);
    }
    if (!v.IsNumber()) return std::nullopt;
    double d = v.AsDouble();
    // The range is tested before the cast because converting an out-of-range double to int is
    // undefined. 7.0 passes and gives 7; 7.5 fails since its truncation, 7, differs; 1e10 is whole
    // but too large.
    if (!std::isfinite(d) || std::trunc(d) != d || d < std::numeric_limits<int>::min() ||
        d > std::numeric_limits<int>::max())
        return std::nullopt;
    return static_cast<int>(d);
}

}  // namespace

int RemoteAppConfig::GetInt(const std::string& key, int fallback) const {
    const engine::json::Value* v = values().Find(key);
    if (!v) return fallback;
    return WholeInt(*v).value_or(fallback);
}

// Takes no lock, since nothing else can reach mState yet. Each early return leaves the values
// null, which RemoteAppConfig reads as an empty object.
HttpRemoteConfigService::HttpRemoteConfigService(std::string url, std::filesystem::path cacheFile,
                                                 std::chrono::milliseconds timeout)
    : mUrl(std::move(url)), mTimeout(timeout) {
    mState->cacheFile = std::move(cacheFile);
    const auto& file = mState->cacheFile;
    if (file.empty() || !engine::Files::Exists(file)) return;
    auto text = engine::Files::ReadText(file);
    if (!text) {
        engine::Log::Warning("Remote config: could not read the kept values: " + text.error());
        return;
    }
    auto doc = ParseDocument(text.value());
    if (!doc) {
        // The next good fetch writes the file again; until then the defaults serve.
        engine::Log::Warning("Remote config: kept values in " + file.string() +
                             " are unusable: " + doc.error());
        return;
    }
    mState->values = std::make_shared<const engine::json::Value>(std::move(doc).value());
}

engine::Result<engine::json::Value> HttpRemoteConfigService::ParseDocument(std::string_view body) {
    auto parsed = engine::json::Parse(body);
    if (!parsed) return engine::Result<engine::json::Value>::Failure("not JSON: " + parsed.error());
    const engine::json::Value& doc = parsed.value();
    if (!doc.IsObject())
        return engine::Result<engine::json::Value>::Failure("the document is not a JSON object");
    // A missing key is fine, but one key of the wrong type rejects the whole document, so a
    // half-usable answer never replaces a good one.
    for (const char* key : {RemoteConfigKeys::LevelPacksPath, RemoteConfigKeys::PrivacyPolicy,
                            RemoteConfigKeys::LevelUploadFolderName, RemoteConfigKeys::LevelUploadUrl}) {
        const engine::json::Value* v = doc.Find(key);
        if (v && !v->IsString())
            return engine::Result<engine::json::Value>::Failure(std::string(key) + " is not a string");
    }
    const engine::json::Value* version = doc.Find(RemoteConfigKeys::ActualPacksVersion);
    // Uses the same conversion as GetInt, so a version accepted here is one GetInt can return: 7.0
    // passes, 7.5 does not.
    if (version && !WholeInt(*version))
        return engine::Result<engine::json::Value>::Failure(
            std::string(RemoteConfigKeys::ActualPacksVersion) + " is not a whole number that fits an int");
    // doc and version point into parsed, so this move has to stay their last use.
    return std::move(parsed).value();
}

void HttpRemoteConfigService::FetchConfigs(const RemoteUserAttributes&, const RemoteAppAttributes&) {
    if (mUrl.empty()) {
        engine::Log::Info("Remote config: no address set (RemoteConfigUrl); defaults and kept values serve");
        // Counted although nothing was sent, so that a caller waiting on fetchesDone() does not
        // wait in vain.
        CountDone(*mState);
        return;
    }
    auto request = engine::WebRequest::Get(mUrl);
    request.SetMaxBytes(RemoteConfigMaxBytes);
    // A zero or negative timeout leaves the request's own limits as they are.
    if (mTimeout.count() > 0) request.SetTimeout(mTimeout).SetConnectTimeout(mTimeout);
    // The transfer runs on a network worker; the answer comes on the main thread and is applied there.
    std::shared_ptr<State> state = mState;
    request.Send([state](engine::WebResponse response) { OnAnswer(state, std::move(response)); });
}

// Each way out leads to a single CountDone: failed transfer, malformed body, no cache file, or the
// end of the disk write.
void HttpRemoteConfigService::OnAnswer(const std::shared_ptr<State>& state, engine::WebResponse response) {
    if (!response.Ok()) {
        engine::Log::Warning("Remote config: fetch failed, keeping what is held: " + response.error);
        CountDone(*state);
        return;
    }
    auto doc = ParseDocument(response.body);
    if (!doc) {
        engine::Log::Warning("Remote config: " + response.url +
                             " sent a malformed document, keeping what is held: " + doc.error());
        CountDone(*state);
        return;
    }
    auto values = std::make_shared<const engine::json::Value>(std::move(doc).value());
    {
        // Only the pointer changes under the lock. Snapshots already handed out share ownership of
        // the old document and keep reading it.
        std::lock_guard lock(state->mutex);
        state->values = values;
    }
    // cacheFile is read without the mutex, here and in the pool task, because it is set in the
    // constructor and not changed afterwards.
    if (state->cacheFile.empty()) {
        CountDone(*state);
        return;
    }
    // Writing the kept copy syncs the disk, which has no place on the frame's thread.
    engine::ThreadPool::Shared().Submit([state, text = engine::json::Write(*values, true)] {
        // A failed write still counts as an ended fetch, as the new values already serve from
        // memory. Counting comes after the write, so whoever sees the count rise finds the file
        // work over.
        if (!engine::Files::WriteFileAtomic(state->cacheFile, text))
            engine::Log::Warning("Remote config: could not keep the fetched values in " +
                                 state->cacheFile.string());
        CountDone(*state);
    });
}

// Locks the mutex itself, and std::mutex is not recursive, so callers must not hold it.
void HttpRemoteConfigService::CountDone(State& state) {
    std::lock_guard lock(state.mutex);
    ++state.fetchesDone;
}

RemoteAppConfig HttpRemoteConfigService::appConfig() const {
    std::lock_guard lock(mState->mutex);
    return RemoteAppConfig(mState->values);
}

int HttpRemoteConfigService::fetchesDone() const {
    std::lock_guard lock(mState->mutex);
    return mState->fetchesDone;
}

// Creation happens under the lock, so two first callers get the same service. The settings are
// read only at that moment; a later change takes effect after a Reset.
std::shared_ptr<IRemoteConfigService> RemoteConfigService::Shared() {
    EnsureResetRegistered();
    std::lock_guard lock(gServiceMutex);
    if (!gService) {
        const PlatformSettings& settings = PlatformSettings::Current();
        auto timeout = engine::TimeoutFromSeconds(settings.RemoteConfigTimeoutSeconds);
        gService = std::make_shared<HttpRemoteConfigService>(
            settings.RemoteConfigUrl, engine::Files::DataDir() / "remote_config.json", timeout);
    }
    return gService;
}

// The reference owns nothing: it is valid only while something keeps the service alive, normally
// the slot. Code that may run across an Install or Reset should hold Shared() instead.
IRemoteConfigService& RemoteConfigService::Get() {
    return *Shared();
}

// Installing null empties the slot, and the next Shared() then makes the HTTP service.
void RemoteConfigService::Install(std::shared_ptr<IRemoteConfigService> service) {
    EnsureResetRegistered();
    std::lock_guard lock(gServiceMutex);
    gService = std::move(service);
}

void RemoteConfigService::Reset() {
    // Declared before the lock so that it is destroyed after the unlock; the service's destructor
    // then runs with the mutex free.
    std::shared_ptr<IRemoteConfigService> old;
    std::lock_guard lock(gServiceMutex);
    old = std::move(gService);
}

}  // namespace Skyhop
