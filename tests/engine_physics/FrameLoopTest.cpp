#include <gtest/gtest.h>

#include <vector>

#include "engine/core/Runtime.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/kit/FirstPersonMovement.h"
#include "testing/CellMesh.h"

using namespace engine;

namespace {

// The real frame loop on a manual clock over a floor with the player running along +x on it.
class MovementFrames : public ::testing::Test {
protected:
    ManualClock clock;
    std::unique_ptr<Runtime> app;
    FirstPersonMovement* move = nullptr;
    std::vector<Vector3> steps;  // simulated position after each fixed step

    void SetUp() override {
        SceneManager::RegisterScene("MovementFrames", [](Scene& s) {
            auto* floor = s.CreateObject("Floor")->AddComponent<MeshCollider>();
            floor->SetSharedMesh(CellMesh::MakeMesh(CellMesh::Box({-50, 0, -3}, {50, 0, 3})));
            SceneObject* p = s.CreateObject("Player");
            p->transform().SetPosition({-40, 1.9f, 0.5f});
            p->transform().SetEulerAngles({0, 90, 0});
            p->AddComponent<FirstPersonMovement>();
        });
        app = std::make_unique<Runtime>(clock);
        ASSERT_TRUE(SceneManager::LoadSceneNow("MovementFrames"));
        move = SceneManager::activeScene()->FindObjectOfType<FirstPersonMovement>();
        ASSERT_NE(move, nullptr);
        move->input = {{0, 0, 1}, true, false};
        app->AddFrameHook(FramePhase::FixedStep, [this] { steps.push_back(move->simulatedPosition()); });
    }
    void TearDown() override {
        SceneManager::Reset();
        app.reset();
    }
    Vector3 drawn() const { return move->transform().position(); }
};

}  // namespace

TEST_F(MovementFrames, DrawnPositionInterpolatesBetweenTheLastTwoSteps) {
    const double frameTimes[] = {1.0 / 50, 1.0 / 144, 1.0 / 90, 1.0 / 30, 1.0 / 200, 1.0 / 60};
    const double step = Time::fixedDeltaTime();
    double elapsed = 0;
    int checked = 0;
    for (int f = 0; f < 120; ++f) {
        double dt = frameTimes[f % 6];
        clock.Advance(dt);
        elapsed += dt;
        app->Step();
        std::size_t n = steps.size();
        if (n < 2) continue;
        float alpha = float((elapsed - double(n) * step) / step);
        ASSERT_GE(alpha, -1e-3f);
        ASSERT_LE(alpha, 1.0f + 1e-3f);
        Vector3 want = Vector3::Lerp(steps[n - 2], steps[n - 1], alpha);
        ASSERT_NEAR(drawn().x, want.x, 1e-3f) << "frame " << f;
        ASSERT_NEAR(drawn().y, want.y, 1e-4f) << "frame " << f;
        ++checked;
    }
    EXPECT_GT(checked, 100);
    // The simulation ran at 120 Hz whatever the frame rate: one step per 1/120 s of game time.
    EXPECT_EQ(steps.size(), std::size_t(elapsed / step + 1e-6));
}

TEST_F(MovementFrames, TeleportIsTakenUpAtOnceWithoutSmearing) {
    for (int f = 0; f < 30; ++f) {
        clock.Advance(1.0 / 60);
        app->Step();
    }
    move->transform().SetPosition({20, 1.9f, 0.5f});
    clock.Advance(1.0 / 60);
    app->Step();
    // Two steps of running at most from where it was put, not somewhere back along the old path.
    EXPECT_GE(drawn().x, 20.0f);
    EXPECT_LE(drawn().x, 20.0f + 2 * 4.4f / 120 + 1e-4f);
    EXPECT_GE(move->simulatedPosition().x, 20.0f);
}

TEST_F(MovementFrames, DisabledMovementLeavesTheObjectAlone) {
    for (int f = 0; f < 10; ++f) {
        clock.Advance(1.0 / 60);
        app->Step();
    }
    move->SetEnabled(false);
    // Something else moves the player meanwhile (the builder's free flight does).
    move->transform().SetPosition({0, 30, 0});
    std::size_t before = steps.size();
    for (int f = 0; f < 10; ++f) {
        clock.Advance(1.0 / 60);
        app->Step();
        ASSERT_EQ(drawn(), (Vector3{0, 30, 0}));
    }
    EXPECT_EQ(steps.size(), before + 20);  // the hook still runs; the movement does not
    move->SetEnabled(true);
    EXPECT_EQ(move->velocity(), Vector3{});
    clock.Advance(1.0 / 60);
    app->Step();
    EXPECT_LT(drawn().y, 30.0f);
    EXPECT_NEAR(drawn().y, 30.0f, 0.01f);
}
