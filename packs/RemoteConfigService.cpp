/*
 * Keeps the remote configuration and hands it out. The constructor loads the values kept on disk;
 * FetchConfigs asks the server, and Apply swaps in a valid answer and rewrites the file. Apply
 * replaces the shared document as a whole and does not edit it. A failed fetch or a malformed
 * answer leaves the held values as they are. RemoteConfigService owns the one installed service,
 * which is created on first use under its own mutex.
 */
#include "packs/RemoteConfigService.h"

#include <limits>

#include "engine/core/Log.h"
#include "engine/data/Files.h"
#include "engine/net/WebRequest.h"
#include "services/common/PlatformSettings.h"
#include "services/common/ServiceReset.h"

namespace Skyhop {

namespace {

const engine::json::Value& EmptyObject() {
    // Stands in when a config has no document, so the lookups need no null test. Being static, it
    // outlives the references returned to it.
    static const engine::json::Value empty = engine::json::Value::MakeObject();
    return empty;
}

std::mutex gServiceMutex;
std::shared_ptr<IRemoteConfigService> gService;

void EnsureResetRegistered() {
    // A local static is initialised once even when threads race, so repeated calls register a
    // single reset callback.
    static const bool registered = RegisterServiceReset([] { RemoteConfigService::Reset(); });
    (void)registered;
}

}  // namespace

// ---- RemoteAppConfig

const engine::json::Value& RemoteAppConfig::values() const {
    return mValues ? *mValues : EmptyObject();
}

bool RemoteAppConfig::HasKey(const std::string& key) const {
    return values().Find(key) != nullptr;
}

std::string RemoteAppConfig::GetString(const std::string& key, const std::string& fallback) const {
    const engine::json::Value* v = values().Find(key);
    // There is no conversion: a key that holds the number 5 gives the fallback, not "5".
    return v && v->IsString() ? v->AsString() : fallback;
}

int RemoteAppConfig::GetInt(const std::string& key, int fallback) const {
    const engine::json::Value* v = values().Find(key);
    if (!v || !v->IsInteger()) return fallback;
    int64_t i = v->AsInt64();
    // 3000000000 is a valid 64-bit integer but does not fit an int; it gives the fallback rather
    // than a truncated number.
    if (i < std::numeric_limits<int>::min() || i > std::numeric_limits<int>::max()) return fallback;
    return static_cast<int>(i);
}

// ---- HttpRemoteConfigService

HttpRemoteConfigService::HttpRemoteConfigService(std::string url, std::filesystem::path cacheFile,
                                                 std::chrono::milliseconds timeout)
    : mUrl(std::move(url)), mCacheFile(std::move(cacheFile)), mTimeout(timeout) {
    // An empty path turns the kept copy off, here and in Apply. A file that does not exist yet is
    // no error and is not logged.
    if (mCacheFile.empty() || !engine::Files::Exists(mCacheFile)) return;
    auto text = engine::Files::ReadText(mCacheFile);
    if (!text) {
        engine::Log::Warning("Remote config: could not read the kept values: " + text.error());
        return;
    }
    auto doc = ParseDocument(text.value());
    if (!doc) {
        // The next good fetch writes the file again; until then the defaults serve.
        engine::Log::Warning("Remote config: kept values in " + mCacheFile.string() +
                             " are unusable: " + doc.error());
        return;
    }
    mValues = std::make_shared<const engine::json::Value>(std::move(doc).value());
}

engine::Result<engine::json::Value> HttpRemoteConfigService::ParseDocument(std::string_view body) {
    auto parsed = engine::json::Parse(body);
    if (!parsed) return engine::Result<engine::json::Value>::Failure("not JSON: " + parsed.error());
    // Values are looked up by key, so an array or a bare number is refused although it is valid
    // JSON.
    if (!parsed.value().IsObject())
        return engine::Result<engine::json::Value>::Failure("the document is not a JSON object");
    return std::move(parsed).value();
}

void HttpRemoteConfigService::FetchConfigs(const RemoteUserAttributes&, const RemoteAppAttributes&) {
    if (mUrl.empty()) {
        engine::Log::Info("Remote config: no address set (RemoteConfigUrl); defaults and kept values serve");
        std::lock_guard lock(mMutex);
        // Counted although nothing was sent, so code that waits for fetchesDone to rise does not
        // hang when no address is set.
        ++mFetchesDone;
        return;
    }
    auto request = engine::WebRequest::Get(mUrl);
    // A timeout of zero or less leaves the request's own limits in place.
    if (mTimeout.count() > 0) request.SetTimeout(mTimeout).SetConnectTimeout(mTimeout);
    std::string url = mUrl;
    // The answer comes through the main-thread queue; the guard drops it if the service is gone by then.
    std::weak_ptr<int> alive = mAlive;
    request.Send([this, alive, url](engine::WebResponse response) {
        if (alive.expired()) return;
        if (!response.Ok()) {
            engine::Log::Warning("Remote config: fetch failed, keeping what is held: " + response.error);
        } else {
            Apply(std::move(response.body), url);
        }
        // Counted after Apply, so whoever sees the number rise also finds the new values in
        // appConfig. Failed fetches count too. The lock is taken only now because Apply takes
        // mMutex itself.
        std::lock_guard lock(mMutex);
        ++mFetchesDone;
    });
}

void HttpRemoteConfigService::Apply(std::string body, const std::string& url) {
    auto doc = ParseDocument(body);
    if (!doc) {
        engine::Log::Warning("Remote config: " + url +
                             " sent a malformed document, keeping what is held: " + doc.error());
        return;
    }
    auto values = std::make_shared<const engine::json::Value>(std::move(doc).value());
    {
        // The lock covers just the pointer swap. Parsing is done before it and the file is written
        // after it from the local pointer, so readers do not wait for the disk.
        std::lock_guard lock(mMutex);
        mValues = values;
    }
    if (!mCacheFile.empty() &&
        !engine::Files::WriteFileAtomic(mCacheFile, engine::json::Write(*values, true)))
        engine::Log::Warning("Remote config: could not keep the fetched values in " + mCacheFile.string());
}

RemoteAppConfig HttpRemoteConfigService::appConfig() const {
    std::lock_guard lock(mMutex);
    return RemoteAppConfig(mValues);
}

int HttpRemoteConfigService::fetchesDone() const {
    std::lock_guard lock(mMutex);
    return mFetchesDone;
}

// ---- the installed service

std::shared_ptr<IRemoteConfigService> RemoteConfigService::Shared() {
    // Registered before gServiceMutex is taken, since the callback leads to Reset, which locks the
    // same mutex.
    EnsureResetRegistered();
    std::lock_guard lock(gServiceMutex);
    if (!gService) {
        const PlatformSettings& settings = PlatformSettings::Current();
        // The setting is in seconds: 10 becomes 10000 ms, and any fraction of a millisecond is cut
        // off.
        auto timeout =
            std::chrono::milliseconds(static_cast<long long>(settings.RemoteConfigTimeoutSeconds * 1000));
        gService = std::make_shared<HttpRemoteConfigService>(
            settings.RemoteConfigUrl, engine::Files::DataDir() / "remote_config.json", timeout);
    }
    return gService;
}

IRemoteConfigService& RemoteConfigService::Get() {
    // The reference is good only while this service stays installed; code that must survive an
    // Install or Reset should hold the pointer from Shared.
    return *Shared();
}

void RemoteConfigService::Install(std::shared_ptr<IRemoteConfigService> service) {
    EnsureResetRegistered();
    std::lock_guard lock(gServiceMutex);
    // Installing null makes the next Shared call build the default service again.
    gService = std::move(service);
}

void RemoteConfigService::Reset() {
    // Declared before the lock and therefore destroyed after it is released, so the service's
    // destructor runs outside gServiceMutex.
    std::shared_ptr<IRemoteConfigService> old;
    std::lock_guard lock(gServiceMutex);
    old = std::move(gService);
}

}  // namespace Skyhop
