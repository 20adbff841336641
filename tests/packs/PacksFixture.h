#pragma once

#include <gtest/gtest.h>
#include <httplib.h>
#include <zip.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "content/Catalogue.h"
#include "engine/core/Threads.h"
#include "engine/data/Files.h"
#include "packs/PackArchive.h"
#include "services/remoteconfig/RemoteConfig.h"
#include "testing/TempFolder.h"
#include "testing/TestHarness.h"
#include "tests/services/LocalHttpServer.h"

namespace packstest {

// Remote configuration values set by the test.
class FakeRemoteConfig : public Skyhop::IRemoteConfig {
public:
    std::string levelPacksPath;
    int actualPacksVersion = 0;
    std::string LevelPacksPath() const override { return levelPacksPath; }
    std::string PrivacyPolicy() const override { return ""; }
    int ActualPacksVersion() const override { return actualPacksVersion; }
    std::string LevelUploadFolderName() const override { return "2.1.0_Android"; }
};

// A small valid level map: a straight floor along +x, the start at its beginning facing along it, and a
// finish cell at the far end that a player walking forward drops into.
inline std::string MapText(int length = 3) {
    std::string common, finish;
    for (int x = 0; x < length; ++x)
        common += std::string(x ? "," : "") + R"({"id":1,"x":)" + std::to_string(x) + R"(,"y":0,"z":0})";
    // A sunken finish strip, long enough to drop into while still walking.
    for (int x = length; x < length + 4; ++x) {
        common += R"(,{"id":1,"x":)" + std::to_string(x) + R"(,"y":-1,"z":0})";
        finish +=
            std::string(x > length ? "," : "") + R"({"id":21,"x":)" + std::to_string(x) + R"(,"y":0,"z":0})";
    }
    return R"({"CommonBlocks":[)" + common + R"(],"FinishBlocks":[)" + finish +
           R"(],"HurtBlocks":[],"StartPositionInfo":{"posX":0.5,"posY":2.0,"posZ":0.5,"rotY":90.0}})";
}

// Static content on 127.0.0.1: the files of a temp folder, plus counts of the requests per path.
class ContentServer {
public:
    ContentServer() {
        std::filesystem::create_directories(root / "packs");
        // Counted before the answer goes out: the logger runs after it, so a client could see its answer
        // before the count.
        http.server.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response&) {
            std::lock_guard lock(mutex);
            requests.push_back(req.path);
            return httplib::Server::HandlerResponse::Unhandled;
        });
        http.server.set_mount_point("/", root.string());
    }
    ~ContentServer() { http.Stop(); }
    std::string Url(const std::string& path) const { return http.Url(path); }
    // Writes a file under the root.
    void Put(const std::string& path, const std::string& bytes) {
        std::filesystem::create_directories((root / path).parent_path());
        std::ofstream(root / path, std::ios::binary | std::ios::trunc) << bytes;
    }
    // How many requests asked for path.
    int Requests(const std::string& path) {
        std::lock_guard lock(mutex);
        return int(std::count(requests.begin(), requests.end(), path));
    }

private:
    engine::TempFolder mTemp{"skyhop-packs"};

public:
    std::filesystem::path root = mTemp.path();
    servicestest::LocalHttpServer http;

private:
    std::mutex mutex;
    std::vector<std::string> requests;
};

// One pack for an archive: levels "<id>_1" … chained in order, each with a map text.
struct PackContent {
    Skyhop::PackArchive::Manifest manifest;
    std::vector<std::string> maps;
};

inline PackContent MakePack(const std::string& packId, int levels, const std::string& prefix = "") {
    PackContent pack;
    pack.manifest.Format = 1;
    pack.manifest.PackId = packId;
    const std::string series = prefix.empty() ? packId : prefix;
    for (int n = 1; n <= levels; ++n) {
        Skyhop::PackArchive::ManifestLevel level;
        level.id = series + "_" + std::to_string(n);
        level.number = n;
        level.nextLevel = n < levels ? series + "_" + std::to_string(n + 1) : "";
        level.levelName = "Course " + std::to_string(n);
        level.creatorName = "Maker " + std::to_string(n);
        char name[32];
        std::snprintf(name, sizeof name, "maps/%04d.json", n);
        level.map = name;
        pack.manifest.Levels.push_back(level);
        pack.maps.push_back(MapText(2 + n));
    }
    return pack;
}

