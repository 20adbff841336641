// The reset point between tests: named hooks, each registered once and replaced on a second register.
// Easy to get wrong: the scene is unloaded before any hook runs, since its OnDestroy may still call on
// the services the hooks reset, and the hooks run from a copy because a hook may register another.
#include "engine/core/StaticReset.h"

#include <utility>
#include <vector>

#include "engine/core/Application.h"
#include "engine/core/Scene.h"
#include "engine/core/Threads.h"
#include "engine/core/Time.h"

namespace engine {

namespace {
struct Hook {
    std::string name;
    std::function<void()> reset;
};
std::vector<Hook>& Hooks() {
    static std::vector<Hook> hooks;
    return hooks;
}
}  // namespace

void StaticReset::RegisterReset(const std::string& name, std::function<void()> reset) {
    for (Hook& h : Hooks())
        if (!name.empty() && h.name == name) {
            h.reset = std::move(reset);
            return;
        }
    Hooks().push_back(Hook{name, std::move(reset)});
}

void StaticReset::RegisterReset(std::function<void()> reset) {
    RegisterReset(std::string(), std::move(reset));
}

void StaticReset::ResetAll() {
    // The scene goes first: its OnDestroy callbacks may still talk to the services.
    SceneManager::Reset();
    auto hooks = Hooks();  // a hook may register another
    for (Hook& h : hooks)
        if (h.reset) h.reset();
    MainThreadQueue::Instance().Clear();
    Application::Reset();
    Time::Reset();
}

}  // namespace engine
