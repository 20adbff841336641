#pragma once

#include <filesystem>
#include <string>

namespace engine {

// A fresh folder of its own under the system temp folder (mkdtemp: an unguessable name made only for
// this), removed with everything in it when the object goes.
//   engine::TempFolder dir("skyhop-packs");
//   WriteFile(dir.path() / "catalogue.json", ...);
class TempFolder {
public:
    // Makes "<temp>/<prefix>-XXXXXX"; path() is empty (and an error logged) when it cannot.
    explicit TempFolder(const std::string& prefix = "skyhop-test");
    // Removes the folder and what it holds.
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    // The folder (empty when it could not be made).
    const std::filesystem::path& path() const { return mPath; }
    // A path inside it.
    std::filesystem::path operator/(const std::filesystem::path& name) const { return mPath / name; }
    // False when the folder could not be made.
    explicit operator bool() const { return !mPath.empty(); }

private:
    std::filesystem::path mPath;
};

}  // namespace engine
