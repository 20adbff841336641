// skyhop-levelpreview: the level pictures of the list screens, rendered offscreen with the game's own
// terrain and renderer from the maps in the build's assets. Built optimised even in sanitizer builds.
#include <CLI/CLI.hpp>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/data/Files.h"
#include "engine/data/Json.h"
#include "engine/data/Resources.h"
#include "engine/platform/SceneScreenshot.h"
#include "engine/render/Texture2D.h"
#include "tools/levelassets/LevelPreview.h"
#include "voxel/MapFile.h"

namespace fs = std::filesystem;

namespace {

struct Picture {
    std::string map;   // resource path of the map
    std::string logo;  // resource path of the PNG to write
};

// "<map>\t<logo>" per line; blank lines are skipped.
bool ReadList(const std::string& file, std::vector<Picture>& out) {
    engine::Result<std::string> text = engine::Files::ReadText(file);
    if (!text.ok()) {
        std::fprintf(stderr, "skyhop-levelpreview: can't read the list %s: %s\n", file.c_str(),
                     text.error().c_str());
        return false;
    }
    std::istringstream lines(text.value());
    std::string line;
    int number = 0;
    while (std::getline(lines, line)) {
        ++number;
        if (line.empty()) continue;
        const std::size_t tab = line.find('\t');
        if (tab == std::string::npos || tab == 0 || tab + 1 == line.size()) {
            std::fprintf(stderr, "skyhop-levelpreview: %s:%d is not \"<map>\\t<logo>\"\n", file.c_str(),
                         number);
            return false;
        }
        out.push_back({line.substr(0, tab), line.substr(tab + 1)});
    }
    return true;
}

// Removes pictures a run before left in the logos folder that this run did not write.
void PruneStale(const fs::path& folder, const std::set<fs::path>& written) {
    std::error_code ec;
    std::vector<fs::path> stale;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (!it->is_symlink() && it->is_regular_file() && !written.count(it->path().lexically_normal()))
            stale.push_back(it->path());
    for (const fs::path& file : stale) fs::remove(file, ec);
}

// One picture per map side by side, `columns` to a row, each rendered at `width` x `height`; a thin dark
// frame round each. Written as PNG; false (and a line on stderr) when it can't be.
bool WriteSheet(const std::vector<std::string>& maps, const fs::path& file, int width, int height,
                int columns) {
    // A longer stretch of each course than the list pictures show: the sheet is about the route's shape.
    Skyhop::LevelAssets::LevelPreviewer previewer(width, height, 60);
    if (!previewer.problem().empty()) {
        std::fprintf(stderr, "skyhop-levelpreview: no sheet: %s\n", previewer.problem().c_str());
        return false;
    }
    const int rows = (int(maps.size()) + columns - 1) / columns, border = 4;
    engine::Texture2D sheet(columns * (width + border) + border, rows * (height + border) + border,
                            engine::Color32{24, 26, 32, 255});
    for (std::size_t i = 0; i < maps.size(); ++i) {
        std::optional<std::string> text = engine::Resources::LoadText(maps[i]);
        engine::json::Result<Cubist::MapFileObject> map =
            text ? engine::json::Read<Cubist::MapFileObject>(*text)
                 : engine::json::Result<Cubist::MapFileObject>::Failure("no map at " + maps[i]);
        std::shared_ptr<engine::Texture2D> shot = map.ok() ? previewer.Render(map.value()) : nullptr;
        if (!shot) {
            std::fprintf(stderr, "skyhop-levelpreview: no sheet: %s\n",
                         map.ok() ? previewer.problem().c_str() : map.error().c_str());
            return false;
        }
        // Rows are stored bottom first: the first map goes top left.
        const int col = int(i) % columns, row = rows - 1 - int(i) / columns;
        const int x0 = border + col * (width + border), y0 = border + row * (height + border);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) sheet.SetPixel(x0 + x, y0 + y, shot->GetPixel32(x, y));
    }
    std::vector<std::uint8_t> png = sheet.EncodeToPNG();
    if (png.empty() || !engine::Files::WriteFileAtomic(file, std::span<const std::uint8_t>(png))) {
        std::fprintf(stderr, "skyhop-levelpreview: can't write the sheet %s\n", file.string().c_str());
        return false;
    }
    std::printf("wrote the sheet of %zu levels to %s\n", maps.size(), file.string().c_str());
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"skyhop-levelpreview: renders the level pictures of the list screens offscreen"};
    std::string assets, list, size = "240x160";
    app.add_option("--assets", assets, "The resource root: maps are read from it, pictures written into it")
        ->required();
    app.add_option("--list", list, "The pictures to make: \"<map path>\\t<logo path>\" per line")->required();
    app.add_option("--size", size, "Picture size, WxH")->capture_default_str();
    std::string sheet;
    std::vector<std::string> sheetMaps;
    app.add_option("--sheet", sheet, "Also write one PNG of the --sheet-maps side by side, 480x320 each");
    app.add_option("--sheet-maps", sheetMaps, "Resource paths of the maps on the sheet, in order");
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        return app.exit(e);
    }
    int width = 0, height = 0;
    if (!engine::ParseFrameSize(size, width, height)) {
        std::fprintf(stderr, "skyhop-levelpreview: --size wants WxH, not '%s'\n", size.c_str());
        return 2;
    }
    std::vector<Picture> pictures;
    if (!ReadList(list, pictures)) return 2;
    engine::Resources::SetRoot(assets);
    // Only problems on stderr: the build log stays short.
    engine::Log::SetStderr(false);
    engine::Log::AddListener([](engine::LogLevel level, const std::string& line) {
        if (level != engine::LogLevel::Info)
            std::fprintf(stderr, "skyhop-levelpreview: %s: %s\n",
                         level == engine::LogLevel::Error ? "error" : "warning", line.c_str());
    });

    const auto started = std::chrono::steady_clock::now();
    std::set<fs::path> written;
    int failures = 0;
    {  // one GameLoop at a time: the sheet's own comes after this one is gone
        Skyhop::LevelAssets::LevelPreviewer previewer(width, height);
        if (!previewer.problem().empty()) {
            std::fprintf(stderr, "skyhop-levelpreview: can't render: %s\n", previewer.problem().c_str());
            return 1;
        }
        for (const Picture& p : pictures) {
            std::optional<std::string> text = engine::Resources::LoadText(p.map);
            engine::json::Result<Cubist::MapFileObject> map =
                text ? engine::json::Read<Cubist::MapFileObject>(*text)
                     : engine::json::Result<Cubist::MapFileObject>::Failure("no map at " + p.map);
            if (!map.ok()) {
                std::fprintf(stderr, "skyhop-levelpreview: %s: %s\n", p.map.c_str(), map.error().c_str());
                ++failures;
                continue;
            }
            std::shared_ptr<engine::Texture2D> shot = previewer.Render(map.value());
            std::vector<std::uint8_t> png = shot ? shot->EncodeToPNG() : std::vector<std::uint8_t>{};
            const fs::path file = fs::path(assets) / (p.logo + ".png");
            if (png.empty() || !engine::Files::WriteFileAtomic(file, std::span<const std::uint8_t>(png))) {
                std::fprintf(stderr, "skyhop-levelpreview: %s: no picture written to %s (%s)\n",
                             p.map.c_str(), file.string().c_str(),
                             previewer.problem().empty() ? "see the log" : previewer.problem().c_str());
                ++failures;
                continue;
            }
            written.insert(file.lexically_normal());
        }
    }
    if (!sheet.empty() && !WriteSheet(sheetMaps, sheet, 480, 320, 4)) ++failures;
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    if (!written.empty()) PruneStale(written.begin()->parent_path(), written);
    std::printf("rendered %zu level pictures (%dx%d) in %.1f s, %d failed\n", written.size(), width, height,
                seconds, failures);
    return failures ? 1 : 0;
}
