/*
 * Makes a uniquely named temporary folder and removes it with its contents on destruction.
 */
#include "testing/TempFolder.h"

#include <stdlib.h>

#include <system_error>

#include "engine/core/Log.h"

namespace engine {

TempFolder::TempFolder(const std::string& prefix) {
    std::error_code ec;
    std::filesystem::path base = std::filesystem::temp_directory_path(ec);
    if (ec) base = "/tmp";
    std::string pattern = (base / (prefix + "-XXXXXX")).string();
    // mkdtemp replaces the X's in place, so pattern then holds the real path. On failure mPath
    // stays empty and the destructor removes nothing.
    if (!::mkdtemp(pattern.data())) {
        Log::Error("TempFolder: could not make " + pattern);
        return;
    }
    mPath = pattern;
}

TempFolder::~TempFolder() {
    std::error_code ec;
    if (!mPath.empty()) std::filesystem::remove_all(mPath, ec);
}

}  // namespace engine
