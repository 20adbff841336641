#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "content/Catalogue.h"
#include "packs/LevelPackSaver.h"
#include "packs/LocalPackInfo.h"

// The screen states of the downloadable-packs screen. Each is immutable: a change is a new state.
namespace Skyhop::Screen::ExternalCommunityLevels {

class IScreenState {
public:
    virtual ~IScreenState() = default;
};

// A full-screen message instead of the list.
class MessageScreenState : public IScreenState {
public:
    explicit MessageScreenState(std::string message) : Message(std::move(message)) {}
    const std::string Message;
};

// One page of the catalogue.
class ContentScreenState : public IScreenState {
public:
    ContentScreenState(std::vector<PackInfo> items, bool nextButtonVisibility, bool previousButtonVisibility)
        : Items(std::move(items)),
          NextButtonVisibility(nextButtonVisibility),
          PreviousButtonVisibility(previousButtonVisibility) {}
    const std::vector<PackInfo> Items;
    const bool NextButtonVisibility;
    const bool PreviousButtonVisibility;
};

// The detail panel of one pack.
class DetailPackScreenState : public IScreenState {
public:
    enum class PackState { NotLoaded = 0, Loaded = 1, CanBeUpdated = 2 };
    // Not stored; stored older than the catalogue's version; or stored and current.
    static PackState StateOf(const std::optional<LocalPackInfo>& stored, const PackInfo& pack) {
        if (!stored) return PackState::NotLoaded;
        return stored->Version < pack.version ? PackState::CanBeUpdated : PackState::Loaded;
    }

    class IState {
    public:
        virtual ~IState() = default;
    };
    class DefaultState : public IState {};
    class ErrorState : public IState {
    public:
        explicit ErrorState(std::string message) : Message(std::move(message)) {}
        const std::string Message;
    };
    class LoadingState : public IState {
    public:
        explicit LoadingState(std::shared_ptr<ProgressNotifier> progress) : Progress(std::move(progress)) {}
        // Percentages as they are reported.
        const std::shared_ptr<ProgressNotifier> Progress;
    };

    DetailPackScreenState(PackInfo pack, PackState packState, std::string packName,
                          std::shared_ptr<const IState> state)
        : Pack(std::move(pack)),
          packState(packState),
          packName(std::move(packName)),
          State(std::move(state)) {}
    const PackInfo Pack;
    const PackState packState;
    const std::string packName;
    const std::shared_ptr<const IState> State;
};

using ScreenStatePtr = std::shared_ptr<const IScreenState>;

}  // namespace Skyhop::Screen::ExternalCommunityLevels
