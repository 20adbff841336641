#pragma once

#include <functional>
#include <string>

namespace Skyhop {

// The localised texts the services show, looked up through the game's strings table. The game sets the
// lookup at start-up (services sit below the game and cannot reach the table themselves).
class ServiceStrings {
public:
    using Lookup = std::function<std::string(const std::string& key)>;
    // The localised text of key; without a lookup, the key itself (and a warning, once).
    static std::string Get(const std::string& key);
    // Sets the lookup; nullptr removes it.
    static void SetLookup(Lookup lookup);
};

}  // namespace Skyhop
