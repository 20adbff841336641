// A tiny built-in scene so `make play` has something to run before the game's scenes exist.
#include <string>

#include "app/AppScenes.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"

namespace Skyhop::Cli {

namespace {

// Turns its object about the vertical axis.
class Spinner : public engine::Behaviour {
public:
    float degreesPerSecond = 90;
    void Update() override { transform().Rotate({0, degreesPerSecond * engine::Time::deltaTime(), 0}); }
};

// Walks its object back and forth along x.
class Pacer : public engine::Behaviour {
public:
    float speed = 1;
    void FixedUpdate() override {
        transform().Translate({speed * engine::Time::deltaTime(), 0, 0}, engine::Space::World);
        if (transform().position().x > 2 || transform().position().x < -2) speed = -speed;
    }
};

// Says when each second of game time has passed, from a frame task.
class Announcer : public engine::Behaviour {
public:
    void Start() override { StartTask(Announce()); }

private:
    engine::Task Announce() {
        for (int second = 1;; ++second) {
            co_await engine::Seconds{1.0f};
            engine::Log::Info("Demo: " + std::to_string(second) + " s of game time, frame " +
                              std::to_string(engine::Time::frameCount()));
        }
    }
};

}  // namespace

void BuildDemo(engine::Scene& scene) {
    engine::SceneObject* root = scene.CreateObject("Demo");
    engine::SceneObject* spinner = root->CreateChild("Spinner");
    spinner->transform().SetLocalPosition({0, 1, 0});
    spinner->AddComponent<Spinner>();
    engine::SceneObject* pacer = root->CreateChild("Pacer");
    pacer->AddComponent<Pacer>();
    root->CreateChild("Announcer")->AddComponent<Announcer>();
    scene.CreateObject("Player")->tag = "Player";
}

}  // namespace Skyhop::Cli
