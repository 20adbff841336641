#pragma once

#include <functional>
#include <memory>

#include "content/Catalogue.h"
#include "engine/async/Single.h"
#include "engine/async/ValueSubject.h"
#include "packs/LocalLevelPacksManager.h"

namespace Skyhop {

// A progress sink whose reported values reach its subscribers at once; a new subscriber first gets the
// latest value.
class ProgressNotifier {
public:
    // Publishes a value (percent).
    void Report(float value) { _subject.OnNext(value); }
    // Subscribes to the values.
    engine::Subscription Subscribe(std::function<void(const float&)> onValue) {
        return _subject.Subscribe(std::move(onValue));
    }
    // The latest value.
    float Value() const { return _subject.Value(); }

private:
    engine::ValueSubject<float> _subject{0.0f};
};

class ILevelPackSaver {
public:
    virtual ~ILevelPackSaver() = default;
    // Writes the pack's levels into its folder, one level per frame, "info.json" last, then yields the
    // stored info read back from disk. progress (may be null) gets 0..100.
    virtual engine::Single<LocalPackInfo> SavePack(const PackInfo& packInfo,
                                                   std::shared_ptr<ILevelsList> pack,
                                                   std::shared_ptr<ProgressNotifier> progress) = 0;
};

// Replaces the pack folder wholly: the old one is deleted first, so levels the new content lacks vanish.
// Each level is its map in "Data/<id>.json" and its pretty ExternalLevelInfo in "Info/<id>.json". The
// frames are the main-thread queue's drains, so the writing goes on when the screen that asked is gone.
class LevelPackSaver : public ILevelPackSaver {
public:
    explicit LevelPackSaver(std::shared_ptr<ILocalLevelPacksManager> manager)
        : _manager(std::move(manager)) {}

    // Fails (with nothing written) for an invalid pack or level id; fails on a file-system error, leaving
    // the partly written folder without "info.json".
    engine::Single<LocalPackInfo> SavePack(const PackInfo& packInfo, std::shared_ptr<ILevelsList> pack,
                                           std::shared_ptr<ProgressNotifier> progress) override;

private:
    std::shared_ptr<ILocalLevelPacksManager> _manager;
};

}  // namespace Skyhop
