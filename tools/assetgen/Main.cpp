// assetgen: paints the block atlas and icons, writes the block catalogue and synthesises the sounds,
// all from code, into a build's assets folder; and writes the header of the block kinds' ids that the
// game's code names blocks by.
//   assetgen --out build/x/assets
//   assetgen --ids build/x/generated/voxel/DefaultBlocks.h
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>

#include "tools/assetgen/Blocks.h"
#include "tools/assetgen/Sounds.h"

int main(int argc, char** argv) {
    std::filesystem::path out, ids;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--out") == 0 && i + 1 < argc) {
            out = argv[++i];
        } else if (std::strcmp(argv[i], "--ids") == 0 && i + 1 < argc) {
            ids = argv[++i];
        } else {
            out.clear();
            ids.clear();
            break;
        }
    }
    if (out.empty() && ids.empty()) {
        std::cerr << "usage: assetgen [--out ASSETS_FOLDER] [--ids HEADER]\n";
        return 2;
    }
    std::string error;
    if (!ids.empty() && !assetgen::WriteBlockIds(ids, error)) {
        std::cerr << "assetgen: " << error << "\n";
        return 1;
    }
    if (!out.empty() && (!assetgen::WriteBlocks(out, error) || !assetgen::WriteSounds(out, error))) {
        std::cerr << "assetgen: " << error << "\n";
        return 1;
    }
    if (!out.empty()) std::cout << "assetgen: blocks and sounds written to " << out.string() << "\n";
    return 0;
}
