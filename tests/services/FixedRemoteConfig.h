#pragma once

#include <memory>
#include <string>

#include "engine/data/Json.h"
#include "services/remoteconfig/RemoteConfigService.h"

namespace servicestest {

// A remote configuration that is a fixed document from the start and never fetches.
class FixedConfig : public Skyhop::IRemoteConfigService {
public:
    explicit FixedConfig(const std::string& json) {
        auto parsed = engine::json::Parse(json);
        if (parsed.ok()) values = std::make_shared<engine::json::Value>(std::move(parsed).value());
    }
    void FetchConfigs(const Skyhop::RemoteUserAttributes&, const Skyhop::RemoteAppAttributes&) override {}
    Skyhop::RemoteAppConfig appConfig() const override { return Skyhop::RemoteAppConfig(values); }
    std::shared_ptr<const engine::json::Value> values;
};

}  // namespace servicestest
