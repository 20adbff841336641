// The pack catalogue as the server sends it (and as the game keeps the last good copy of it).
#include <cstdlib>

#include "content/Catalogue.h"
#include "content/PackArchive.h"
#include "fuzz/FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto packs = Skyhop::ParsePacksWrapper(fuzzing::Text(data, size));
    if (!packs) return 0;
    for (const Skyhop::PackInfo& pack : packs.value().Items)
        if (!Skyhop::Content::IsValidId(pack.id)) std::abort();
    // The kept copy is written back and read again at the next start: every pack must survive it.
    auto again = Skyhop::ParsePacksWrapper(engine::json::ToJson(packs.value()));
    if (!again || again.value().Items.size() != packs.value().Items.size()) std::abort();
    return 0;
}
