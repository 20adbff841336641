#pragma once

#include <exception>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Log.h"

namespace engine::detail {

// Calls a lifecycle hook; an exception it throws is logged with the object's path and goes no further.
template <class F>
void SafeCall(Component* c, const char* hook, F&& call) {
    try {
        call();
    } catch (const std::exception& e) {
        Log::Error(std::string("Exception in ") + hook + ": " + e.what(), c->sceneObject());
    } catch (...) {
        Log::Error(std::string("Unknown exception in ") + hook, c->sceneObject());
    }
}

}  // namespace engine::detail