// The zip bytes of a pack.
inline std::string ZipBytes(const PackContent& pack) {
    engine::TempFolder folder("skyhop-pack");
    const std::filesystem::path file = folder / "pack.zip";
    std::string error;
    EXPECT_TRUE(Skyhop::PackArchive::Write(file, pack.manifest, pack.maps, &error)) << error;
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A zip of exactly these entries (name, bytes), for archives the writer would never make.
inline std::string ZipOf(const std::vector<std::pair<std::string, std::string>>& entries) {
    engine::TempFolder folder("skyhop-raw");
    const std::filesystem::path file = folder / "raw.zip";
    int code = 0;
    zip_t* zip = zip_open(file.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    EXPECT_NE(zip, nullptr);
    for (const auto& [name, bytes] : entries) {
        zip_source_t* source = zip_source_buffer(zip, bytes.data(), bytes.size(), 0);
        EXPECT_GE(zip_file_add(zip, name.c_str(), source, ZIP_FL_OVERWRITE), 0);
    }
    EXPECT_EQ(zip_close(zip), 0);
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Publishes a pack's archive as packs/<id>-<version>.zip and returns its catalogue entry.
inline Skyhop::PackInfo Publish(ContentServer& server, const PackContent& pack, int version,
                                const std::string& name = "") {
    const std::string path = "packs/" + pack.manifest.PackId + "-" + std::to_string(version) + ".zip";
    server.Put(path, ZipBytes(pack));
    Skyhop::PackInfo info;
    info.id = pack.manifest.PackId;
    info.name = name.empty() ? pack.manifest.PackId : name;
    info.androidPath = info.iOSPath = server.Url("/" + path);
    info.version = version;
    info.initialLevelId = pack.manifest.Levels.empty() ? "" : pack.manifest.Levels.front().id;
    return info;
}

// Writes packs/catalogue.json with these packs; its address.
inline std::string PutCatalogue(ContentServer& server, const std::vector<Skyhop::PackInfo>& packs) {
    server.Put("packs/catalogue.json", engine::json::ToJson(Skyhop::PacksWrapper{packs}, true));
    return server.Url("/packs/catalogue.json");
}

// Every path under folder, relative, sorted ("a/", "a/b.json"); folders end with "/".
inline std::vector<std::string> Listing(const std::filesystem::path& folder) {
    std::vector<std::string> out;
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(folder, ec);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        std::string rel = std::filesystem::relative(it->path(), folder).generic_string();
        if (it->is_directory()) rel += "/";
        out.push_back(rel);
    }
    std::sort(out.begin(), out.end());
    return out;
}

using servicestest::PumpUntil;

// The result of a stream, waited for on the main-thread queue.
template <class T>
struct Outcome {
    std::optional<T> value;
    std::optional<engine::Error> error;
    bool done() const { return value || error; }
};

template <class T>
Outcome<T> Await(const engine::Single<T>& stream) {
    auto outcome = std::make_shared<Outcome<T>>();
    engine::Subscription s = stream.Subscribe([outcome](T v) { outcome->value = std::move(v); },
                                              [outcome](engine::Error e) { outcome->error = std::move(e); });
    EXPECT_TRUE(PumpUntil([&] { return outcome->done(); }));
    return *outcome;
}

// Fresh data and cache folders and clean services (the harness), a content server, remote config values.
class PacksTest : public ::testing::Test {
protected:
    PacksTest() { engine::MainThreadQueue::MarkMainThread(); }

    Skyhop::PackInfo Publish(const PackContent& pack, int version, const std::string& name = "") {
        return packstest::Publish(server, pack, version, name);
    }
    // Writes the catalogue of these packs and points the remote configuration at it.
    void PutCatalogue(const std::vector<Skyhop::PackInfo>& packs, int version) {
        config.levelPacksPath = packstest::PutCatalogue(server, packs);
        config.actualPacksVersion = version;
    }
    std::filesystem::path DataDir() const { return harness.dataDir(); }
    std::filesystem::path PacksRoot() const { return DataDir() / "ExternalCommunityLevels"; }

    engine::TestHarness harness;
    ContentServer server;
    FakeRemoteConfig config;
};

}  // namespace packstest
