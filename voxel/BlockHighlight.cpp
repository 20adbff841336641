/*
 * Builds two wireframe cubes and moves them each frame to the cells the editing tool would act on.
 * Awake creates the frames hidden; LateUpdate asks the tool for its aim once and passes each
 * frame's visibility and cell to Show. With no enabled tool, no hit or a player hit, both frames
 * are hidden.
 */
#include "voxel/BlockHighlight.h"

#include <memory>

#include "engine/render/MeshComponents.h"
#include "engine/render/MeshShapes.h"
#include "voxel/FP_EditController.h"

namespace Cubist {

namespace {
using engine::Vector3;

// The twelve edges of a cube of side `side` centred on the origin, as bars `bar` thick.
engine::MeshPtr WireCube(float side, float bar) {
    auto mesh = std::make_shared<engine::Mesh>();
    const float h = side / 2;
    auto add = [&](Vector3 centre, Vector3 size) { engine::AppendBox(*mesh, centre, size); };
    for (float a : {-h, h})
        for (float b : {-h, h}) {
            // Each bar is lengthened by its own thickness so that the three bars meeting at a
            // corner fill it.
            add({0, a, b}, {side + bar, bar, bar});
            add({a, 0, b}, {bar, side + bar, bar});
            add({a, b, 0}, {bar, bar, side + bar});
        }
    return mesh;
}

engine::SceneObject* Frame(engine::SceneObject* parent, const char* name, float side, float bar, engine::Color c) {
    engine::SceneObject* frame = parent->CreateChild(name);
    frame->AddComponent<engine::MeshFilter>()->SetSharedMesh(WireCube(side, bar));
    auto material = std::make_shared<engine::Material>(name);
    material->color = c;
    frame->AddComponent<engine::MeshRenderer>()->SetSharedMaterial(material);
    frame->SetActive(false);
    return frame;
}

void Show(engine::SceneObject* frame, bool shown, engine::Vector3Int cell) {
    if (!frame) return;
    // The mesh is centred on its origin, so half a block is added: cell (2, 0, -1) puts the frame
    // at (2.5, 0.5, -0.5).
    if (shown) frame->transform().SetPosition(cell.ToVector3() + Vector3{0.5f, 0.5f, 0.5f});
    if (frame->activeSelf() != shown) frame->SetActive(shown);
}
}  // namespace

void BlockHighlight::Awake() {
    // Slightly larger than a block so the outline is never hidden inside its faces.
    if (!Outline) Outline = Frame(sceneObject(), "AimOutline", 1.01f, 0.035f, {0.05f, 0.05f, 0.08f, 1});
    // Reaches 0.46 + 0.0125 = 0.4725 from the centre, so it stays inside its cell.
    if (!Ghost) Ghost = Frame(sceneObject(), "PlacementGhost", 0.92f, 0.025f, {1.0f, 1.0f, 1.0f, 1});
}

void BlockHighlight::LateUpdate() {
    engine::FP_EditController* t = tool.get();
    std::optional<BlockAim> aim;
    if (t && t->isActiveAndEnabled()) aim = t->Aim();
    const bool aimed = aim && !aim->HitsPlayer();
    Show(Outline.get(), aimed, aimed ? aim->RemovingCell() : engine::Vector3Int{});
    // `aimed` must come first: it implies that both `aim` and `t` are set.
    const bool placeable =
        aimed && engine::FP_EditController::MayPlaceAt(aim->PlacingPoint()) && t->CurrentBlock.has_value();
    Show(Ghost.get(), placeable, placeable ? aim->PlacingCell() : engine::Vector3Int{});
}

}  // namespace Cubist
