#pragma once

#include <memory>

#include "engine/async/Subscription.h"
#include "engine/async/ValueSubject.h"
#include "game/ContentPagesDelegate.h"
#include "game/StringsManager.h"
#include "packs/ExternalCommunityLevelsScreenStates.h"
#include "packs/LevelPackLoader.h"
#include "packs/LevelPackSaver.h"
#include "packs/LevelPacksListInteractor.h"
#include "packs/LocalLevelPacksManager.h"

namespace Skyhop::Screen::ExternalCommunityLevels {

// Where the screen can lead.
class IExternalCommunityLevelsScreenRouter {
public:
    virtual ~IExternalCommunityLevelsScreenRouter() = default;
    // Back to the main menu.
    virtual void Back() = 0;
    // To the community levels screen with this pack. By reference: the screen implements this beside its
    // component base, and the browser build's clang passes an object held by value wrongly through the
    // adjusting thunk of such a second base (the callee got a pointer into a frame already gone).
    virtual void ToLevelsPack(const std::shared_ptr<ILevelsList>& levels) = 0;
};

// The downloadable-packs screen without its widgets: commands in, immutable states out on ScreenState.
// Every command runs on the main thread.
class ExternalCommunityLevelsViewModel {
public:
    static constexpr std::int32_t PageSize = 6;

    // The collaborators must outlive the view model; the router only until Dispose.
    ExternalCommunityLevelsViewModel(std::shared_ptr<ILevelPacksListInteractor> levelPacksListInteractor,
                                     IExternalCommunityLevelsScreenRouter* router,
                                     std::shared_ptr<ILevelPackSaver> levelPackSaver,
                                     std::shared_ptr<ILevelPackLoader> levelPackLoader,
                                     std::shared_ptr<ILocalLevelPacksManager> localLevelPacksManager,
                                     const IStringsManager* stringsManager);
    ~ExternalCommunityLevelsViewModel();
    ExternalCommunityLevelsViewModel(const ExternalCommunityLevelsViewModel&) = delete;
    ExternalCommunityLevelsViewModel& operator=(const ExternalCommunityLevelsViewModel&) = delete;

    // Subscribes once to the catalogue: its first page, or the "levels not available" message.
    void Initialize();
    // The states; a new subscriber first gets the latest one.
    engine::ValueSubject<ScreenStatePtr>& ScreenState() { return *_screenStateSubject; }
    // The latest state.
    ScreenStatePtr CurrentState() const { return _screenStateSubject->Value(); }

    // Opens the detail panel of a pack.
    void OnPackClick(const PackInfo& pack);
    // Back from the detail panel to the current page.
    void OnCloseDetailPack();
    // One page back / on, wrapping; nothing before the catalogue has arrived.
    void OnPreviousClick();
    void OnNextClick();
    // Downloads and stores the pack of the detail panel, showing progress; the download is not kept, so
    // leaving the screen does not stop it. Ignored while that pack is already being stored.
    void OnDownloadPackClick();
    // The same as OnDownloadPackClick.
    void OnUpdatePackClick();
    // Leaves for the community levels screen with the stored pack.
    void OnPlayPackClick();
    // Deletes the stored pack and shows the panel's default state; ignored while it is being stored.
    void OnDeletePackClick();
    // Closes the error: the partly stored pack is deleted, as by OnDeletePackClick.
    void OnCloseErrorClick();
    // Leaves for the main menu.
    void OnBackClick();
    // The detail state shown now, or null when the list (or a message) is up.
    std::shared_ptr<const DetailPackScreenState> CurrentDetail() const;
    // Completes the state subject and drops the catalogue subscription.
    void Dispose();

private:
    void DisplayPacks(const std::optional<std::vector<PackInfo>>& packs);
    void DispatchMessageState(const std::string& message);
    DetailPackScreenState::PackState GetDetailPackState(const PackInfo& pack) const;
    ScreenStatePtr PackToDetailState(const PackInfo& pack,
                                     std::shared_ptr<const DetailPackScreenState::IState> state) const;
    void Emit(ScreenStatePtr state);

    std::shared_ptr<ILevelPacksListInteractor> _levelPacksListInteractor;
    IExternalCommunityLevelsScreenRouter* _router;
    std::shared_ptr<ILevelPackSaver> _levelPackSaver;
    std::shared_ptr<ILevelPackLoader> _levelPackLoader;
    std::shared_ptr<ILocalLevelPacksManager> _localLevelPacksManager;
    const IStringsManager* _stringsManager;
    engine::Subscription _loadPacksDisposable;
    // Shared, so a download finishing after the screen is gone finds a completed subject, not freed memory.
    std::shared_ptr<engine::ValueSubject<ScreenStatePtr>> _screenStateSubject;
    ContentPagesDelegate<PackInfo> _contentPagesDelegate{PageSize};
    bool _disposed = false;
};

}  // namespace Skyhop::Screen::ExternalCommunityLevels
