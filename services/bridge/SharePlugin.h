#pragma once

#include <optional>
#include <string>

namespace Skyhop {

// Calls into the makers' share plug-in; failures of the call propagate to the caller.
class SharePlugin {
public:
    // True when the app with that package is installed.
    static bool IsSocialAvailable(const std::string& packageName);
    // Shares text through that app, or through the system's share function without a package.
    static void Share(const std::string& text, const std::optional<std::string>& packageName);
};

}  // namespace Skyhop
