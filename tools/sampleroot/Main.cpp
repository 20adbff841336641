// skyhop-sampleroot: the content root `make play` and the tests serve: two downloadable packs made with the
// level generator (every level proven passable), their catalogue, the remote configuration, the
// other-games list with its pictures and the cross-promotion list. Packs are published the way the makers publish: as uploads,
// approved and put through `publish`, so the sample root is what a real one looks like.
#include <CLI/CLI.hpp>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "engine/data/Files.h"
#include "engine/data/Hash.h"
#include "engine/data/Json.h"
#include "engine/render/Texture2D.h"
#include "leveltools/Generator.h"
#include "server/Publisher.h"
#include "server/SqliteReviewQueue.h"
#include "services/anothergames/AnotherGameData.h"

namespace fs = std::filesystem;
using namespace Skyhop;

namespace {

struct SamplePack {
    const char* id;
    const char* name;
    const char* creator;
    int firstSeriesLevel, lastSeriesLevel;  // how hard its courses are, as main-series numbers
    int style;
    std::vector<const char*> levelNames;
};

const std::vector<SamplePack>& SamplePacks() {
    static const std::vector<SamplePack> packs = {
        {"skyridge", "Sky Ridge", "Wren", 8, 60, 3, {"Warm Up", "Stepping Stones", "Long Way Round", "Ridge Run"}},
        {"emberfalls", "Ember Falls", "Tamsin", 180, 420, 6,
         {"Hot Feet", "Cinder Steps", "Lava Lane", "The Falls", "Last Ember"}},
    };
    return packs;
}

int Fail(const std::string& message) {
    std::cerr << "skyhop-sampleroot: " << message << "\n";
    return 1;
}

// The other-games list as the game's own settings write it, each logo a picture beside it.
bool WriteAnotherGames(const fs::path& source, const fs::path& root, const std::string& base, std::string* error) {
    auto text = engine::Files::ReadText(source);
    if (!text) return *error = text.error(), false;
    auto settings = AnotherGamesSettings::Parse(text.value());
    if (!settings) return *error = source.string() + ": " + settings.error(), false;
    AnotherGamesSettings served = settings.value();
    for (std::size_t i = 0; i < served.Games.size(); ++i) {
        AnotherGameSetting& game = served.Games[i];
        auto badge = PaintGameBadge(game.LogoColor, 128);
        if (!badge || !badge->texture()) return *error = "could not paint a logo", false;
        std::vector<std::uint8_t> png = badge->texture()->EncodeToPNG();
        const std::string name = "logo_" + std::to_string(i + 1) + ".png";
        if (png.empty() || !engine::Files::WriteFileAtomic(root / "anothergames" / name, png))
            return *error = "could not write " + name, false;
        game.GameLogo = base + "/anothergames/" + name;
    }
    if (!engine::Files::WriteFileAtomic(root / "anothergames" / "another_games.json",
                                        engine::json::ToJson(served, true) + "\n"))
        return *error = "could not write anothergames/another_games.json", false;
    // The cross-promotion list the start-up requests (the phone plug-in reads it; the desktop one only
    // asks): the other games' application ids, one a line.
    std::string promo;
    for (const AnotherGameSetting& game : served.Games)
        if (!game.AndroidPackage.empty()) promo += game.AndroidPackage + "\n";
    if (!engine::Files::WriteFileAtomic(root / "ad/ads/compatibility/sky_hop.txt", promo))
        return *error = "could not write the cross-promotion list", false;
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"Makes the sample content root that skyhop-server serves for local play and tests"};
    std::string out, base = "http://127.0.0.1:8780", anotherGames;
    std::string privacy = "https://larkspur.example/skyhop/privacy-policy.html";
    app.add_option("--out", out, "The root to make (replaced as a whole)")->required();
    app.add_option("--base-url", base, "Where the root will be served from")->capture_default_str();
    app.add_option("--another-games", anotherGames, "The game's other-games list (Settings/another_games.json)")
        ->required();
    app.add_option("--privacy-policy", privacy, "PrivacyPolicyAndroid value")->capture_default_str();
    CLI11_PARSE(app, argc, argv);

    // Made beside the target and renamed in, so a half-made root is never left in its place.
    const fs::path target = fs::absolute(out);
    const fs::path staging = target.parent_path() / (target.filename().string() + ".making");
    std::error_code ec;
    fs::remove_all(staging, ec);
    fs::create_directories(staging);
    auto init = Server::InitRoot(staging, base, privacy);
    if (!init) return Fail(init.error());

    auto queue = Server::SqliteReviewQueue::Open(":memory:");
    if (!queue) return Fail(queue.error());
    int serial = 0;
    for (const SamplePack& pack : SamplePacks()) {
        std::vector<std::int64_t> ids;
        const int count = static_cast<int>(pack.levelNames.size());
        for (int i = 0; i < count; ++i) {
            const int number =
                pack.firstSeriesLevel + (pack.lastSeriesLevel - pack.firstSeriesLevel) * i / std::max(1, count - 1);
            LevelTools::CourseParams params = LevelTools::MainSeriesParams(number);
            params.style = pack.style;
            const std::string seed = std::string(pack.id) + "_" + std::to_string(i + 1);
            auto level = LevelTools::GenerateLevel(seed, params);
            if (!level) return Fail("level " + seed + ": " + level.error());
            Server::NewUpload upload;
            upload.map = LevelTools::MapText(level.value().map);
            upload.fileName = engine::Sha256Hex(seed).substr(0, 32) + ".map";
            upload.nickName = pack.creator;
            upload.levelName = pack.levelNames[static_cast<std::size_t>(i)];
            upload.folder = "2.1.0_Android";
            upload.address = "sample";
            auto added = queue.value()->Add(upload, 0);
            if (!added) return Fail(added.error());
            queue.value()->SetState(added.value().id, Server::UploadState::Approved, "sample");
            ids.push_back(added.value().id);
            ++serial;
        }
        auto published = Server::Publish(staging, *queue.value(), {pack.id, pack.name, ids, base, {}});
        if (!published) return Fail("pack " + std::string(pack.id) + ": " + published.error());
        std::cout << "skyhop-sampleroot: " << pack.id << ": " << published.value().levels << " levels at "
                  << published.value().archive << "\n";
    }
    std::string error;
    if (!WriteAnotherGames(anotherGames, staging, base, &error)) return Fail(error);
    fs::remove_all(staging / ".skyhop", ec);  // the publish lock; the served root's queue starts empty

    fs::remove_all(target, ec);
    fs::rename(staging, target, ec);
    if (ec) return Fail("cannot move the root into " + target.string() + ": " + ec.message());
    std::cout << "skyhop-sampleroot: " << serial << " levels in " << SamplePacks().size() << " packs; root "
              << target.string() << "\n";
    return 0;
}
