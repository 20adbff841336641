#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>

#include "content/RemoteConfigKeys.h"
#include "engine/data/Json.h"
#include "engine/net/WebRequest.h"

// The remote configuration service as the game sees it: one fetch in the background and an application
// configuration of keys read at any time. The desktop build fetches a JSON object over HTTP(S); tests
// use the same against a local server, or a scripted one.

namespace Skyhop {

// The largest document accepted from the server.
inline constexpr std::uint64_t RemoteConfigMaxBytes = 1u << 20;

// What the current application configuration holds; a snapshot that never changes under the reader.
class RemoteAppConfig {
public:
    RemoteAppConfig() = default;
    explicit RemoteAppConfig(std::shared_ptr<const engine::json::Value> values)
        : mValues(std::move(values)) {}
    // True when the key is present.
    bool HasKey(const std::string& key) const;
    // The string of the key, or fallback when absent or not a string.
    std::string GetString(const std::string& key, const std::string& fallback) const;
    // The integer of the key (also from a whole number such as 7.0), or fallback when absent or not a whole
    // number that fits an int.
    int GetInt(const std::string& key, int fallback) const;
    // The whole object (an empty object when nothing was ever fetched).
    const engine::json::Value& values() const;

private:
    std::shared_ptr<const engine::json::Value> mValues;
};

// Attribute records passed to a fetch; ours carry nothing, so none are sent.
struct RemoteUserAttributes {};
struct RemoteAppAttributes {};

class IRemoteConfigService {
public:
    virtual ~IRemoteConfigService() = default;
    // Starts one fetch; it completes in the background and tells nobody.
    virtual void FetchConfigs(const RemoteUserAttributes& user, const RemoteAppAttributes& app) = 0;
    // The configuration held now: the last fetched one, or what was kept from the last run, or nothing.
    virtual RemoteAppConfig appConfig() const = 0;
};

// Fetches a JSON object from an address with engine/net (TLS verified) and keeps the last good document
// in a file for the next start. A failed or malformed fetch is logged and changes nothing.
class HttpRemoteConfigService : public IRemoteConfigService {
public:
    // url empty: never fetches. cacheFile empty: nothing kept between runs.
    HttpRemoteConfigService(std::string url, std::filesystem::path cacheFile,
                            std::chrono::milliseconds timeout);
    void FetchConfigs(const RemoteUserAttributes& user, const RemoteAppAttributes& app) override;
    RemoteAppConfig appConfig() const override;

    // Turns a fetched body into the configuration; a message when it is not a JSON object or one of the
    // game's keys has the wrong type.
    static engine::Result<engine::json::Value> ParseDocument(std::string_view body);
    // How many fetches have ended (well or not, the kept copy written); the config command waits on it.
    int fetchesDone() const;

private:
    // What the fetch's callbacks touch; they share it, so an answer that comes after the service is
    // gone lands in a state nobody reads any more.
    struct State {
        std::filesystem::path cacheFile;
        mutable std::mutex mutex;
        std::shared_ptr<const engine::json::Value> values;
        int fetchesDone = 0;
    };
    static void OnAnswer(const std::shared_ptr<State>& state, engine::WebResponse response);
    static void CountDone(State& state);

    std::string mUrl;
    std::chrono::milliseconds mTimeout;
    std::shared_ptr<State> mState = std::make_shared<State>();
};

// The remote configuration service in use by this process.
class RemoteConfigService {
public:
    // The installed service; the first call without one installs the HTTP service for the
    // RemoteConfigUrl setting, keeping its document in "remote_config.json" in the data folder.
    static IRemoteConfigService& Get();
    // The same, shared.
    static std::shared_ptr<IRemoteConfigService> Shared();
    // Installs a service (tests, the config command).
    static void Install(std::shared_ptr<IRemoteConfigService> service);
    // Drops the installed service (the test reset point).
    static void Reset();
};

}  // namespace Skyhop
