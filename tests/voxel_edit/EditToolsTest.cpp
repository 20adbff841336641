// The block editing tools: the aiming rule, the layers removing and picking look at, the height limit,
// the catalogue's ends, the icon rectangle, the fly camera's pitch and the undo history.
#include <gtest/gtest.h>

#include "engine/core/Time.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/UiFactory.h"
#include "tests/voxel_play/PlayFixture.h"
#include "voxel/BlockAim.h"
#include "voxel/BlockDisplayController.h"
#include "voxel/BlockHighlight.h"
#include "voxel/BlocksBuilderController.h"
#include "voxel/Chunk.h"
#include "voxel/EditHistory.h"
#include "voxel/FP_EditController.h"
#include "voxel/FlyEditorCamera.h"

namespace {

using namespace playtest;
using Cubist::BlockAim;
using engine::Vector3Int;

// A hit point lies exactly on the border between two cells, so flooring it alone can't tell them
// apart. The normal decides: moving y = 1.0 half a cell up and flooring gives 1 for placing, and
// half a cell down gives 0 for removing. At x = -3 with normal +x the same steps give -2.5 and
// -3.5, hence cells -3 and -4.
TEST(BlockAimTest, PlacingInFrontOfTheFaceRemovingBehindIt) {
    struct Case {
        Vector3 point, normal;
        Vector3Int place, remove;
    };
    const Case cases[] = {
        {{2.4f, 1.0f, 5.7f}, {0, 1, 0}, {2, 1, 5}, {2, 0, 5}},     // top face of (2, 0, 5)
        {{2.0f, 0.3f, 5.5f}, {-1, 0, 0}, {1, 0, 5}, {2, 0, 5}},    // its -x face
        {{-3.0f, -0.5f, 0.2f}, {1, 0, 0}, {-3, -1, 0}, {-4, -1, 0}},  // negative cells round down
        {{0.5f, -100.0f, 0.5f}, {0, -1, 0}, {0, -101, 0}, {0, -100, 0}},
    };
    for (const Case& c : cases) {
        BlockAim aim{c.point, c.normal, nullptr};
        EXPECT_EQ(aim.PlacingCell(), c.place);
        EXPECT_EQ(aim.RemovingCell(), c.remove);
    }
}

// The sheet is 8 by 8, so a cell measures 0.125. Here u is id * 0.125 without wrapping, and v is
// minus (id / 8 + 1) * 0.125 with whole division. Id 21 gives 2.625 and row 2, so -0.375. Values
// beyond 0..1 select the right cell only if the texture repeats.
TEST(BlockDisplayTest, IconRectangleIsOneCellOfTheSheet) {
    const struct {
        int id;
        engine::Rect rect;
    } cases[] = {{0, {0, -0.125f, 0.125f, 0.125f}}, {9, {1.125f, -0.25f, 0.125f, 0.125f}},
                 {21, {2.625f, -0.375f, 0.125f, 0.125f}}};
    for (const auto& c : cases) EXPECT_EQ(Cubist::BlockDisplayController::IconRect(c.id), c.rect) << c.id;
}

// The player hovers over the terrain looking straight down, with the builder's tools on it.
struct EditScene : PlayScene {
    engine::FP_EditController* tool = nullptr;
    Cubist::BlocksBuilderController* builder = nullptr;
    // Shared by both tools, so edits from either end up in one undo sequence.
    std::shared_ptr<Cubist::EditHistory> history = std::make_shared<Cubist::EditHistory>();

    // Runs chunk build jobs at once on the calling thread, which keeps the tests free of waiting.
    // The runner belongs to the Chunk class and not to this scene, so the destructor has to take
    // it off again or later tests would inherit it.
    EditScene() { Cubist::Chunk::SetBuildRunner([](std::function<void()> job) { job(); }); }
    ~EditScene() override { Cubist::Chunk::SetBuildRunner(nullptr); }

