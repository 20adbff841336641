#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "engine/core/Scene.h"
#include "engine/render/Screen.h"
#include "engine/ui/UiFactory.h"
#include "engine/ui/UiSystem.h"
#include "testing/TestHarness.h"
#include "testing/UiTesting.h"

namespace uitest {

// A headless engine with the UI and scripted input installed, and a scene built by each test.
class UiTest : public ::testing::Test {
protected:
    engine::TestHarness h;
    engine::ui::UiTestDriver ui{h};

    // Builds the scene with `build`, loads it and runs one frame (Start, first layout).
    void Load(std::function<void(engine::Scene&)> build) {
        engine::SceneManager::RegisterScene("UiTestScene", std::move(build));
        ASSERT_TRUE(h.LoadScene("UiTestScene"));
        h.Step();
    }
    // The screen rectangle of an object's RectTransform (frame pixels, origin bottom-left).
    static engine::Rect ScreenRect(engine::SceneObject* o) {
        engine::UiSystem::UpdateLayout();
        return o->GetComponent<engine::RectTransform>()->screenRect();
    }
};

// Expects two rectangles to match within a tolerance.
inline ::testing::AssertionResult RectNear(const engine::Rect& a, const engine::Rect& b, float tol = 0.01f) {
    if (std::abs(a.x - b.x) <= tol && std::abs(a.y - b.y) <= tol && std::abs(a.width - b.width) <= tol &&
        std::abs(a.height - b.height) <= tol)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "got (" << a.x << ", " << a.y << ", " << a.width << ", " << a.height << "), expected (" << b.x
           << ", " << b.y << ", " << b.width << ", " << b.height << ")";
}

}  // namespace uitest
