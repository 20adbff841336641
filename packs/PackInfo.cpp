/*
 * Reads the pack catalogue and decides which ids may become folder names. ParsePacksWrapper turns
 * the JSON into structs and then drops each entry that IsValidContentId refuses, while Printable
 * prepares the refused ids for the log.
 */
#include "packs/PackInfo.h"

#include "engine/core/Log.h"

namespace Skyhop {

bool IsValidContentId(std::string_view text) {
    if (text.empty() || text.size() > 64) return false;
    for (char c : text) {
        // The ranges are spelled out, so the locale has no say. Dots and slashes are outside them:
        // "../x" fails at its first character.
        const bool ok = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                        c == '-' || c == '_';
        if (!ok) return false;
    }
    return true;
}

namespace {
// For messages: a hostile id may hold anything, control characters included.
std::string Printable(std::string_view text) {
    std::string out;
    // Cutting at 80 characters and replacing line breaks with '?' keeps a warning to one short
    // line.
    for (char c : text.substr(0, 80)) out += (c >= 0x20 && c < 0x7f) ? c : '?';
    return out;
}
}  // namespace

engine::Result<PacksWrapper> ParsePacksWrapper(std::string_view text) {
    engine::Result<PacksWrapper> parsed = engine::json::Read<PacksWrapper>(text);
    if (!parsed) return parsed;
    PacksWrapper wrapper = std::move(parsed).value();
    std::erase_if(wrapper.Items, [](const PackInfo& pack) {
        if (IsValidContentId(pack.id)) return false;
        engine::Log::Warning("pack catalogue: an item with the id \"" + Printable(pack.id) +
                             "\" is refused (ids are 1 to 64 of - _ 0-9 A-Z a-z)");
        return true;
    });
    return engine::Result<PacksWrapper>(std::move(wrapper));
}

}  // namespace Skyhop
