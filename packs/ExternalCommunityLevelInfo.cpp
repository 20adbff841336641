/*
 * Holds one stored level as fixed values and fetches its two heavy parts, picture and map text,
 * through ExternalCommunityLevelUtils when first asked. Both getters are const yet fill mutable
 * fields without a lock, so calls on one object must not overlap.
 */
#include "packs/ExternalCommunityLevelInfo.h"

#include "packs/ExternalCommunityLevelUtils.h"

namespace Skyhop {

ExternalCommunityLevelInfo::ExternalCommunityLevelInfo(std::string packId, std::string id,
                                                       std::int32_t number, std::string levelName,
                                                       std::string creatorName,
                                                       std::shared_ptr<ExternalCommunityLevelInfo> nextLevel,
                                                       std::shared_ptr<engine::Sprite> sprite)
    : _packId(std::move(packId)),
      _id(std::move(id)),
      _number(number),
      _levelName(std::move(levelName)),
      _creatorName(std::move(creatorName)),
      _nextLevel(std::move(nextLevel)),
      _sprite(std::move(sprite)) {}

std::shared_ptr<engine::Sprite> ExternalCommunityLevelInfo::logoSprite() const {
    // The flag, not the pointer, records the attempt: a level without a picture costs one disk
    // lookup and falls back to _sprite from then on.
    if (!mPictureLooked) {
        mPictureLooked = true;
        mOwnPicture = ExternalCommunityLevelUtils::GetLevelPicture(_packId, _id);
    }
    return mOwnPicture ? mOwnPicture : _sprite;
}

std::optional<std::string> ExternalCommunityLevelInfo::levelData() const {
    if (!_levelData) _levelData = ExternalCommunityLevelUtils::GetLevelData(_packId, _id);
    return _levelData;
}

}  // namespace Skyhop
