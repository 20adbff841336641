// Publishing: approved uploads become the next version of a pack, then the catalogue and the raised
// ActualPacksVersion follow, each staged beside its place and renamed in that order. Easy to get wrong:
// the documents are edited in place (members no record knows stay), and an archive once published is
// never replaced, so a catalogue version behind the archives is refused, not overwritten.
#include "server/Publisher.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <stdio.h>

#include <cerrno>
#include <cstring>
#include <set>

#include "content/Catalogue.h"
#include "content/PackArchive.h"
#include "content/RemoteConfigKeys.h"
#include "engine/data/Files.h"
#include "engine/data/Json.h"
#include "server/ContentServer.h"
#include "server/TextUtils.h"

namespace fs = std::filesystem;
using engine::json::Value;

namespace Skyhop::Server {

namespace {

template <class T>
using Result = engine::Result<T>;

// Reads errno, so call it straight after the failing call, before anything else can change it.
std::string SysError(const std::string& what) {
    return what + ": " + std::strerror(errno);
}

// A rename is an edit to the folder, so the folder itself needs an fsync for the new name to
// survive a power loss. Callers ignore the result: by then the rename has already happened.
bool SyncFolder(const fs::path& folder) {
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd < 0) return false;
    bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

// Only one publish at a time per root; the lock dies with the process, so a crash leaves none behind.
class PublishLock {
public:
    explicit PublishLock(const fs::path& root) {
        std::error_code ec;
        fs::create_directories(root / ".skyhop", ec);
        const fs::path file = root / ".skyhop" / "publish.lock";
        mFd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (mFd < 0) {
            mWhy = SysError("cannot make the publish lock " + file.string() + " (is the root writable?)");
            return;
        }
        mLocked = ::flock(mFd, LOCK_EX | LOCK_NB) == 0;
        if (!mLocked)
            mWhy = errno == EWOULDBLOCK ? "another publish is running on " + root.string()
                                        : SysError("cannot lock " + file.string());
    }
    // Why Locked() is false.
    const std::string& Why() const { return mWhy; }
    ~PublishLock() {
        if (mFd >= 0) ::close(mFd);
    }
    bool Locked() const { return mLocked; }

private:
    int mFd = -1;
    bool mLocked = false;
    std::string mWhy;
};

// Reads a root document through its content reader; a missing one reads as `whenMissing` when given.
Result<Value> ReadDocument(const fs::path& file, Result<Value> (*read)(std::string_view),
                           std::string_view whenMissing = {}) {
    if (!whenMissing.empty() && !fs::exists(file)) return read(whenMissing);
    auto text = engine::Files::ReadText(file);
    if (!text) return Result<Value>::Failure(text.error());
    auto value = read(text.value());
    if (!value) return Result<Value>::Failure(file.string() + " is " + value.error());
    return value;
}

std::string NotAWholeNumber(const std::string& what, std::int64_t value, const std::string& fix) {
    return what + " is " + std::to_string(value) + ", not a whole number from 0 to " +
           std::to_string(MaxVersionBeforePublish) + "; " + fix;
}

std::string TrimSlash(std::string url) {
    while (!url.empty() && url.back() == '/') url.pop_back();
    return url;
}

// The base URL the root's addresses were made from, out of LevelPacksPath.
std::string BaseFromConfig(const RemoteConfigDocument& config) {
    const std::string suffix = std::string("/") + CatalogueFile;
    const std::string& url = config.LevelPacksPath;
    if (url.size() <= suffix.size() || url.compare(url.size() - suffix.size(), suffix.size(), suffix) != 0)
        return {};
    return url.substr(0, url.size() - suffix.size());
}

// The archive file under root/packs that a catalogue address names, by its last segment only.
std::optional<fs::path> LocalArchiveOf(const fs::path& root, const std::string& url) {
    std::size_t slash = url.rfind('/');
    std::string name = slash == std::string::npos ? url : url.substr(slash + 1);
    if (name.size() < 5 || name.compare(name.size() - 4, 4, ".zip") != 0 ||
        !Content::IsValidId(name.substr(0, name.size() - 4)))
        return std::nullopt;
    return root / "packs" / name;
}

// What a publish is about to rename in, written once every new file is whole on disk: a publish that
// dies half-way is finished by the next one (each file still under its hidden name is renamed in).
struct PublishJournal {
    std::string PackId;
    // Kept so that a later run can mark the same uploads without the original request.
    std::vector<std::int64_t> Uploads;
    std::vector<std::string> Files;  // relative to the root, in rename order

