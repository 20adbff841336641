// skyhop-menuworld: writes the block world behind the main menu from the build's block catalogue.
//   skyhop-menuworld --assets build/x/assets [--seed N]
// Reads Blocks/DefaultBlocks.json and writes Levels/Menu/MenuWorld.json under the assets folder.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <system_error>

#include "engine/data/Json.h"
#include "tools/menuworld/MenuWorld.h"

namespace {

// Write-to-temp and rename, so a failed run never leaves half a map where the game looks.
bool WriteAtomically(const std::filesystem::path& file, const std::string& text, std::string& error) {
    // An already existing folder leaves ec clear, so only a real failure to make one stops the
    // run.
    std::error_code ec;
    std::filesystem::create_directories(file.parent_path(), ec);
    if (ec) {
        error = "can't make " + file.parent_path().string() + ": " + ec.message();
        return false;
    }
    // The temp file sits beside its target, which keeps the rename within one filesystem, where it
    // can swap the file in a single step.
    const std::filesystem::path temp = file.string() + ".tmp";
    {
        // The inner scope closes the stream before the rename, since some platforms refuse to
        // rename an open file.
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out << text;
        // Buffered text may fail only on its way to disk; flushing first lets the check below see
        // that, where the destructor would drop the error.
        out.flush();
        if (!out) {
            error = "can't write " + temp.string();
            return false;
        }
    }
    std::filesystem::rename(temp, file, ec);
    if (ec) {
        error = "can't replace " + file.string() + ": " + ec.message();
        // This call overwrites ec, so the message has to be built before it.
        std::filesystem::remove(temp, ec);
        return false;
    }
    return true;
}

// Exit code 2 means a bad command line; a run that starts and then fails returns 1.
int Usage() {
    std::cerr << "usage: skyhop-menuworld --assets ASSETS_FOLDER [--seed N]\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::filesystem::path assets;
    std::uint32_t seed = 2018;
    for (int i = 1; i < argc; ++i) {
        // A flag given last, with no value after it, fails the i + 1 test and ends in the usage
        // text.
        if (std::strcmp(argv[i], "--assets") == 0 && i + 1 < argc) {
            assets = argv[++i];
        } else if (std::strcmp(argv[i], "--seed") == 0 && i + 1 < argc) {
            char* end = nullptr;
            const unsigned long v = std::strtoul(argv[++i], &end, 10);
            // strtoul leaves end at the first character it couldn't use, so "12x" stops at the x
            // and is refused.
            if (!end || *end) return Usage();
            seed = std::uint32_t(v);
        } else {
            return Usage();
        }
    }
    if (assets.empty()) return Usage();

    const std::filesystem::path catalogue = assets / "Blocks" / "DefaultBlocks.json";
    std::ifstream in(catalogue, std::ios::binary);
    if (!in) {
        std::cerr << "skyhop-menuworld: can't read " << catalogue.string() << "\n";
        return 1;
    }
    std::stringstream text;
    text << in.rdbuf();
    engine::json::Result<Cubist::BlockDictionary> dictionary =
        engine::json::Read<Cubist::BlockDictionary>(text.str());
    if (!dictionary.ok()) {
        std::cerr << "skyhop-menuworld: " << catalogue.string()
                  << " is not a block catalogue: " << dictionary.error() << "\n";
        return 1;
    }
    menuworld::Palette palette{};
    std::string error;
    // Must succeed before Generate runs: a kind that isn't found keeps the zero id set above.
    if (!menuworld::FindPalette(dictionary.value(), palette, error)) {
        std::cerr << "skyhop-menuworld: " << error << "\n";
        return 1;
    }
    const Cubist::MapFileObject map = menuworld::Generate(palette, seed);
    const std::filesystem::path out = assets / "Levels" / "Menu" / "MenuWorld.json";
    // The map is complete in memory by now, so an earlier failure leaves the previous file
    // untouched.
    if (!WriteAtomically(out, map.ToJson() + "\n", error)) {
        std::cerr << "skyhop-menuworld: " << error << "\n";
        return 1;
    }
    std::cout << "skyhop-menuworld: "
              << map.CommonBlocks.size() + map.HurtBlocks.size() + map.FinishBlocks.size()
              << " blocks written to " << out.string() << "\n";
    return 0;
}
