/*
 * Tells a maker whether the level being built can be passed, by handing a copy of its map to the
 * solver. Entering Passing mode starts a yes-or-no check through CheckForNoWay, whose answer shows
 * or hides NoWayText. A press of ShowMeTheWayButton goes further: Ask solves on a pool thread and
 * posts the answer to the main thread, which restarts play with the ghost on the route and marks
 * on the brushed hazards. The worker itself touches no member; answers that come too late are
 * stopped by mCheck or by the expired mAlive.
 */
#include "builder/BuildWayHint.h"

#include "builder/BuildingLevelUtils.h"
#include "builder/WayCheck.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Threads.h"
#include "engine/render/MeshComponents.h"
#include "engine/render/MeshShapes.h"
#include "game/LevelInfoPanel.h"
#include "leveltools/BrushedHazards.h"
#include "leveltools/GhostPath.h"
#include "leveltools/LevelWorld.h"
#include "leveltools/Solver.h"
#include "ui/Toast.h"
#include "voxel/PlayerTeleportationController.h"

namespace Skyhop::BuildingGame {

namespace {

// A level being built is small; the hint gives up sooner than the level scene's.
constexpr double HintSeconds = 10;

}  // namespace

void BuildWayHint::Start() {
    if (WayGhost) WayGhost->Hide();
    if (ShowMeTheWayButton) {
        ShowMeTheWayButton->sceneObject()->SetActive(false);
        Listen(ShowMeTheWayButton->onClick, [this] { Ask(); });
    }
    if (NoWayText) NoWayText->sceneObject()->SetActive(false);
    if (controller)
        Listen(controller->GameModeChanged, [this](BuildLevelGameMode mode) {
            // Each mode change takes a new number, so an answer asked for under an earlier mode no
            // longer matches. mChecking has to be cleared here, because such an answer returns
            // before it would clear the flag itself.
            ++mCheck;
            mChecking = false;
            if (NoWayText) NoWayText->sceneObject()->SetActive(false);
            if (mode == BuildLevelGameMode::Passing) CheckTheWay();
        });
    if (movement)
        Listen(movement->Stepped, [this](const engine::MovementInput&, float, engine::Vector3) {
            // mStep starts at -1, so the first movement step shows step 0 and the second shows
            // step 1; the ghost advances only when the player's movement does.
            if (mPlaying && WayGhost) WayGhost->ShowStep(++mStep);
        });
}

void BuildWayHint::OnDestroy() {
    // The answer posted by Ask locks a weak pointer to this before it touches the component, so
    // dropping it here turns a late answer into a no-op.
    mAlive.reset();
}

void BuildWayHint::ShowBrushed(const std::vector<engine::Vector3Int>& cells) {
    // Old marks go first, so marks of two routes never mix, and an empty list just clears them.
    HideBrushed();
    if (cells.empty()) return;
    // A see-through orange shell a little larger than the block, seen through the block itself.
    auto mesh = std::make_shared<engine::Mesh>();
    // A side of 1.08 reaches 0.04 past a unit block at each face. The mesh and the material are
    // made once and shared by all the marks.
    engine::AppendBox(*mesh, {0, 0, 0}, {1.08f, 1.08f, 1.08f});
    auto material = std::make_shared<engine::Material>("BrushedHazard");
    material->color = {1, 0.6f, 0.1f, 0.45f};
    material->translucent = true;
    for (const engine::Vector3Int& c : cells) {
        engine::SceneObject* mark = sceneObject()->CreateChild("BrushedHazard");
        // Half a unit leads from a cell's corner to its centre: cell (2, 0, 5) gets its mark at
        // (2.5, 0.5, 5.5).
        mark->transform().SetPosition({float(c.x) + 0.5f, float(c.y) + 0.5f, float(c.z) + 0.5f});
        mark->AddComponent<engine::MeshFilter>()->SetSharedMesh(mesh);
        mark->AddComponent<engine::MeshRenderer>()->SetSharedMaterial(material);
        mMarks.emplace_back(mark);
    }
}

void BuildWayHint::HideBrushed() {
    for (const engine::Ref<engine::SceneObject>& mark : mMarks)
        if (mark) engine::Object::Destroy(mark.get());
    mMarks.clear();
}

void BuildWayHint::CheckTheWay() {
    BuildLevelContoller* c = controller.get();
    auto* teleport = c ? c->GetComponent<Skyhop::PlayerTeleportationController>() : nullptr;
    if (!c || !c->VoxelTerrain || !teleport) return;
    const int check = mCheck;
    // Raised before the call, so even an answer given at once would find the flag set and clear
    // it.
    mChecking = true;
    CheckForNoWay(BuildingLevelUtils::MapOf(*c->VoxelTerrain, teleport->StartPositionInfo()), mAlive,
                  [this, check](bool noWay) {
                      // Back to building since: the level may have changed.
                      if (check != mCheck) return;
                      mChecking = false;
                      if (!NoWayText) return;
                      NoWayText->sceneObject()->SetActive(noWay);
                  });
}

void BuildWayHint::Update() {
    BuildLevelContoller* c = controller.get();
    if (!c) return;
    const bool trying = c->GameMode() == BuildLevelGameMode::Passing;
    // The end of a run is noticed by polling here, not in the mode handler; clearing mPlaying
    // makes this clean-up run once per run.
    if (!trying && mPlaying) {
        mPlaying = false;
        if (WayGhost) WayGhost->Hide();
        HideBrushed();
    }
    if (ShowMeTheWayButton && ShowMeTheWayButton->sceneObject()->activeSelf() != trying)
        ShowMeTheWayButton->sceneObject()->SetActive(trying);
    // The two being equal means the button is out of step: pressable during a solve, or still
    // locked after one.
    if (ShowMeTheWayButton && ShowMeTheWayButton->interactable() == mSolving) ShowMeTheWayButton->SetInteractable(!mSolving);
}

void BuildWayHint::Ask() {
    BuildLevelContoller* c = controller.get();
    auto* teleport = c ? c->GetComponent<Skyhop::PlayerTeleportationController>() : nullptr;
    if (!c || !c->VoxelTerrain || !teleport || mSolving) return;
    // The map is taken on the main thread and then moved into the job, so the worker never reads
    // the terrain.
    Cubist::MapFileObject map = BuildingLevelUtils::MapOf(*c->VoxelTerrain, teleport->StartPositionInfo());
    mSolving = true;
    // The raw pointer is only carried through the worker; it is first used on the main thread,
    // after the weak pointer has been locked.
    engine::ThreadPool::Shared().Submit([map = std::move(map), alive = std::weak_ptr(mAlive), self = this] {
        auto world = std::make_shared<const LevelTools::LevelWorld>(map);
        LevelTools::SolveOptions options;
        options.maxSeconds = HintSeconds;
        LevelTools::SolveResult solved = LevelTools::Solve(*world, options);
        std::shared_ptr<const std::vector<engine::Vector3>> path;
        std::vector<engine::Vector3Int> brushed;
        if (solved.passable) {
            std::vector<LevelTools::StepInput> steps =
                LevelTools::ExpandRoute(solved.route, world->startYaw());
            path =
                std::make_shared<const std::vector<engine::Vector3>>(LevelTools::SimulatePath(*world, steps));
            brushed = LevelTools::BrushedHazards(*world, *path);
        } else {
            engine::Log::Info("BuildWayHint: no way through the level being built: " + solved.reason);
        }
        engine::MainThreadQueue::Instance().Post([alive, self, path, brushed,
                                                  start = world->startPosition()] {
            if (!alive.lock()) return;
            // Cleared ahead of the early returns below, since otherwise a dropped or negative
            // answer would leave the button locked for good.
            self->mSolving = false;
            BuildLevelContoller* c = self->controller.get();
            // Once the player chose to leave (the save may be under way), a late answer would resume play
            // and move the player under the closing screen: it is dropped.
            if (c && c->leaving()) {
                engine::Log::Info("BuildWayHint: the answer came after leaving began; dropped");
                return;
            }
            // A null path stands for "not passable": the worker fills it only when the solver
            // found a route.
            if (!path || !c) {
                self->HideBrushed();
                Toast::Show(LevelInfoPanel::Localised("no_way_found"));
                self->Answered.Invoke(false);
                return;
            }
            // Back to playing, side by side from the start: the figure sets off with the player.
            if (c->RootCanvas && c->RootCanvas->ResumeButton && c->State() != BuildingLevelUiState::GamePlay)
                c->RootCanvas->ResumeButton->onClick.Invoke();
            if (auto* teleport = c->GetComponent<Skyhop::PlayerTeleportationController>())
                teleport->TeleportToStart();
            self->mStep = -1;
            self->mPlaying = true;
            if (self->WayGhost) {
                self->WayGhost->SetPath(path, start);
                self->WayGhost->ShowStep(-1);
            }
            self->ShowBrushed(brushed);
            self->Answered.Invoke(true);
        });
    });
}

}  // namespace Skyhop::BuildingGame
