#pragma once

#include <functional>
#include <string>

namespace engine {

// The reset point of static state, so each test starts clean. A static service registers how to reset
// itself once (by name, so registering again replaces the hook instead of adding one):
//   static bool registered = (Services::RegisterReset("AdsController", [] { gInstance.reset(); }), true);
class Services {
public:
    // Adds (or, for a name already registered, replaces) a reset hook.
    static void RegisterReset(const std::string& name, std::function<void()> reset);
    // Adds an unnamed reset hook.
    static void RegisterReset(std::function<void()> reset);
    // Unloads the active scene, then calls every hook in registration order, then resets the engine's own
    // statics (time, application, main-thread queue, pending scene load).
    static void ResetAll();
};

}  // namespace engine
