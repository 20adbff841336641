// assetgen: paints the block atlas and icons, writes the block catalogue and synthesises the sounds,
// all from code, into a build's assets folder.
//   assetgen --out build/x/assets
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>

#include "tools/assetgen/Blocks.h"
#include "tools/assetgen/Sounds.h"

int main(int argc, char** argv) {
    std::filesystem::path out;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--out") == 0 && i + 1 < argc) {
            out = argv[++i];
        } else {
            std::cerr << "usage: assetgen --out ASSETS_FOLDER\n";
            return 2;
        }
    }
    if (out.empty()) {
        std::cerr << "usage: assetgen --out ASSETS_FOLDER\n";
        return 2;
    }
    std::string error;
    if (!assetgen::WriteBlocks(out, error) || !assetgen::WriteSounds(out, error)) {
        std::cerr << "assetgen: " << error << "\n";
        return 1;
    }
    std::cout << "assetgen: blocks and sounds written to " << out.string() << "\n";
    return 0;
}
