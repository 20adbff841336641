/*
 * Brings a headless engine up around one test and takes it down again. Construction clears static
 * state, starts recording log lines, points the engine's paths at the two temp folders and then
 * builds the frame loop on the manual clock; destruction undoes this. Step moves the clock before
 * each frame. Captured lines are guarded by a mutex, so the readers hand out copies.
 */
#include "testing/TestHarness.h"

#include <cmath>
#include <filesystem>
#include <system_error>

#include "engine/core/Application.h"
#include "engine/core/StaticReset.h"
#include "engine/data/Files.h"

namespace engine {

TestHarness::TestHarness() {
    StaticReset::ResetAll();
    mLogToken = Log::AddListener([this](LogLevel level, const std::string& line) {
        std::lock_guard lock(mLogMutex);
        mLines.emplace_back(level, line);
    });
    // Made before the log was heard: say it again so the test's own log shows it.
    if (!mData || !mCache) Log::Error("TestHarness: could not make a temp folder for data or cache");
    Application::SetPersistentDataPath(mDataDir);
    Application::SetTemporaryCachePath(mCacheDir);
    Files::SetDataDir(mDataDir);
    Files::SetCacheDir(mCacheDir);
    mApp = std::make_unique<Runtime>(mClock);
}

TestHarness::~TestHarness() {
    StaticReset::ResetAll();
    mApp.reset();
    // The listener captures this, so it has to go before the mutex and the line buffer are
    // destroyed.
    Log::RemoveListener(mLogToken);
    Files::SetDataDir({});
    Files::SetCacheDir({});
    Application::SetPersistentDataPath({});
    Application::SetTemporaryCachePath({});
}

bool TestHarness::LoadScene(const std::string& name) { return SceneManager::LoadSceneNow(name); }

void TestHarness::Step(int frames) {
    for (int i = 0; i < frames; ++i) {
        mClock.Advance(mFrameTime);
        mApp->Step();
    }
}

// At 1/60 s a frame, 0.4 s is 24 frames and 0.41 s is 24.6, rounded up to 25. Zero seconds run no
// frame.
void TestHarness::StepSeconds(double seconds) {
    // Counted up front so rounding in the clock never adds a frame.
    int frames = int(std::ceil(seconds / mFrameTime - 1e-9));
    Step(frames);
}

SceneObject* TestHarness::Find(std::string_view path) const { return scene() ? scene()->Find(path) : nullptr; }

std::vector<std::string> TestHarness::errors() const {
    std::lock_guard lock(mLogMutex);
    std::vector<std::string> out;
    for (auto& [level, line] : mLines)
        if (level == LogLevel::Error) out.push_back(line);
    return out;
}

std::vector<std::string> TestHarness::warnings() const {
    std::lock_guard lock(mLogMutex);
    std::vector<std::string> out;
    for (auto& [level, line] : mLines)
        if (level == LogLevel::Warning) out.push_back(line);
    return out;
}

// Takes no lock itself: errors() locks the same mutex, which is not recursive.
bool TestHarness::HasError(std::string_view text) const {
    for (auto& line : errors())
        if (line.find(text) != std::string::npos) return true;
    return false;
}

void TestHarness::ClearLog() {
    std::lock_guard lock(mLogMutex);
    mLines.clear();
}

}  // namespace engine
