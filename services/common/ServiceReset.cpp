/*
 * Hands the reset to the engine; the result is true whatever was registered.
 */
#include "services/common/ServiceReset.h"

#include "engine/core/Services.h"

namespace Skyhop {

bool RegisterServiceReset(std::function<void()> reset) {
    engine::Services::RegisterReset(std::move(reset));
    return true;
}

}  // namespace Skyhop
