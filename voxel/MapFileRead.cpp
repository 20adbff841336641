// The one reader of map files on disk (apart from MapFile.cpp so the build tools that compile the map
// format alone need no file layer).
#include "engine/data/Files.h"
#include "voxel/MapFile.h"

namespace Cubist {

engine::Result<std::string> ReadMapText(const std::filesystem::path& file) {
    return engine::Files::ReadRegularFile(file, MaxMapFileBytes);
}

}  // namespace Cubist
