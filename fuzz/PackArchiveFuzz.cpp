// A downloaded pack archive. An input that starts like a zip is the archive itself; any other input is the
// manifest of an archive that also holds two level maps, so the fuzzer reaches the manifest checks at once.
#include <unistd.h>
#include <zip.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "fuzz/FuzzInput.h"
#include "packs/PackArchive.h"

namespace {

constexpr std::string_view Map =
    R"({"CommonBlocks":[{"id":1,"x":0,"y":0,"z":0}],"FinishBlocks":[{"id":21,"x":1,"y":1,"z":5}],)"
    R"("HurtBlocks":[],"StartPositionInfo":{"posX":0.5,"posY":2.0,"posZ":0.5,"rotY":90.0}})";

bool AddEntry(zip_t* zip, const char* name, std::string_view text) {
    // The last argument 0 leaves the buffer with the caller, and libzip reads it only when the
    // archive is written, so text must stay valid until zip_close.
    zip_source_t* source = zip_source_buffer(zip, text.data(), text.size(), 0);
    if (!source) return false;
    if (zip_file_add(zip, name, source, ZIP_FL_OVERWRITE) < 0) {
        // The archive takes over the source only when the add succeeds; after a failure it must be
        // freed here.
        zip_source_free(source);
        return false;
    }
    return true;
}

bool WriteArchive(const std::filesystem::path& file, std::string_view manifest) {
    int code = 0;
    // The same path is used for each input, so the previous archive's contents are dropped first.
    zip_t* zip = zip_open(file.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!zip) return false;
    bool ok = AddEntry(zip, Skyhop::PackArchive::ManifestEntry, manifest) && AddEntry(zip, "maps/0001.json", Map) &&
              AddEntry(zip, "maps/0002.json", Map);
    if (!ok) {
        // Releases the handle without writing a half-filled archive.
        zip_discard(zip);
        return false;
    }
    // The entries are really written here, so success is known only from this result.
    return zip_close(zip) == 0;
}

bool WriteRaw(const std::filesystem::path& file, std::string_view bytes) {
    FILE* out = std::fopen(file.c_str(), "wb");
    if (!out) return false;
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
    // fclose comes first in the condition so that the file is closed even after a short write; it
    // also flushes, so its own failure counts.
    return std::fclose(out) == 0 && ok;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Built once per process; the process id keeps fuzzers running side by side off each other's
    // file.
    static const std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("skyhop-fuzz-pack-" + std::to_string(getpid()) + ".zip");
    std::string_view input = fuzzing::Text(data, size);
    // Empty input goes the second way and becomes an empty manifest.
    bool written = input.starts_with("PK") ? WriteRaw(file, input) : WriteArchive(file, input);
    if (!written) return 0;
    auto list = Skyhop::PackArchive::Read(file);
    if (!list) return 0;
    for (const auto& level : list.value()->levels()) {
        (void)level->levelName();
        (void)level->creatorName();
    }
    return 0;
}
