#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Template.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "game/SceneTransitionController.h"
#include "ui/MessageAlertController.h"
#include "ui/SettingsController.h"
#include "voxel/CollisionDetector.h"
#include "voxel/IVoxelProxy.h"
#include "voxel/VoxelLoader.h"
#include "voxel/VoxelTerrain.h"

namespace Skyhop {

// The terrain and player a play controller's layout sets, offered as the IVoxelProxy that the loader, the
// detector and the teleportation on the controller's object look up; the setters ignore their value.
class LayoutVoxelProxy : public Cubist::IVoxelProxy {
public:
    // Set by the scene layout.
    engine::Ref<Cubist::VoxelTerrain> VoxelTerrain;
    engine::Ref<engine::SceneObject> Player;

    Cubist::VoxelTerrain* Terrain() const override { return VoxelTerrain.get(); }
    void SetTerrain(Cubist::VoxelTerrain*) override {}
    engine::SceneObject* PlayerSceneObject() const override { return Player.get(); }
    void SetPlayerSceneObject(engine::SceneObject*) override {}
};

// What the level scene and the builder's scene share while a map is played: the loader's and the
// detector's events, alerts over the root canvas, the settings panel and its back button, and the way
// out behind the transition. Owned by its controller; its subscriptions are the controller's
// (Component::Listen), so they end with the controller's OnDestroy.
class PlaySession {
public:
    // The root canvas's parts the session uses; any of them may be missing.
    struct Canvas {
        engine::Ref<engine::Component> root;  // alerts go under its object
        const engine::Template<MessageAlertController>* alertTemplate = nullptr;  // a field of `root`
        engine::Ref<SceneTransitionController> transition;
        engine::Ref<engine::Text> loadingText;
        engine::Ref<SettingsController> settings;
        engine::Ref<engine::Button> settingsButton;

        // The parts of a root canvas controller that names them as both play scenes' canvases do.
        template <class Root>
        static Canvas Of(const engine::Ref<Root>& root) {
            Root* r = root.get();
            if (!r) return {};
            return {root,           &r->MessageAlertTemplate, r->SceneTransitionController,
                    r->LoadingText, r->SettingsController,    r->SettingsButton};
        }
    };
    // What the controller does at each moment of the session; an unset handler is not subscribed.
    struct Handlers {
        std::function<void(const Cubist::StartPositionInfo&)> willLoad;
        std::function<void(const Cubist::StartPositionInfo&)> didLoad;
        std::function<void()> errorLoad;
        std::function<void()> finish;
        std::function<void()> hurt;
        // Hides every widget the states switch; applies the current state to the UI again.
        std::function<void()> hideAll;
        std::function<void()> redraw;
        // Applies a camera sensitivity and a jump button size.
        std::function<void(float sensitivity, float jumpButtonSize)> applySettings;
    };

    // `name` prefixes the session's log lines (the controller's class name).
    PlaySession(engine::Behaviour& owner, const char* name) : mOwner(owner), mName(name) {}

    // From the owner's Awake: finds the loader and the detector on its object, applies the stored
    // settings, subscribes the handlers and wires the settings panel. Logs a missing loader.
    void Begin(Canvas canvas, Handlers handlers);

    // The loader and the detector on the owner's object (null when missing).
    Cubist::VoxelLoader* loader() const { return mLoader.get(); }
    Cubist::CollisionDetector* detector() const { return mDetector.get(); }

    // A new message alert over the canvas, just below the transition cover; null (logged) without one.
    MessageAlertController* ShowAlert(const std::string& message);
    // True while an alert this session showed is on screen.
    bool AlertShown() const;
    // Hides every widget and shows "error_has_occurred"; its OK closes it and runs `then`.
    void ShowErrorAlert(std::function<void()> then);
    // Covers the screen, shows the loading text and asks for `scene`.
    void LeaveTo(const std::string& scene);

private:
    void OpenSettings();
    void CloseSettings();

    engine::Behaviour& mOwner;
    const char* mName;
    Canvas mCanvas;
    Handlers mHandlers;
    engine::Ref<Cubist::VoxelLoader> mLoader;
    engine::Ref<Cubist::CollisionDetector> mDetector;
    std::vector<engine::Ref<MessageAlertController>> mAlerts;  // the alerts shown, while they last
};

}  // namespace Skyhop
