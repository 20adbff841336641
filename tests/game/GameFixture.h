#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/data/Prefs.h"
#include "engine/data/Resources.h"
#include "testing/TempFolder.h"
#include "testing/TestHarness.h"

namespace gametest {

// The keys of every preferences write made while it lives, in order.
class PrefsWrites {
public:
    PrefsWrites() {
        _token = engine::PlayerPrefs::AddListener([this](engine::PrefsChange change, const std::string& key) {
            if (change == engine::PrefsChange::Set) keys.push_back(key);
        });
    }
    ~PrefsWrites() { engine::PlayerPrefs::RemoveListener(_token); }
    PrefsWrites(const PrefsWrites&) = delete;
    PrefsWrites& operator=(const PrefsWrites&) = delete;
    std::vector<std::string> keys;

private:
    int _token = 0;
};

// Clean engine and services, fresh data folders, and shipped resources from a scratch folder that the
// test fills (Put), so each case shows exactly the files it is about.
class ResourcesTest : public ::testing::Test {
protected:
    ResourcesTest() { engine::Resources::SetRoot(root.path()); }
    ~ResourcesTest() override { engine::Resources::SetRoot({}); }

    // Writes a resource file (path with extension, relative to the root).
    void Put(const std::string& path, const std::string& text) {
        std::filesystem::path file = root.path() / path;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
    }
    // Removes a resource file.
    void Remove(const std::string& path) { std::filesystem::remove(root.path() / path); }

    engine::TempFolder root{"skyhop-game"};
    engine::TestHarness harness;
};

// Clean engine and services with the build's real shipped resources.
class ShippedTest : public ::testing::Test {
protected:
    ShippedTest() { engine::Resources::SetRoot({}); }
    engine::TestHarness harness;
};

}  // namespace gametest
