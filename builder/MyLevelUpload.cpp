/*
 * Carries a level from the my-levels folder to the upload bridge and afterwards marks it as
 * uploaded on disk. Start only launches the upload; RecordSuccess is a separate step for the
 * caller to take once the success callback has run. Between the two the player may have edited or
 * deleted the level, so the second step works from the info file and not just from the copy made
 * at the start.
 */
#include "builder/MyLevelUpload.h"

#include "builder/MyLevelsUtils.h"
#include "engine/core/Log.h"
#include "engine/data/Files.h"
#include "engine/data/Prefs.h"
#include "services/bridge/FirebaseAndroidUtils.h"

namespace Skyhop::BuildingGame::MyLevelUpload {

void Start(const MyLevelInfo& level, const UploadLevelInfo& uploadInfo, const std::string& folderName,
           std::function<void(const std::string& message)> error,
           std::function<void(const MyLevelInfo&)> success) {
    engine::Result<std::filesystem::path> mapFile = MyLevelsUtils::MapFilePath(level);
    // A name that is no level's has no map file; the bridge then reports the failure like a missing file.
    std::filesystem::path path = mapFile.ok() ? mapFile.value() : std::filesystem::path();
    FirebaseAndroidUtils::UploadLevel(path, level.LevelFileName, uploadInfo, folderName, std::move(error),
                                      [level, success = std::move(success)] {
                                          if (success) success(level);
                                      });
}

bool RecordSuccess(const MyLevelInfo& level, const std::string& nickName) {
    // Kept before any check, so the nickname survives even when the level turns out to be gone.
    engine::PlayerPrefs::SetString(LastNickNameKey, nickName);
    engine::Result<std::filesystem::path> infoFile = MyLevelsUtils::InfoFilePath(level);
    if (!infoFile.ok()) {
        engine::Log::Error("Uploaded level " + level.LevelFileName + ": " + infoFile.error());
        return false;
    }
    // Without this test the write at the end would create the info file again and put a deleted
    // level back in the list.
    if (!engine::Files::Exists(infoFile.value())) {
        engine::Log::Warning("Uploaded level " + level.LevelFileName +
                             " was deleted meanwhile; nothing to mark");
        return false;
    }
    // The file may have changed since the upload began (the builder saves the last position into it).
    MyLevelInfo current = level;
    engine::Result<std::string> text =
        engine::Files::ReadRegularFile(infoFile.value(), MyLevelsUtils::MaxInfoFileBytes);
    if (text.ok()) {
        engine::Result<MyLevelInfo> read = MyLevelsUtils::ReadInfo(text.value());
        // The write below takes its path from LevelFileName, so contents naming another level are
        // ignored; otherwise the mark would land in that level's file.
        if (read.ok() && read.value().LevelFileName == level.LevelFileName) current = read.value();
    }
    current.Uploaded = true;
    return MyLevelsUtils::CreateLevelInfoFile(current);
}

}  // namespace Skyhop::BuildingGame::MyLevelUpload