    // `pitch`: the camera look's vertical angle (negative looks down).
    void Open(Vector3 eye, float pitch = -89) {
        // Loading comes first because it creates the terrain, the player and the look used below.
        // At the default -89 degrees the view drifts about 0.017 units sideways per unit of depth,
        // so from above a cell's middle it stays in that column. The tools get their terrain and
        // history before the frame is stepped.
        SceneOptions o;
        o.withMovement = true;
        o.playerPosition = eye;
        Load(o);
        look->SetVerticalAngle(pitch);
        tool = player->AddComponent<engine::FP_EditController>();
        tool->Terrain = terrain;
        tool->History = history;
        builder = player->Find("Camera")->AddComponent<Cubist::BlocksBuilderController>();
        builder->Terrain = terrain;
        builder->BlockDictionary = terrain->blockDictionary;
        builder->History = history;
        h.Step();
    }
    // Needed between an edit and the next aimed action, so that the aim meets the faces as they
    // are after the edit.
    void Refresh() {
        terrain->FastRefresh();
        BuildMeshes();
    }
    // Pressed and released without a frame in between, so this is a single click and not a held
    // stroke.
    void Press(engine::KitButton b) {
        input->Press(b);
        input->Release(b);
    }
    // Returns a copy of the catalogue entry. The id must exist there, because the lookup result is
    // dereferenced unchecked.
    Cubist::BlockInfo Kind(std::int16_t id) { return *terrain->blockDictionary->Find(id); }
};

TEST_F(EditScene, PlacesTheCurrentKindInItsOwnLayerInFrontOfTheAimedFace) {
    Open({2.5f, 6, 5.5f});
    Put(2, 0, 5, ChunkType::Common);
    Refresh();
    ASSERT_TRUE(tool->CurrentBlock);
    EXPECT_EQ(tool->CurrentBlock->id, Stone);  // the catalogue's first kind

    // The layer comes from the chosen kind, not from the aimed block: the ray hits stone in
    // Common, yet Lava lands in Hurt, on top of it at (2, 1, 5).
    tool->CurrentBlock = Kind(Lava);
    Press(engine::KitButton::PlaceBlock);
    EXPECT_EQ(terrain->GetBlockID(2, 1, 5, ChunkType::Hurt), Lava);
    EXPECT_EQ(terrain->GetBlockID(2, 1, 5, ChunkType::Common), -1);

    // Disabled, the buttons do nothing.
    tool->SetEnabled(false);
    Refresh();
    Press(engine::KitButton::DestroyBlock);
    EXPECT_EQ(terrain->GetBlockID(2, 1, 5, ChunkType::Hurt), Lava);
}

// Three blocks share one cell, so only the order of layers decides which is taken. Removing goes
// from Common to Hurt, while picking tries Common, Finish and then Hurt. With Common gone the two
// tools therefore act on different blocks: the pipette takes Goal and the next removal takes Lava.
TEST_F(EditScene, RemovingTakesCommonBeforeHurtAndPickingCommonFinishHurt) {
    Open({2.5f, 6, 5.5f});
    Put(2, 0, 5, ChunkType::Common);
    Put(2, 0, 5, ChunkType::Hurt);
    Put(2, 0, 5, ChunkType::Finish);
    Refresh();
    builder->Pipette();
    EXPECT_EQ(builder->CurrentBlock->id, Stone);

    Press(engine::KitButton::DestroyBlock);
    EXPECT_EQ(terrain->GetBlockID(2, 0, 5, ChunkType::Common), -1);
    EXPECT_EQ(terrain->GetBlockID(2, 0, 5, ChunkType::Hurt), Lava);
    Refresh();
    // Common gone: picking tries Finish before Hurt.
    builder->Pipette();
    EXPECT_EQ(builder->CurrentBlock->id, Goal);
    EXPECT_EQ(builder->mCurrentBlockIndex, 2);
    Press(engine::KitButton::DestroyBlock);
    EXPECT_EQ(terrain->GetBlockID(2, 0, 5, ChunkType::Hurt), -1);
    EXPECT_EQ(terrain->GetBlockID(2, 0, 5, ChunkType::Finish), Goal);
}

TEST_F(EditScene, APickedKindOutsideTheCatalogueIsPassedOver) {
    Open({2.5f, 6, 5.5f});
    // The terrain stores ids it has no kind for. Picking can't select such a block, so the search
    // goes on to the next layers and finds Lava.
    terrain->SetBlockID(2, 0, 5, 77, ChunkType::Common);  // no such kind
    Put(2, 0, 5, ChunkType::Hurt);
    Refresh();
    builder->Pipette();
    ASSERT_TRUE(builder->CurrentBlock);
    EXPECT_EQ(builder->CurrentBlock->id, Lava);
}

TEST_F(EditScene, TheLimitIsOnThePlacingPointNotItsCell) {
    // The placing point's y must be above -100; the cell it rounds down to may be -100 itself.
    EXPECT_FALSE(engine::FP_EditController::MayPlaceAt({0.5f, -100.0f, 0.5f}));
    EXPECT_FALSE(engine::FP_EditController::MayPlaceAt({0.5f, -100.5f, 0.5f}));
    EXPECT_TRUE(engine::FP_EditController::MayPlaceAt({0.5f, -99.5f, 0.5f}));
    EXPECT_TRUE(engine::FP_EditController::MayPlaceAt({0.5f, -99.0f, 0.5f}));
    EXPECT_TRUE(engine::FP_EditController::MayPlaceAt({0.5f, -99.999f, 0.5f}));
}

TEST_F(EditScene, NothingIsBuiltAtOrBelowMinusOneHundred) {
    Open({0.5f, -95, 0.5f});
    Put(0, -101, 0, ChunkType::Common);  // its top face is at y = -100: the placing point is at -99.5
    Put(3, -100, 0, ChunkType::Common);
    Put(6, -102, 0, ChunkType::Common);  // its top face at -101: the placing point is at -100.5
    Refresh();
    Press(engine::KitButton::PlaceBlock);
    EXPECT_EQ(terrain->GetBlockID(0, -100, 0, ChunkType::Common), Stone) << "a point at y -99.5 is above the limit";

    player->transform().SetPosition({6.5f, -95, 0.5f});
    h.Step();
    Press(engine::KitButton::PlaceBlock);
    EXPECT_EQ(terrain->GetBlockID(6, -101, 0, ChunkType::Common), -1);
    terrain->RemoveBlockAt(0, -100, 0, ChunkType::Common);
    Refresh();

    player->transform().SetPosition({3.5f, -95, 0.5f});
    h.Step();
    Press(engine::KitButton::PlaceBlock);
    EXPECT_EQ(terrain->GetBlockID(3, -99, 0, ChunkType::Common), Stone);
    // The fly camera's tool has no limit.
    player->transform().SetPosition({0.5f, -95, 0.5f});
    h.Step();
    builder->CurrentBlock = Kind(Stone);
    builder->PlaceBlock();
    EXPECT_EQ(terrain->GetBlockID(0, -100, 0, ChunkType::Common), Stone);
}

// Held, place and remove act again at a steady rate once repeating is asked for; without it, once a press.
TEST_F(EditScene, HoldingRepeatsAtASteadyRateWhenAskedFor) {
    const struct {
        engine::KitButton button;
        float interval;
    } cases[] = {{engine::KitButton::PlaceBlock, 0},
                 {engine::KitButton::PlaceBlock, 0.15f},
                 {engine::KitButton::DestroyBlock, 0.15f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(engine::KitButtonName(c.button)) + " every " + std::to_string(c.interval));
        Open({2.5f, 12, 5.5f});
        for (int y = 0; y < 8; ++y) Put(2, y - 8, 5, ChunkType::Common);  // something to remove, far below
        Refresh();
        tool->repeatInterval = c.interval;
        std::vector<float> acted;
        auto note = [&](engine::Vector3Int, ChunkType) { acted.push_back(engine::Time::time()); };
        tool->BlockPlaced.Subscribe(note);
        tool->BlockRemoved.Subscribe(note);
        input->Press(c.button);
        h.StepSeconds(1.0);
        input->Release(c.button);
        h.StepSeconds(0.5);  // released: no more
        if (c.interval == 0) {
            EXPECT_EQ(acted.size(), 1u);
            continue;
        }
        // The press, then after the delay every interval: 1 + 1 + 4 in the second held.
        ASSERT_GE(acted.size(), 5u);
        EXPECT_LE(acted.size(), 7u);
        EXPECT_NEAR(acted[1] - acted[0], tool->repeatDelay, 0.03f);
        for (std::size_t i = 2; i < acted.size(); ++i)
            EXPECT_NEAR(acted[i] - acted[i - 1], c.interval, 0.03f) << i;
    }
}

// A place that cannot be made says so, so the player is not left wondering why nothing happened; a place
// made is no refusal.
TEST_F(EditScene, ARefusedPlaceIsReported) {
    const struct {
        Vector3 eye;
        int blockY;
        bool refused;
    } cases[] = {{{6.5f, -95, 0.5f}, -102, true}, {{6.5f, 6, 0.5f}, 0, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.blockY);
        Open(c.eye);
        Put(6, c.blockY, 0, ChunkType::Common);  // at -102 its top face is at -101: too low to build on
        Refresh();
        int refused = 0;
        tool->PlaceRefused.Subscribe([&] { ++refused; });
        Press(engine::KitButton::PlaceBlock);
        EXPECT_EQ(refused, c.refused ? 1 : 0);
        EXPECT_EQ(terrain->GetBlockID(6, c.blockY + 1, 0, ChunkType::Common), c.refused ? -1 : Stone);
    }
}

TEST_F(EditScene, AimingAtNothingDoesNothing) {
    Open({0.5f, 6, 0.5f}, 89);  // looking at the sky
    Put(0, 0, 0, ChunkType::Common);
    Refresh();
    Press(engine::KitButton::PlaceBlock);
    Press(engine::KitButton::DestroyBlock);
    EXPECT_EQ(terrain->GetBlockID(0, 0, 0, ChunkType::Common), Stone);
    // A press that hits nothing must not record an empty step, or a later undo would appear to do
    // nothing.
    EXPECT_EQ(history->undoCount(), 0u);
}

TEST_F(EditScene, StepsThroughTheCatalogueWithoutWrapping) {
    Open({0, 10, 0});
    // The display controller sits on the same object as the RawImage whose rectangle it sets. The
    // builder works without a display as well, as the pipette tests show.
    auto* icon = engine::ui::CreateImage(player, "Icon", engine::Color::white())->sceneObject();
    icon->AddComponent<engine::RawImage>();
    builder->BlockDisplayController = icon->AddComponent<Cubist::BlockDisplayController>();
    builder->PreviousBlock();
    EXPECT_EQ(builder->mCurrentBlockIndex, 0);
    builder->NextBlock();
    builder->NextBlock();
    EXPECT_EQ(builder->mCurrentBlockIndex, 2);
    EXPECT_EQ(builder->CurrentBlock->id, Goal);
    // Already at the last kind, so the index stays at 2, just as stepping back at 0 stayed at 0.
    builder->NextBlock();
    EXPECT_EQ(builder->mCurrentBlockIndex, 2);
    // The icon is chosen by the kind's id and not by its position in the catalogue.
    EXPECT_EQ(icon->GetComponent<engine::RawImage>()->uvRect, Cubist::BlockDisplayController::IconRect(Goal));
}

TEST_F(EditScene, UndoAndRedoPutCellsBackStepByStep) {
    Open({2.5f, 6, 5.5f});
    Put(2, 0, 5, ChunkType::Common);
    Refresh();
    Press(engine::KitButton::PlaceBlock);  // (2, 1, 5)
    Refresh();
    Press(engine::KitButton::PlaceBlock);  // (2, 2, 5)
    Refresh();
    Press(engine::KitButton::DestroyBlock);  // (2, 2, 5) again
    ASSERT_EQ(history->undoCount(), 3u);
    EXPECT_EQ(terrain->GetBlockID(2, 2, 5, ChunkType::Common), -1);
    // Undo runs backwards through the three steps: the first brings back (2, 2, 5), the second
    // takes it away, the third takes away (2, 1, 5). The fourth call has nothing left and returns
    // false. The terrain is passed in each time.
    history->Undo(*terrain);
    EXPECT_EQ(terrain->GetBlockID(2, 2, 5, ChunkType::Common), Stone);
    history->Undo(*terrain);
    history->Undo(*terrain);
    EXPECT_EQ(terrain->GetBlockID(2, 1, 5, ChunkType::Common), -1);
    EXPECT_FALSE(history->Undo(*terrain));
    history->Redo(*terrain);
    EXPECT_EQ(terrain->GetBlockID(2, 1, 5, ChunkType::Common), Stone);
    // A new edit drops what could be redone.
    Refresh();
    // Two undone steps could still be redone at this point. They were recorded on a state this
    // edit replaces, so they are discarded.
    Press(engine::KitButton::DestroyBlock);
    EXPECT_FALSE(history->CanRedo());
}

TEST_F(EditScene, AHeldDestroyStrokeIsOneStep) {
    Open({0, 10, 0});
    history->BeginStep();
    for (int x = 0; x < 5; ++x) history->Set(*terrain, x, 0, 0, Stone, ChunkType::Common);
    // Cell 0 changes twice within the step. Undo has to end with its value from before the step:
    // replaying the old values in forward order would write -1 and then Stone, leaving a block
    // behind.
    history->Set(*terrain, 0, 0, 0, -1, ChunkType::Common);
    history->EndStep();
    EXPECT_EQ(history->undoCount(), 1u);
    history->Undo(*terrain);
    for (int x = 0; x < 5; ++x) EXPECT_EQ(terrain->GetBlockID(x, 0, 0, ChunkType::Common), -1) << x;
}

TEST_F(EditScene, KeepsAtLeast256Steps) {
    Open({0, 10, 0});
    for (int i = 0; i < 300; ++i) history->Set(*terrain, i, 0, 0, Stone, ChunkType::Common);
    // The promise: the last 256 edits can each be undone, newest first, whatever is kept beyond them.
    ASSERT_GE(history->undoCount(), 256u);
    for (int k = 0; k < 256; ++k) {
        ASSERT_TRUE(history->Undo(*terrain)) << "undo " << k + 1 << " of 256";
        EXPECT_EQ(terrain->GetBlockID(299 - k, 0, 0, ChunkType::Common), -1) << 299 - k;
    }
    for (int i = 0; i < 300 - 256; ++i) EXPECT_EQ(terrain->GetBlockID(i, 0, 0, ChunkType::Common), Stone) << i;
    // A small history keeps exactly what it was made for.
    Cubist::EditHistory small(256);
    for (int i = 0; i < 300; ++i) small.Set(*terrain, i, 1, 0, Stone, ChunkType::Common);
    int undone = 0;
    while (small.Undo(*terrain)) ++undone;
    EXPECT_EQ(undone, 256);
    EXPECT_EQ(terrain->GetBlockID(43, 1, 0, ChunkType::Common), Stone);
    EXPECT_EQ(terrain->GetBlockID(44, 1, 0, ChunkType::Common), -1);
}

TEST_F(EditScene, OutlineAndGhostFollowTheAim) {
    Open({2.5f, 6, 5.5f});
    Put(2, 0, 5, ChunkType::Common);
    Refresh();
    auto* highlight = h.scene()->CreateObject("Highlight")->AddComponent<Cubist::BlockHighlight>();
    highlight->tool = tool;
    h.Step(2);
    ASSERT_TRUE(highlight->Outline->activeSelf());
    // The outline surrounds the block that would be removed, (2, 0, 5), and the ghost the cell
    // that would be filled, (2, 1, 5). Both positions are cell centres, half a unit above the
    // cell's coordinates on each axis.
    EXPECT_EQ(highlight->Outline->transform().position(), (Vector3{2.5f, 0.5f, 5.5f}));
    EXPECT_EQ(highlight->Ghost->transform().position(), (Vector3{2.5f, 1.5f, 5.5f}));
    tool->SetEnabled(false);
    h.Step();
    EXPECT_FALSE(highlight->Outline->activeSelf());
    EXPECT_FALSE(highlight->Ghost->activeSelf());
}

// The ghost promises a place: it shows exactly where placing is allowed, at the lowest layer too.
TEST_F(EditScene, TheGhostShowsWherePlacingIsAllowedAtTheBottomToo) {
    const struct {
        int blockY;
        bool placeable;
    } cases[] = {{-101, true}, {-102, false}};
    for (const auto& c : cases) {
        Open({2.5f, float(c.blockY) + 6, 5.5f});
        Put(2, c.blockY, 5, ChunkType::Common);
        Refresh();
        auto* highlight = h.scene()->CreateObject("Highlight")->AddComponent<Cubist::BlockHighlight>();
        highlight->tool = tool;
        h.Step(2);
        const std::optional<BlockAim> aim = tool->Aim();
        ASSERT_TRUE(aim) << c.blockY;
        EXPECT_EQ(engine::FP_EditController::MayPlaceAt(aim->PlacingPoint()), c.placeable) << c.blockY;
        EXPECT_EQ(highlight->Ghost->activeSelf(), c.placeable) << c.blockY;
    }
}

// The ten upward moves ask for far more than the limit, and the angle stays at 89, short of the
// vertical.
TEST_F(EditScene, FlyCameraPitchStopsAt89) {
    Open({0, 10, 0});
    engine::SceneObject* eye = player->Find("Camera");
    auto* fly = eye->AddComponent<Cubist::FlyEditorCamera>();
    h.Step();
    for (int i = 0; i < 10; ++i) {
        keys.MoveMouseBy({0, -400});  // +y down: moving up looks up
        h.Step();
    }
    EXPECT_FLOAT_EQ(fly->mLookAnglesy, 89.0f);
    // Looking up is positive in the camera's own angle but a negative turn about x in the
    // transform, which reports it in 0..360 and so as 271.
    EXPECT_NEAR(eye->transform().eulerAngles().x, 360.0f - 89.0f, 0.01f);
}

}  // namespace
