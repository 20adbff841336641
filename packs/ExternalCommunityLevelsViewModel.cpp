/*
 * Holds the screen's current state in one subject and replaces it as commands and results come in:
 * a loading message first, then a page of packs or a message, and a detail panel once a pack is
 * chosen. The open pack is not recorded anywhere else: download, play and delete read it back
 * through CurrentDetail and do nothing when another kind of state is up. The page position lives
 * in _contentPagesDelegate, which is filled when the catalogue arrives. Commands publish through
 * Emit, which goes silent after Dispose, while a finished download writes to the shared subject
 * directly because it may outlast the view model.
 */
#include "packs/ExternalCommunityLevelsViewModel.h"

#include "engine/core/Log.h"
#include "packs/PackDownload.h"

namespace Skyhop::Screen::ExternalCommunityLevels {

using PackState = DetailPackScreenState::PackState;

namespace {

// The pack's stored state is read from disk each time a detail state is made.
PackState PackStateOf(ILocalLevelPacksManager* manager, const PackInfo& pack) {
    // With no manager the pack counts as not stored. Otherwise versions decide: stored 2 against
    // catalogue 3 gives CanBeUpdated, stored 3 against 3 gives Loaded.
    return DetailPackScreenState::StateOf(manager ? manager->GetLocalPackInfo(pack.id) : std::nullopt, pack);
}

// A free function rather than a method, so that the download callbacks can build a detail state
// without holding the view model.
ScreenStatePtr DetailStateOf(ILocalLevelPacksManager* manager, const PackInfo& pack,
                             std::shared_ptr<const DetailPackScreenState::IState> state) {
    return std::make_shared<DetailPackScreenState>(pack, PackStateOf(manager, pack), pack.name,
                                                   std::move(state));
}

}  // namespace

// The subject starts with the loading message, so a subscriber has something to draw before
// Initialize or the catalogue answers. Without a strings manager that text is empty.
ExternalCommunityLevelsViewModel::ExternalCommunityLevelsViewModel(
    std::shared_ptr<ILevelPacksListInteractor> levelPacksListInteractor,
    IExternalCommunityLevelsScreenRouter* router, std::shared_ptr<ILevelPackSaver> levelPackSaver,
    std::shared_ptr<ILevelPackLoader> levelPackLoader,
    std::shared_ptr<ILocalLevelPacksManager> localLevelPacksManager, const IStringsManager* stringsManager)
    : _levelPacksListInteractor(std::move(levelPacksListInteractor)),
      _router(router),
      _levelPackSaver(std::move(levelPackSaver)),
      _levelPackLoader(std::move(levelPackLoader)),
      _localLevelPacksManager(std::move(localLevelPacksManager)),
      _stringsManager(stringsManager),
      _screenStateSubject(std::make_shared<engine::ValueSubject<ScreenStatePtr>>(
          std::make_shared<MessageScreenState>(stringsManager ? stringsManager->Loading() : std::string()))) {
}

ExternalCommunityLevelsViewModel::~ExternalCommunityLevelsViewModel() {
    // Harmless after an explicit Dispose, which returns early the second time.
    Dispose();
}

void ExternalCommunityLevelsViewModel::Initialize() {
    // A live subscription means the catalogue is already on its way, so a repeated call does not
    // ask for it twice.
    if (!_loadPacksDisposable.IsDisposed() || !_levelPacksListInteractor) return;
    _loadPacksDisposable = _levelPacksListInteractor->GetPacks().Subscribe(
        [this](PacksWrapper packs) {
            // A result that arrives after Dispose is dropped before it touches the pages.
            if (_disposed) return;
            // No page to show: say so rather than keep "loading" up for ever.
            if (packs.Items.empty())
                return DispatchMessageState(_stringsManager ? _stringsManager->LevelsNotAvailable()
                                                            : std::string());
            _contentPagesDelegate.Fill(packs.Items);
            DisplayPacks(_contentPagesDelegate.CurrentPageItems());
        },
        [this](engine::Error error) {
            if (_disposed) return;
            engine::Log::Warning("downloadable packs: no catalogue: " + error.message);
            DispatchMessageState(_stringsManager ? _stringsManager->LevelsNotAvailable() : std::string());
        });
}

void ExternalCommunityLevelsViewModel::OnPackClick(const PackInfo& pack) {
    Emit(PackToDetailState(pack, std::make_shared<DetailPackScreenState::DefaultState>()));
}

void ExternalCommunityLevelsViewModel::OnCloseDetailPack() {
    // The page position is untouched while a detail panel is open, so closing it returns to the
    // page the pack was picked from.
    DisplayPacks(_contentPagesDelegate.CurrentPageItems());
}

void ExternalCommunityLevelsViewModel::OnPreviousClick() {
    DisplayPacks(_contentPagesDelegate.ToLeft());
}

void ExternalCommunityLevelsViewModel::OnNextClick() {
    DisplayPacks(_contentPagesDelegate.ToRight());
}

void ExternalCommunityLevelsViewModel::OnDownloadPackClick() {
    std::shared_ptr<const DetailPackScreenState> detail = CurrentDetail();
    // A second download of the same pack would write into the same folder as the first, hence the
    // check by pack id and not by what the panel shows.
    if (!detail || !_levelPackLoader || !_levelPackSaver || IsPackBeingStored(detail->Pack.id)) return;
    const PackInfo pack = detail->Pack;
    auto notifier = std::make_shared<ProgressNotifier>();
    // What the stream's steps reach: the subject outlives the view model, the rest is captured by value.
    auto subject = _screenStateSubject;
    auto manager = _localLevelPacksManager;
    auto saver = _levelPackSaver;
    const std::string errorText =
        _stringsManager ? _stringsManager->ErrorDuringZipOperation() : std::string();
    // Looks up the stored state at the moment it is called, not when it is created: the loading
    // state may say NotLoaded and the one built after storing says Loaded.
    auto detailState = [manager, pack](std::shared_ptr<const DetailPackScreenState::IState> state) {
        return DetailStateOf(manager.get(), pack, std::move(state));
    };
    // The state carrying the notifier goes out before the first report, so a view that subscribes
    // to it while drawing also hears the 0.
    Emit(detailState(std::make_shared<DetailPackScreenState::LoadingState>(notifier)));
    notifier->Report(0.0f);
    // Not kept: leaving the screen does not cancel the download, which still stores the pack.
    DownloadAndStorePack(_levelPackLoader, saver, pack, notifier)
        .Subscribe(
            [subject, detailState](LocalPackInfo) {
                // The stored info passed in is not needed, because building the state reads it
                // from disk again.
                subject->OnNext(detailState(std::make_shared<DetailPackScreenState::DefaultState>()));
            },
            [subject, detailState, errorText, pack](engine::Error error) {
                // The precise reason goes to the log; the panel gets the general text, fetched
                // beforehand so that this callback does not need the strings manager.
                engine::Log::Warning("pack " + pack.id +
                                     " could not be downloaded or stored: " + error.message);
                subject->OnNext(detailState(std::make_shared<DetailPackScreenState::ErrorState>(errorText)));
            });
}

void ExternalCommunityLevelsViewModel::OnUpdatePackClick() {
    OnDownloadPackClick();
}

void ExternalCommunityLevelsViewModel::OnPlayPackClick() {
    std::shared_ptr<const DetailPackScreenState> detail = CurrentDetail();
    if (!detail || !_router || !_localLevelPacksManager) return;
    // The current state is left as it is, since the router may still read the open pack from it
    // during this call.
    _router->ToLevelsPack(_localLevelPacksManager->GetPackLevels(detail->Pack.id));
}

void ExternalCommunityLevelsViewModel::OnDeletePackClick() {
    std::shared_ptr<const DetailPackScreenState> detail = CurrentDetail();
    // Deleting under a running download would leave it writing into a folder that is gone.
    if (!detail || !_localLevelPacksManager || IsPackBeingStored(detail->Pack.id)) return;
    const PackInfo pack = detail->Pack;
    // Comes before the new state is built: that state is read from disk, so the other order would
    // still show the pack as stored.
    _localLevelPacksManager->DeletePack(pack.id);
    Emit(PackToDetailState(pack, std::make_shared<DetailPackScreenState::DefaultState>()));
}

void ExternalCommunityLevelsViewModel::OnCloseErrorClick() {
    OnDeletePackClick();
}

void ExternalCommunityLevelsViewModel::OnBackClick() {
    if (_router) _router->Back();
}

void ExternalCommunityLevelsViewModel::Dispose() {
    if (_disposed) return;
    // Set before anything is torn down, so whatever the completion below triggers can no longer
    // emit a state.
    _disposed = true;
    _screenStateSubject->OnCompleted();
    _loadPacksDisposable.Dispose();
    // The router may be destroyed from here on; OnBackClick and OnPlayPackClick check for null and
    // then do nothing.
    _router = nullptr;
}

void ExternalCommunityLevelsViewModel::DisplayPacks(const std::optional<std::vector<PackInfo>>& packs) {
    // No page means there is nothing to turn to, as before the catalogue has arrived, and the
    // present state stays up.
    if (!packs) return;
    // Pages wrap around, so both buttons share one flag. With six packs to a page, six packs show
    // no buttons and seven show both.
    const bool paging = _contentPagesDelegate.PagesCount() > 1;
    Emit(std::make_shared<ContentScreenState>(*packs, paging, paging));
}

void ExternalCommunityLevelsViewModel::DispatchMessageState(const std::string& message) {
    Emit(std::make_shared<MessageScreenState>(message));
}

PackState ExternalCommunityLevelsViewModel::GetDetailPackState(const PackInfo& pack) const {
    return PackStateOf(_localLevelPacksManager.get(), pack);
}

ScreenStatePtr ExternalCommunityLevelsViewModel::PackToDetailState(
    const PackInfo& pack, std::shared_ptr<const DetailPackScreenState::IState> state) const {
    return DetailStateOf(_localLevelPacksManager.get(), pack, std::move(state));
}

std::shared_ptr<const DetailPackScreenState> ExternalCommunityLevelsViewModel::CurrentDetail() const {
    // Shares ownership of the state, so the caller can go on using it after the subject has moved
    // to the next one.
    return std::dynamic_pointer_cast<const DetailPackScreenState>(_screenStateSubject->Value());
}

void ExternalCommunityLevelsViewModel::Emit(ScreenStatePtr state) {
    if (!_disposed) _screenStateSubject->OnNext(std::move(state));
}

}  // namespace Skyhop::Screen::ExternalCommunityLevels