    static constexpr auto JsonFields() {
        using engine::json::Field;
        return std::make_tuple(Field("PackId", &PublishJournal::PackId), Field("Uploads", &PublishJournal::Uploads),
                               Field("Files", &PublishJournal::Files));
    }
};

fs::path JournalPath(const fs::path& root) {
    return root / ".skyhop" / "publish-journal.json";
}

// Finishes a publish that died after its journal was written; *note says so. Fails on a journal it
// cannot trust, so nothing is guessed.
Result<bool> FinishInterrupted(const fs::path& root, IReviewQueue& queue, std::string* note) {
    const fs::path journalFile = JournalPath(root);
    if (!fs::exists(journalFile)) return true;
    auto text = engine::Files::ReadText(journalFile);
    auto journal = text ? engine::json::Read<PublishJournal>(text.value())
                        : Result<PublishJournal>::Failure(text.error());
    if (!journal) return Result<bool>::Failure("an interrupted publish left " + journalFile.string() +
                                               ", which cannot be read (" + journal.error() + "); look at it by hand");
    for (const std::string& file : journal.value().Files) {
        const fs::path relative(file);
        bool safe = !file.empty() && relative.is_relative();
        for (const auto& part : relative) safe = safe && part != ".." && part != ".";
        if (!safe) return Result<bool>::Failure(journalFile.string() + " names " + file + "; look at it by hand");
        const fs::path target = root / relative;
        const fs::path temp = StagedFile::TempFor(target);
        if (!fs::exists(temp)) continue;  // renamed in before the stop
        if (::rename(temp.c_str(), target.c_str()) != 0)
            return Result<bool>::Failure(SysError("cannot finish the interrupted publish: rename " + temp.string()));
        SyncFolder(target.parent_path());
    }
    if (auto marked = queue.MarkPublishedChecked(journal.value().Uploads, journal.value().PackId); !marked)
        return Result<bool>::Failure("cannot record the interrupted publish in the review queue: " + marked.error());
    std::error_code ec;
    fs::remove(journalFile, ec);
    SyncFolder(journalFile.parent_path());
    if (note) *note = "finished the interrupted publish of " + journal.value().PackId;
    return true;
}

}  // namespace

// Turns packs/catalogue.json into packs/.catalogue.json.publish-tmp. Staying in the target's
// folder keeps both names on one file system, which rename needs to swap the file in one step.
fs::path StagedFile::TempFor(const fs::path& target) {
    std::string name = ".";
    name += target.filename().string();
    name += ".publish-tmp";
    return target.parent_path() / name;
}

StagedFile::StagedFile(fs::path target, bool neverReplace) : mTarget(std::move(target)), mNeverReplace(neverReplace) {
    mTemp = TempFor(mTarget);
}

// Removes a hidden file that was neither committed nor kept, so an early return in Publish cleans
// up after itself.
StagedFile::~StagedFile() {
    if (mWritten) {
        std::error_code ec;
        fs::remove(mTemp, ec);
    }
}

Result<bool> StagedFile::Write(std::string_view bytes) {
    std::error_code ec;
    fs::create_directories(mTarget.parent_path(), ec);
    // O_TRUNC lets a leftover hidden file from an earlier run be overwritten.
    int fd = ::open(mTemp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return Result<bool>::Failure(SysError("cannot write " + mTemp.string()));
    // Set as soon as the file exists, not when it is complete, so the destructor also removes a
    // partly written one.
    mWritten = true;
    const char* p = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0 && errno == EINTR) continue;
        // Zero counts as a failure too, otherwise a write that makes no progress would loop
        // forever.
        if (n <= 0) {
            // The message is built before close, which may change errno.
            std::string why = SysError("cannot write " + mTemp.string());
            ::close(fd);
            return Result<bool>::Failure(why);
        }
        // A write may take fewer bytes than asked; the loop carries on from where it stopped.
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    // The contents must reach the disk before Commit renames the file, or a power loss could leave
    // the final name on an incomplete file.
    if (::fsync(fd) != 0) {
        std::string why = SysError("cannot sync " + mTemp.string());
        ::close(fd);
        return Result<bool>::Failure(why);
    }
    ::close(fd);
    return true;
}

Result<bool> StagedFile::Commit() {
    if (mNeverReplace) {
        if (::renameat2(AT_FDCWD, mTemp.c_str(), AT_FDCWD, mTarget.c_str(), RENAME_NOREPLACE) != 0)
            return Result<bool>::Failure(SysError("cannot rename " + mTemp.string() + " to " + mTarget.string() +
                                                  (errno == EEXIST ? " (it exists and is never replaced)" : "")));
    } else if (::rename(mTemp.c_str(), mTarget.c_str()) != 0)
        return Result<bool>::Failure(SysError("cannot rename " + mTemp.string() + " to " + mTarget.string()));
    mWritten = false;
    SyncFolder(mTarget.parent_path());
    return true;
}

namespace {

// The root's documents as publish finds them, the remote configuration's record, and the address
// archives are published under.
struct RootDocuments {
    Value config, catalogue;
    RemoteConfigDocument configRecord;
    std::string base;
};

Result<RootDocuments> ReadRootDocuments(const fs::path& root, const PublishRequest& request) {
    using R = Result<RootDocuments>;
    if (!fs::exists(root / RemoteConfigFile))
        return R::Failure(root.string() + " has no remote-config.json; make the root with skyhop-server init");
    RootDocuments d;
    auto config = ReadDocument(root / RemoteConfigFile, ReadRemoteConfigDocument);
    if (!config) return R::Failure("remote configuration: " + config.error());
    auto catalogue = ReadDocument(root / CatalogueFile, ReadCatalogueDocument, "{}");
    if (!catalogue) return R::Failure("catalogue: " + catalogue.error());
    d.config = std::move(config).value();
    d.catalogue = std::move(catalogue).value();
    auto record = ReadRemoteConfigRecord(d.config);
    if (!record)
        return R::Failure("remote-config.json cannot be published from (" + record.error() +
                          "); fix it by hand");
    d.configRecord = std::move(record).value();
    d.base = TrimSlash(request.baseUrl.empty() ? BaseFromConfig(d.configRecord) : request.baseUrl);
    if (d.base.empty())
        return R::Failure("no base URL: give --base-url (LevelPacksPath in remote-config.json does not end in "
                          "/packs/catalogue.json)");
    return d;
}

// The approved uploads that go in: those named by --from, else every approved one not yet published.
Result<std::vector<UploadRecord>> UploadsToPublish(IReviewQueue& queue, const PublishRequest& request) {
    using R = Result<std::vector<UploadRecord>>;
    std::vector<UploadRecord> uploads;
    if (request.from.empty()) {
        auto approved = queue.ListChecked(UploadState::Approved);
        if (!approved) return R::Failure(approved.error());
        for (const UploadRecord& r : approved.value()) {
            if (!r.publishedPack.empty()) continue;
            auto full = queue.GetChecked(r.id);  // List leaves the map bytes out
            if (!full) return R::Failure(full.error());
            if (!full.value()) return R::Failure("upload " + std::to_string(r.id) + " vanished from the review queue");
            uploads.push_back(std::move(*full.value()));
        }
    } else {
        std::set<std::int64_t> seen;
        for (std::int64_t id : request.from) {
            if (!seen.insert(id).second) continue;
            auto got = queue.GetChecked(id);
            if (!got) return R::Failure(got.error());
            const std::optional<UploadRecord>& r = got.value();
            if (!r) return R::Failure("there is no upload " + std::to_string(id));
            if (r->state != UploadState::Approved)
                return R::Failure("upload " + std::to_string(id) + " is " + ToString(r->state) + ", not approved");
            if (r->publishedPack == request.packId)
                return R::Failure("upload " + std::to_string(id) + " is already in " + request.packId);
            uploads.push_back(*r);
        }
    }
    if (uploads.empty()) return R::Failure("no approved levels to publish");
    return uploads;
}

// The pack as published so far: its version and levels (none for a new pack).
struct PublishedPack {
    int version = 0;
    std::vector<Content::PackLevel> levels;
};

Result<PublishedPack> ReadPublishedPack(const fs::path& root, Value& catalogue, const std::string& packId) {
    using R = Result<PublishedPack>;
    PublishedPack pack;
    const Value* item = FindCatalogueItem(catalogue, packId);
    if (!item) return pack;
    const std::string fix = "fix packs/catalogue.json by hand";
    auto entry = ReadCatalogueItem(*item);
    if (!entry)
        return R::Failure("the catalogue's entry of " + packId + " is no pack record (" + entry.error() +
                          "; its version must be a whole number from 0 to " +
                          std::to_string(MaxVersionBeforePublish) + "); " + fix);
    if (entry.value().version < 0 || entry.value().version > MaxVersionBeforePublish)
        return R::Failure(
            NotAWholeNumber("the catalogue's version of " + packId, entry.value().version, fix));
    pack.version = entry.value().version;
    auto local = LocalArchiveOf(root, entry.value().androidPath);
    if (!local) return R::Failure("the catalogue's address of " + packId + " names no archive here");
    auto bytes = engine::Files::ReadText(*local);
    if (!bytes) return R::Failure("the current archive of " + packId + ": " + bytes.error());
    auto old = Content::ReadPackArchive(bytes.value());
    if (!old) return R::Failure("the current archive of " + packId + " is unusable: " + old.error());
    pack.levels = std::move(old).value().levels;
    return pack;
}

// The uploads as the pack's next levels after `levels`, each with a fresh id; every level numbered and
// linked to the next.
Result<Content::PackContent> NextPack(const std::string& packId, std::vector<Content::PackLevel> levels,
                                      const std::vector<UploadRecord>& uploads) {
    using R = Result<Content::PackContent>;
    Content::PackContent pack;
    pack.packId = packId;
    pack.levels = std::move(levels);
    const std::size_t before = pack.levels.size();
    if (before + uploads.size() > Content::MaxLevels)
        return R::Failure("a pack holds at most " + std::to_string(Content::MaxLevels) + " levels");
    std::set<std::string> ids;
    for (const Content::PackLevel& level : pack.levels) ids.insert(level.info.id);
    int number = static_cast<int>(before);
    for (const UploadRecord& u : uploads) {
        Content::PackLevel level;
        std::string id;
        do id = packId + "_" + std::to_string(++number);
        while (!ids.insert(id).second);
        level.info.id = id;
        level.info.levelName = u.upload.levelName;
        level.info.creatorName = u.upload.nickName;
        level.mapText = u.upload.map;
        pack.levels.push_back(std::move(level));
    }
    for (std::size_t i = 0; i < pack.levels.size(); ++i) {
        pack.levels[i].info.number = static_cast<int>(i + 1);
        pack.levels[i].info.nextLevel = i + 1 < pack.levels.size() ? pack.levels[i + 1].info.id : "";
    }
    return pack;
}

// Puts the new version's entry into the catalogue and the next ActualPacksVersion into the configuration.
Result<bool> UpdateDocuments(RootDocuments& docs, const Content::PackContent& pack, const std::string& zip,
                             const PublishRequest& request, PublishResult& result) {
    using R = Result<bool>;
    PackInfo info;
    info.id = request.packId;
    info.name = request.name;
    info.androidPath = info.iOSPath = result.archive;
    info.version = result.version;
    info.initialLevelId = pack.levels.front().info.id;
    info.sha256 = Sha256Hex(zip);
    PutCatalogueItem(docs.catalogue, info);

    // The game reads ActualPacksVersion as an int: the next one must fit there.
    const int actual = docs.configRecord.ActualPacksVersion;
    if (actual < 0 || actual > MaxVersionBeforePublish)
        return R::Failure(
            NotAWholeNumber("ActualPacksVersion in remote-config.json", actual, "fix it by hand"));
    result.actualPacksVersion = std::int64_t{actual} + 1;
    SetActualPacksVersion(docs.config, actual + 1);
    return true;
}

// Stages the archive and both documents beside their places, writes the journal that lets the next publish
// finish an interrupted one, renames them into place in order and marks the uploads published.
Result<bool> StageAndCommit(const fs::path& root, IReviewQueue& queue, const RootDocuments& docs,
                            const std::string& archiveName, const std::string& zip,
                            const std::vector<UploadRecord>& uploads, const PublishRequest& request,
                            int oldVersion) {
    using R = Result<bool>;
    // An archive is served as immutable under its name: one that exists is never replaced (a catalogue
    // whose version went backwards would otherwise overwrite what players already cached).
    std::error_code existsError;
    if (fs::exists(fs::symlink_status(root / "packs" / archiveName, existsError)))
        return R::Failure("packs/" + archiveName + " already exists and is never replaced; the catalogue's version of " +
                          request.packId + " (" + std::to_string(oldVersion) + ") is behind the archives; fix it by hand");
    StagedFile archiveFile(root / "packs" / archiveName, true);
    StagedFile catalogueFile(root / CatalogueFile);
    StagedFile configFile(root / RemoteConfigFile);
    if (auto w = archiveFile.Write(zip); !w) return R::Failure(w.error());
    if (auto w = catalogueFile.Write(WriteCatalogueDocument(docs.catalogue)); !w)
        return R::Failure(w.error());
    if (auto w = configFile.Write(WriteRemoteConfigDocument(docs.config)); !w) return R::Failure(w.error());
    PublishJournal journal;
    journal.PackId = request.packId;
    for (const UploadRecord& u : uploads) journal.Uploads.push_back(u.id);
    journal.Files = {std::string("packs/") + archiveName, CatalogueFile, RemoteConfigFile};
    if (!engine::Files::WriteFileAtomic(JournalPath(root), engine::json::ToJson(journal, true)))
        return R::Failure("cannot write " + JournalPath(root).string());
    // From here a failure leaves the hidden files for the next publish to finish.
    archiveFile.Keep();
    catalogueFile.Keep();
    configFile.Keep();

    struct Step {
        const char* name;
        StagedFile* file;
    };
    for (const Step& step : {Step{"archive", &archiveFile}, Step{"catalogue", &catalogueFile},
                             Step{"remote-config", &configFile}}) {
        if (request.beforeRename) request.beforeRename(step.name);
        if (auto c = step.file->Commit(); !c) return R::Failure(c.error());
    }
    if (auto marked = queue.MarkPublishedChecked(journal.Uploads, request.packId); !marked)
        return R::Failure("published, but the review queue could not record it (the next publish retries): " +
                          marked.error());
    std::error_code ec;
    fs::remove(JournalPath(root), ec);
    return true;
}

}  // namespace

Result<PublishResult> Publish(const fs::path& root, IReviewQueue& queue, const PublishRequest& request) {
    using R = Result<PublishResult>;
    if (!Content::IsValidId(request.packId) || request.packId.size() > MaxPublishedPackId)
        return R::Failure("the pack id must be 1 to 48 of letters, digits, '-' and '_'");
    if (request.name.empty() || !IsValidUtf8(request.name) || Utf8Length(request.name) > 200)
        return R::Failure("the pack name must be 1 to 200 characters of UTF-8");
    PublishLock lock(root);
    if (!lock.Locked()) return R::Failure(lock.Why());
    // Servers on other machines share the queue, not this root's lock file.
    auto hold = queue.HoldPublishLock();
    if (!hold) return R::Failure(hold.error());
    if (!hold.value()) return R::Failure("another publish is running on this review queue");
    PublishResult result;
    if (auto finished = FinishInterrupted(root, queue, &result.recovered); !finished)
        return R::Failure(finished.error());
    // What went wrong after an interrupted publish was finished says that too.
    auto Fail = [&result](const std::string& why) {
        return R::Failure(result.recovered.empty() ? why : result.recovered + "; then: " + why);
    };

    // Validate, build the archive, update the documents, stage and commit: each step says why it stops.
    auto docs = ReadRootDocuments(root, request);
    if (!docs) return Fail(docs.error());
    auto uploads = UploadsToPublish(queue, request);
    if (!uploads) return Fail(uploads.error());
    auto published = ReadPublishedPack(root, docs.value().catalogue, request.packId);
    if (!published) return Fail(published.error());
    auto pack = NextPack(request.packId, std::move(published.value().levels), uploads.value());
    if (!pack) return Fail(pack.error());
    auto zip = Content::WritePackArchive(pack.value());
    if (!zip) return Fail(zip.error());

    result.version = published.value().version + 1;
    const std::string archiveName = request.packId + "-" + std::to_string(result.version) + ".zip";
    result.archive = docs.value().base + "/packs/" + archiveName;
    result.levels = pack.value().levels.size();
    result.added = uploads.value().size();
    if (auto updated = UpdateDocuments(docs.value(), pack.value(), zip.value(), request, result); !updated)
        return Fail(updated.error());
    if (auto committed = StageAndCommit(root, queue, docs.value(), archiveName, zip.value(), uploads.value(), request,
                                        published.value().version);
        !committed)
        return Fail(committed.error());
    return result;
}

Result<std::vector<std::string>> InitRoot(const fs::path& root, const std::string& baseUrl,
                                          const std::string& privacyPolicyUrl) {
    using R = Result<std::vector<std::string>>;
    const std::string base = TrimSlash(baseUrl);
    if (base.rfind("http://", 0) != 0 && base.rfind("https://", 0) != 0)
        return R::Failure("the base URL must start with http:// or https://");
    std::vector<std::string> written;
    if (!fs::exists(root / RemoteConfigFile)) {
        RemoteConfigDocument config;
        config.LevelPacksPath = base + "/" + CatalogueFile;
        config.PrivacyPolicyAndroid = privacyPolicyUrl;
        config.LevelUploadFolderName = "2.1.0";
        config.LevelUploadUrl = base + UploadPath;
        config.LevelRunsUrl = base + RunsPath;
        StagedFile file(root / RemoteConfigFile);
        if (auto w = file.Write(WriteRemoteConfigDocument(config)); !w) return R::Failure(w.error());
        if (auto c = file.Commit(); !c) return R::Failure(c.error());
        written.push_back(RemoteConfigFile);
    }
    if (!fs::exists(root / CatalogueFile)) {
        StagedFile file(root / CatalogueFile);
        if (auto w = file.Write(engine::json::ToJson(PacksWrapper{}, true) + "\n"); !w)
            return R::Failure(w.error());
        if (auto c = file.Commit(); !c) return R::Failure(c.error());
        written.push_back(CatalogueFile);
    }
    return written;
}

}  // namespace Skyhop::Server
