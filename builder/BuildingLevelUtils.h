#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "builder/MyLevelInfo.h"
#include "engine/core/Event.h"
#include "engine/core/Task.h"
#include "engine/render/Sprite.h"
#include "voxel/ChunkType.h"
#include "voxel/MapFile.h"

namespace Cubist {
class VoxelTerrain;
}

namespace Skyhop::BuildingGame {

// The builder's files: the my-levels and previews folders, the edited world saved as the level's map,
// and the level's preview picture.
class BuildingLevelUtils {
public:
    // The preview's size and JPEG quality.
    static constexpr int PreviewWidth = 200;
    static constexpr int PreviewHeight = 126;
    static constexpr int PreviewQuality = 100;

    // Persistent data folder / "MyLevels", created when missing.
    static std::filesystem::path GetMyLevelsDirectoryInfo();
    // Cache folder / "MyLevelsPreviews", created when missing.
    static std::filesystem::path GetPreviewsDirectoryInfo();
    // Writes the terrain's blocks (common, finish, hurt) and `startPositionInfo` as the level's map file,
    // then calls success(); error(message) with the failure's text instead. The old map stays whole on
    // any failure. Synchronous.
    static void SaveLevel(const Cubist::VoxelTerrain& terrain, const MyLevelInfo& info,
                          const Cubist::StartPositionInfo& startPositionInfo, const std::function<void()>& success,
                          const std::function<void(const std::string&)>& error);
    // The map SaveLevel writes for the terrain and start.
    static Cubist::MapFileObject MapOf(const Cubist::VoxelTerrain& terrain,
                                       const Cubist::StartPositionInfo& startPositionInfo);
    // Replaces the file with `json` and one line feed, all at once; false with the reason in `error`.
    // Takes the text by value so a moved-in map is written without a copy.
    static bool WriteToFile(const std::filesystem::path& filePath, std::string json, std::string* error = nullptr);
    // A frame task (the caller runs it): at the end of this frame the screen, scaled bilinearly to
    // 200 x 126, goes to the level's preview as JPEG (failures are logged and skipped); one frame later,
    // complete().
    static engine::Task TakeScreenshot(MyLevelInfo info, std::function<void()> complete);
    // Previews folder / LevelFileName + ".jpg"; empty for a name that is not a level's.
    static std::filesystem::path GetSpriteFile(const MyLevelInfo& info);
    // The preview as a sprite of the whole picture (pivot centre, 100 pixels per unit), or null when there
    // is none or it can't be read.
    static std::shared_ptr<engine::Sprite> GetSpriteOfLevel(const MyLevelInfo& info);

    // Raised after a level's map, preview or info file was written, with its path from the data or
    // cache folder ("MyLevels/<name>.map", "MyLevelsPreviews/<name>.map.jpg", ...).
    static engine::Event<const std::string&>& FileWritten();
    // Raises FileWritten for `file` inside `folder`.
    static void ReportWritten(const std::filesystem::path& folder, const std::filesystem::path& file);

private:
    static std::vector<Cubist::BlockEntity> GetBlocks(const Cubist::VoxelTerrain& terrain,
                                                      Cubist::ChunkType chunkType);
};

}  // namespace Skyhop::BuildingGame
