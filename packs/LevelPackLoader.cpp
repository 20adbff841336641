/*
 * Turns a catalogue pack into its levels: the archive comes through the download cache, is checked
 * against its optional sha256 and unpacked on a pool thread, and the list returns to the main
 * thread. A bad id or an empty address fails before the cache is touched.
 */
#include "packs/LevelPackLoader.h"

#include <algorithm>
#include <stdexcept>

#include "content/PackArchive.h"
#include "engine/core/Log.h"
#include "engine/data/Files.h"
#include "engine/net/DownloadCache.h"
#include "packs/PackArchive.h"

namespace Skyhop {

void LevelPackLoader::SetTimeouts(std::chrono::milliseconds connect, std::chrono::milliseconds total) {
    _connectTimeout = connect;
    _timeout = total;
}

engine::Single<std::shared_ptr<ILevelsList>> LevelPackLoader::Load(const PackInfo& pack, Progress progress) {
    using List = std::shared_ptr<ILevelsList>;
    if (!Content::IsValidId(pack.id))
        return engine::Single<List>::Fail(engine::Error("the pack id is not valid"));
    const std::string url = PackInfoExtensions::GetPath(pack);
    if (url.empty())
        return engine::Single<List>::Fail(engine::Error("pack " + pack.id + " has no archive address"));
    auto cache = std::make_shared<engine::DownloadCache>(engine::Files::CacheDir() / CacheFolderName);
    cache->SetMaxBytes(MaxArchiveBytes);
    cache->SetTimeouts(_connectTimeout, _timeout);
    // A negative version counts as 0; cast directly, -1 would become 4294967295.
    const auto version = static_cast<std::uint32_t>(std::max(0, pack.version));
    // Copied by value, since the unpacking step runs later, when the caller's pack may be gone.
    const std::optional<std::string> sha256 = pack.sha256;
    const std::string packId = pack.id;
    return cache
        ->Fetch(url, version, std::move(progress))
        // Unpacking up to 64 MiB has no place on the frame's thread.
        .ObserveOn(engine::Schedulers::Pool())
        .Map([cache, url, sha256, packId](std::filesystem::path file) -> List {
            // Throws, so nothing after a call to it runs.
            auto refuse = [&](const std::string& why) {
                cache->Remove(url);  // a bad copy must not be served again
                engine::Log::Warning("pack " + packId + ": " + why);
                throw std::runtime_error(why);
            };
            if (sha256) {
                // A pack without a sha256 skips this check; a file that yields no hash counts as a
                // mismatch. It precedes Read, so mismatched bytes are not unpacked.
                std::optional<std::string> actual = PackArchive::Sha256OfFile(file);
                if (!actual || !SameHex(*actual, *sha256)) refuse("the archive does not match its sha256");
            }
            engine::Result<List> list = PackArchive::Read(file);
            if (!list) refuse(list.error());
            return std::move(list).value();
        })
        .ObserveOn(engine::Schedulers::MainThread());
}

}  // namespace Skyhop
