#pragma once

#include <functional>
#include <string>

namespace engine {

// The reset point of static state, so each test starts clean. A static service registers how to reset
// itself once, with a ResetHook (by name, so registering again replaces the hook instead of adding one).
class StaticReset {
public:
    // Adds (or, for a name already registered, replaces) a reset hook.
    static void RegisterReset(const std::string& name, std::function<void()> reset);
    // Adds an unnamed reset hook.
    static void RegisterReset(std::function<void()> reset);
    // Unloads the active scene, then calls every hook in registration order, then resets the engine's own
    // statics (time, application, main-thread queue, pending scene load).
    static void ResetAll();
};

// Registers a reset hook when made: a static service keeps one as a (function-local) static beside the
// state it resets, e.g.
//   static const ResetHook resetHook("AdsController", [] { gInstance.reset(); });
class ResetHook {
public:
    ResetHook(const std::string& name, std::function<void()> reset) {
        StaticReset::RegisterReset(name, std::move(reset));
    }
    explicit ResetHook(std::function<void()> reset) { StaticReset::RegisterReset(std::move(reset)); }
};

}  // namespace engine
