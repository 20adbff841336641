/*
 * Steps a registered scene without a window until the frame limit, a signal or the runtime itself
 * ends the run, then prints the object tree and unloads the scene. The clock is chosen before the
 * scene loads: a manual one moved by hand each frame, or the real one with sleeps between frames.
 * An interrupted run still finishes its frame and prints its summary.
 */
#include <cxxabi.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <typeinfo>

#include "app/Commands.h"
#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/core/Scene.h"

namespace Skyhop::Cli {

namespace {
// Written by the signal handler, which may do little more than an atomic store, and read between
// frames.
std::atomic<bool> gStop{false};

extern "C" void OnSignal(int) { gStop = true; }

std::string TypeName(const engine::Component& c) {
    const char* mangled = typeid(c).name();
    int status = 0;
    // The demangler allocates its result with malloc, hence free as the deleter. On failure the
    // mangled name is used.
    std::unique_ptr<char, void (*)(void*)> plain(abi::__cxa_demangle(mangled, nullptr, nullptr, &status), std::free);
    std::string name = status == 0 && plain ? plain.get() : mangled;
    // Keeps what follows the last "::", so "Skyhop::ControlsGalleryController" prints as
    // "ControlsGalleryController".
    std::size_t colons = name.rfind("::");
    return colons == std::string::npos ? name : name.substr(colons + 2);
}

void PrintObject(engine::SceneObject* o, int depth, int& lines) {
    if (o->IsDestroyed()) return;
    // The counter is shared by the whole tree: 200 objects print, the 201st prints the dots, and
    // the rest print nothing.
    if (++lines > 200) {
        if (lines == 201) std::printf("  ...\n");
        return;
    }
    std::string components;
    for (int i = 0; i < o->componentCount(); ++i) {
        if (o->GetComponentAt(i)->IsDestroyed()) continue;
        components += components.empty() ? " [" : ", ";
        components += TypeName(*o->GetComponentAt(i));
    }
    if (!components.empty()) components += "]";
    engine::Vector3 p = o->transform().position(), e = o->transform().eulerAngles();
    // The starred width pads an empty string, so depth 2 indents by four more spaces.
    std::printf("  %*s%s%s%s pos (%.2f, %.2f, %.2f) euler (%.1f, %.1f, %.1f)\n", depth * 2, "", o->name.c_str(),
                o->activeSelf() ? "" : " (inactive)", components.c_str(), p.x, p.y, p.z, e.x, e.y, e.z);
    for (int i = 0; i < o->childCount(); ++i) PrintObject(o->GetChild(i), depth + 1, lines);
}
}  // namespace

int RunHeadless(const PlayerOptions& options) {
    if (!SceneKnown(options.scene)) return 2;
    if (!options.input.empty() || !options.summary.empty()) {
        std::fprintf(stderr, "skyhop: scripted runs need the platform player, which this build lacks\n");
        return 2;
    }
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);

    // Headless frames run as fast as they can on a clock that moves one frame time per frame, so game
    // time (and every timed task) behaves as at the target frame rate; --realtime uses the real clock.
    engine::ManualClock manual;
    // The manual clock is declared first, so it outlives the runtime built on it.
    std::unique_ptr<engine::Runtime> app =
        options.realtime ? std::make_unique<engine::Runtime>() : std::make_unique<engine::Runtime>(manual);
    if (!engine::SceneManager::LoadSceneNow(options.scene)) return 2;
    long frames = 0;
    // Read afresh on each call, so a changed target rate takes effect; a rate of zero or less
    // counts as 60.
    auto frameTime = [] {
        int fps = engine::Application::targetFrameRate();
        return 1.0 / (fps > 0 ? fps : 60);
    };
    while (!gStop && (options.frames == 0 || frames < options.frames)) {
        double started = app->clock().Now();
        // Moved before the step, so the step sees the new time: at a target of 50, 100 frames move
        // the clock 2 s.
        if (!options.realtime) manual.Advance(frameTime());
        bool more = app->Step();
        ++frames;
        if (!more) break;
        if (options.realtime) {
            // At 60 frames a second, a step of 5 ms leaves about 11.7 ms to sleep. A late frame
            // isn't made up afterwards.
            double left = frameTime() - (app->clock().Now() - started);
            if (left > 0) std::this_thread::sleep_for(std::chrono::duration<double>(left));
        }
    }

    // Must come before the unload, since it reads the active scene.
    PrintRunSummary(frames);
    engine::SceneManager::UnloadActiveScene();
    return 0;
}

bool SceneKnown(const std::string& scene) {
    if (engine::SceneManager::HasScene(scene)) return true;
    std::string known;
    for (auto& n : engine::SceneManager::sceneNames()) known += (known.empty() ? "" : ", ") + n;
    std::fprintf(stderr, "skyhop: unknown scene '%s' (registered: %s)\n", scene.c_str(),
                 known.empty() ? "none" : known.c_str());
    return false;
}

void PrintRunSummary(long frames) {
    engine::Scene* scene = engine::SceneManager::activeScene();
    std::printf("skyhop: ran %ld frames of scene '%s' (%.2f s of game time)\n", frames,
                scene ? scene->name().c_str() : "none", double(engine::Time::time()));
    if (scene) {
        std::printf("objects: %zu\n", scene->objectCount());
        int lines = 0;
        for (engine::SceneObject* root : scene->rootObjects()) PrintObject(root, 0, lines);
    }
}

}  // namespace Skyhop::Cli
