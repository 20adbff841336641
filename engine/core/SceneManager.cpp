// Scenes by name: builders, the one active scene, and the load held until the end of the frame. Easy to
// get wrong: the old scene is unloaded while it is still the active one (its OnDestroy may ask for it),
// and the new one's Awakes wait until its builder has wired every field.
#include <map>

#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"

namespace engine {

namespace {
struct ManagerState {
    std::map<std::string, SceneManager::Builder, std::less<>> builders;
    std::unique_ptr<Scene> active;
    std::string pending;
    Event<Scene&> loaded;
};

// Built on first use, so scenes can be registered from static initialisers in other source files.
ManagerState& S() {
    static ManagerState s;
    return s;
}

void NotRegistered(const std::string& name) {
    Log::Error("Scene '" + name + "' couldn't be loaded because it has not been registered");
}
}  // namespace

void SceneManager::RegisterScene(std::string name, Builder builder) {
    S().builders[std::move(name)] = std::move(builder);
}

void SceneManager::UnregisterScene(std::string_view name) {
    auto it = S().builders.find(name);
    if (it != S().builders.end()) S().builders.erase(it);
}

bool SceneManager::HasScene(std::string_view name) {
    return S().builders.find(name) != S().builders.end();
}

std::vector<std::string> SceneManager::sceneNames() {
    std::vector<std::string> out;
    for (auto& [name, builder] : S().builders) out.push_back(name);
    return out;
}

// A later request replaces an earlier pending one; an unknown name leaves it in place.
void SceneManager::LoadScene(std::string name) {
    if (!HasScene(name)) {
        NotRegistered(name);
        return;
    }
    S().pending = std::move(name);
}

bool SceneManager::LoadSceneNow(const std::string& name) {
    auto it = S().builders.find(name);
    if (it == S().builders.end()) {
        NotRegistered(name);
        return false;
    }
    Builder builder = it->second;  // a builder may register scenes
    UnloadActiveScene();
    // Active before the builder runs, so parentless SceneObject::Create calls inside it land in
    // the new scene.
    S().active = std::make_unique<Scene>(name);
    Scene& scene = *S().active;
    Time::MarkLevelLoaded();
    scene.BeginDeferredAwake();
    // A builder that throws is logged, and what it had built stays active and is woken; the result
    // is still true.
    try {
        builder(scene);
    } catch (const std::exception& e) {
        Log::Error("Scene '" + name + "' failed to build: " + e.what());
    } catch (...) {
        Log::Error("Scene '" + name + "' failed to build");
    }
    scene.AwakeAll();
    S().loaded.Invoke(scene);
    return true;
}

Scene* SceneManager::activeScene() {
    return S().active.get();
}

const std::string& SceneManager::pendingScene() {
    return S().pending;
}

bool SceneManager::ProcessPendingLoad() {
    if (S().pending.empty()) return false;
    // Taken out before loading, so a LoadScene called by the new scene's callbacks stays pending
    // for the next call.
    std::string name = std::move(S().pending);
    S().pending.clear();
    return LoadSceneNow(name);
}

void SceneManager::UnloadActiveScene() {
    if (!S().active) return;
    // activeScene() still answers while its objects get OnDestroy.
    S().active->Unload();
    S().active.reset();
}

Event<Scene&>& SceneManager::sceneLoaded() {
    return S().loaded;
}

// Unloads first, so a load requested from an OnDestroy is dropped as well.
void SceneManager::Reset() {
    UnloadActiveScene();
    S().pending.clear();
    S().loaded.Clear();
}

}  // namespace engine
