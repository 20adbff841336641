#pragma once

#include <functional>

#include "services/bridge/NativeBridge.h"

namespace Skyhop::BuildingGame {

// A proxy the platform side sees as a "java.lang.Runnable"; its run() calls our callback, on the thread
// the platform runs it on.
class JavaRunnable : public NativeProxy {
public:
    explicit JavaRunnable(std::function<void()> action);
    // Calls the stored action.
    void run();
    // Platform side: "run" calls run(); any other method raises NativeBridgeError.
    NativeValue Invoke(const std::string& method, const NativeArgs& args) override;

private:
    std::function<void()> _action;
};

}  // namespace Skyhop::BuildingGame
