/*
 * Turns keys into texts through one replaceable lookup, which is shared under a mutex and removed
 * by the engine's reset.
 */
#include "services/common/ServiceStrings.h"

#include <mutex>

#include "engine/core/Log.h"
#include "engine/core/StaticReset.h"

namespace Skyhop {

namespace {

struct State {
    std::mutex mutex;
    ServiceStrings::Lookup lookup;
    bool warned = false;
};

State& TheState() {
    static State state;
    static const engine::ResetHook resetHook([] { ServiceStrings::SetLookup(nullptr); });
    return state;
}

}  // namespace

std::string ServiceStrings::Get(const std::string& key) {
    State& s = TheState();
    Lookup lookup;
    bool warn = false;
    {
        std::lock_guard lock(s.mutex);
        lookup = s.lookup;
        // Tested and set under the lock, so of several threads only one logs.
        if (!lookup && !s.warned) warn = s.warned = true;
    }
    // Runs on a copy outside the lock, so a lookup may itself call Get or SetLookup.
    if (lookup) return lookup(key);
    if (warn)
        engine::Log::Warning("ServiceStrings: no strings lookup set; showing keys such as '" + key + "'");
    return key;
}

void ServiceStrings::SetLookup(Lookup lookup) {
    State& s = TheState();
    std::lock_guard lock(s.mutex);
    s.lookup = std::move(lookup);
    s.warned = false;
}

}  // namespace Skyhop
