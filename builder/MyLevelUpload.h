#pragma once

#include <functional>
#include <string>

#include "builder/MyLevelInfo.h"
#include "services/bridge/UploadLevelInfo.h"

// The upload of one of the player's levels, as the my-levels screen and `skyhop mylevels upload` make it.
namespace Skyhop::BuildingGame::MyLevelUpload {

// Preference: the nickname of the last successful upload, pre-filled into the form.
inline constexpr const char* LastNickNameKey = "last_nick_name";

// Hands the level's map file and the texts to the upload plug-in (FirebaseAndroidUtils.UploadLevel);
// exactly one callback runs, on the main thread. `level` is copied here, so the answer belongs to the level
// the upload was started for.
void Start(const MyLevelInfo& level, const UploadLevelInfo& uploadInfo, const std::string& folderName,
           std::function<void(const std::string& message)> error,
           std::function<void(const MyLevelInfo&)> success);

// What a successful upload leaves: the level's info file, as it is on disk now, says Uploaded (a level
// deleted meanwhile stays deleted), and the nickname is kept for the next form. False (logged) when the
// info file could not be written or the level is gone.
bool RecordSuccess(const MyLevelInfo& level, const std::string& nickName);

}  // namespace Skyhop::BuildingGame::MyLevelUpload
