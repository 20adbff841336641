#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "testing/TempFolder.h"

namespace engine {

// Runs the real engine headless for a test: clean static services, fresh data and cache folders, a
// manual clock, the frame loop, and the log captured.
//   engine::TestHarness h;
//   ASSERT_TRUE(h.LoadScene("MainScene"));
//   h.StepSeconds(1.0);
//   auto* button = h.Find("Canvas/PlayButton");
class TestHarness {
public:
    // Resets the services, makes fresh temp data/cache folders (also set for engine/data Files) and a
    // Runtime.
    TestHarness();
    // Unloads the scene, resets the services again and removes the temp folders.
    ~TestHarness();
    TestHarness(const TestHarness&) = delete;
    TestHarness& operator=(const TestHarness&) = delete;

    // The clock the frames read (Step advances it).
    ManualClock& clock() { return mClock; }
    // The frame loop (add frame hooks here).
    Runtime& app() { return *mApp; }
    // The fresh persistent data folder / cache folder of this test.
    const std::string& dataDir() const { return mDataDir; }
    const std::string& cacheDir() const { return mCacheDir; }

    // Loads a registered scene now; false (and an error logged) when unknown.
    bool LoadScene(const std::string& name);
    // Advances the clock by the frame time and runs a frame, `frames` times.
    void Step(int frames = 1);
    // Steps frames until at least `seconds` of clock time went by.
    void StepSeconds(double seconds);
    // Clock time per Step (1/60 s unless set).
    void SetFrameTime(double seconds) { mFrameTime = seconds; }
    double frameTime() const { return mFrameTime; }

    // The active scene (null before a load).
    Scene* scene() const { return SceneManager::activeScene(); }
    // An object of the active scene by path from its roots, "Canvas/PausePanel/ResumeButton".
    SceneObject* Find(std::string_view path) const;
    // The first T of the active scene.
    template <class T>
    T* FindObjectOfType(bool includeInactive = false) const {
        return scene() ? scene()->FindObjectOfType<T>(includeInactive) : nullptr;
    }

    // Error / warning lines logged since construction (or the last ClearLog).
    std::vector<std::string> errors() const;
    std::vector<std::string> warnings() const;
    // True when an error line contains `text`.
    bool HasError(std::string_view text) const;
    // Forgets the captured lines.
    void ClearLog();

private:
    ManualClock mClock;
    std::unique_ptr<Runtime> mApp;
    TempFolder mData{"skyhop-test-data"}, mCache{"skyhop-test-cache"};
    std::string mDataDir = mData.path().string(), mCacheDir = mCache.path().string();
    double mFrameTime = 1.0 / 60.0;
    int mLogToken = 0;
    mutable std::mutex mLogMutex;  // workers may log too
    std::vector<std::pair<LogLevel, std::string>> mLines;
};

}  // namespace engine
