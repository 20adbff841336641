/*
 * Lets the platform side run a C++ callback: Invoke accepts "run" without arguments and passes it
 * on to the stored action, if there is one.
 */
#include "services/bridge/JavaRunnable.h"

namespace Skyhop::BuildingGame {

JavaRunnable::JavaRunnable(std::function<void()> action)
    : NativeProxy("java.lang.Runnable"), _action(std::move(action)) {}

void JavaRunnable::run() {
    if (_action) _action();
}

NativeValue JavaRunnable::Invoke(const std::string& method, const NativeArgs& args) {
    if (method != "run") throw NativeBridgeError("java.lang.Runnable has no method '" + method + "'");
    ExpectArgCount("java.lang.Runnable.run", args, 0);
    run();
    // Java's run is void, which the bridge expresses as null.
    return std::monostate{};
}

}  // namespace Skyhop::BuildingGame
