/*
 * Turns an edited terrain into a map file and a screenshot into a preview, and reads previews back
 * as sprites. Paths come from the two folder getters and from the level's file name, which is
 * checked before use. Writes are atomic, and each successful one is announced through FileWritten.
 * A failed map save is reported to the caller, while a failed preview is only logged or skipped.
 */
#include "builder/BuildingLevelUtils.h"

#include <exception>
#include <utility>

#include "builder/MyLevelsUtils.h"
#include "builder/TextureScale.h"
#include "engine/core/Log.h"
#include "engine/data/Files.h"
#include "engine/render/ScreenCapture.h"
#include "voxel/BuildVoxelLoader.h"
#include "voxel/VoxelTerrain.h"

namespace Skyhop::BuildingGame {

namespace fs = std::filesystem;

namespace {
// The folder is created on each request, so callers can write into the returned path without
// preparing it first.
fs::path Folder(const fs::path& root, const char* name) {
    fs::path dir = root / name;
    engine::Files::CreateDirectories(dir);
    return dir;
}
}  // namespace

// A function-local static is built on first use, so subscribers don't depend on the order in which
// static objects are initialised.
engine::Event<const std::string&>& BuildingLevelUtils::FileWritten() {
    static engine::Event<const std::string&> event;
    return event;
}

void BuildingLevelUtils::ReportWritten(const fs::path& folder, const fs::path& file) {
    // Only the last part of the folder is kept: a folder ending in "MyLevels" and a file "a.map"
    // give "MyLevels/a.map". The generic form uses forward slashes on every platform.
    FileWritten().Invoke((folder.filename() / file.filename()).generic_string());
}

fs::path BuildingLevelUtils::GetMyLevelsDirectoryInfo() {
    return Folder(engine::Files::DataDir(), "MyLevels");
}

fs::path BuildingLevelUtils::GetPreviewsDirectoryInfo() {
    return Folder(engine::Files::CacheDir(), "MyLevelsPreviews");
}

std::vector<Cubist::BlockEntity> BuildingLevelUtils::GetBlocks(const Cubist::VoxelTerrain& terrain,
                                                               Cubist::ChunkType chunkType) {
    return Cubist::BuildVoxelLoader::GetBlocks(terrain, chunkType);
}

Cubist::MapFileObject BuildingLevelUtils::MapOf(const Cubist::VoxelTerrain& terrain,
                                                const Cubist::StartPositionInfo& startPositionInfo) {
    Cubist::MapFileObject map;
    map.CommonBlocks = GetBlocks(terrain, Cubist::ChunkType::Common);
    map.FinishBlocks = GetBlocks(terrain, Cubist::ChunkType::Finish);
    map.HurtBlocks = GetBlocks(terrain, Cubist::ChunkType::Hurt);
    map.StartPositionInfo = startPositionInfo;
    return map;
}

void BuildingLevelUtils::SaveLevel(const Cubist::VoxelTerrain& terrain, const MyLevelInfo& info,
                                   const Cubist::StartPositionInfo& startPositionInfo,
                                   const std::function<void()>& success,
                                   const std::function<void(const std::string&)>& error) {
    // Collects the reason from any of three failures, a bad path, a failed write or an exception,
    // so that they share one log line and one error call below.
    std::string why;
    try {
        engine::Result<fs::path> path = MyLevelsUtils::MapFilePath(info);
        if (!path.ok()) {
            why = path.error();
        } else if (WriteToFile(path.value(), MapOf(terrain, startPositionInfo).ToJson(), &why)) {
            ReportWritten(GetMyLevelsDirectoryInfo(), path.value());
            if (success) success();
            return;
        }
    } catch (const std::exception& e) {
        why = e.what();
    }
    engine::Log::Error("BuildingLevelUtils: the level was not saved: " + why);
    if (error) error(why);
}

bool BuildingLevelUtils::WriteToFile(const fs::path& filePath, std::string json, std::string* error) {
    json.push_back('\n');
    return engine::Files::WriteFileAtomic(filePath, json, error);
}

// The level info is taken by value because the task outlives the call that started it.
engine::Task BuildingLevelUtils::TakeScreenshot(MyLevelInfo info, std::function<void()> complete) {
    // Waits until the frame is drawn, so that the capture holds a finished picture.
    co_await engine::EndOfFrame{};
    // No preview is no failure: the level shows without a picture.
    try {
        const fs::path file = GetSpriteFile(info);
        std::shared_ptr<engine::Texture2D> shot = engine::ScreenCapture::CaptureScreenshotAsTexture();
        if (file.empty()) {
            engine::Log::Warning("BuildingLevelUtils: no preview for a level without a proper file name");
        } else if (shot) {
            TextureScale::ThreadedScale(*shot, PreviewWidth, PreviewHeight, true);
            std::vector<std::uint8_t> jpeg = shot->EncodeToJPG(PreviewQuality);
            // The JPEG bytes are a separate copy, so the texture can be released before the file
            // is written.
            shot.reset();
            if (!jpeg.empty() && engine::Files::WriteFileAtomic(file, jpeg))
                ReportWritten(GetPreviewsDirectoryInfo(), file);
        }
    } catch (const std::exception& e) {
        engine::Log::Warning(std::string("BuildingLevelUtils: the preview was not made: ") + e.what());
    }
    co_await engine::NextFrame{};
    // Reached after a failed preview as well, so a caller waiting to go on is not held up by a
    // missing picture.
    if (complete) complete();
}

fs::path BuildingLevelUtils::GetSpriteFile(const MyLevelInfo& info) {
    // The name is checked before it becomes part of a path; callers must test for the empty
    // result.
    if (!MyLevelsUtils::IsLevelFileName(info.LevelFileName)) return {};
    return GetPreviewsDirectoryInfo() / (info.LevelFileName + ".jpg");
}

std::shared_ptr<engine::Sprite> BuildingLevelUtils::GetSpriteOfLevel(const MyLevelInfo& info) {
    const fs::path file = GetSpriteFile(info);
    if (file.empty() || !engine::Files::Exists(file)) return nullptr;
    engine::Result<std::vector<std::uint8_t>> bytes = engine::Files::ReadBytes(file);
    if (!bytes.ok()) {
        engine::Log::Warning("BuildingLevelUtils: " + bytes.error());
        return nullptr;
    }
    auto texture = std::make_shared<engine::Texture2D>(2, 2);
    if (!texture->LoadImage(bytes.value())) return nullptr;
    // Measured after LoadImage so that it covers the loaded picture, not the 2 x 2 texture created
    // to receive it.
    const engine::Rect rect{0, 0, float(texture->width()), float(texture->height())};
    return engine::Sprite::Create(texture, rect, {0.5f, 0.5f}, 100.0f);
}

}  // namespace Skyhop::BuildingGame
