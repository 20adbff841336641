#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/data/Files.h"
#include "engine/net/WebRequest.h"
#include "server/ContentServer.h"
#include "server/Publisher.h"
#include "server/SqliteReviewQueue.h"
#include "server/SqliteRunBoard.h"
#include "testing/TempFolder.h"

namespace servertest {

namespace fs = std::filesystem;

// A level map the game's parser takes: a floor, a finish block and a start.
inline std::string SampleMap(int variant = 0) {
    return R"({"CommonBlocks":[{"id":1,"x":0,"y":0,"z":0},{"id":1,"x":0,"y":0,"z":)" + std::to_string(1 + variant) +
           R"(}],"FinishBlocks":[{"id":7,"x":0,"y":1,"z":4}],"HurtBlocks":[],)"
           R"("StartPositionInfo":{"posX":0.5,"posY":2,"posZ":0.5,"rotY":90}})";
}

// A straight walk along z over floor blocks [0, length) with the finish on top of the last one; with gapFrom
// set, the floor is missing from there to length - 2, too far for any jump; with finish false, no finish.
inline std::string CourseMap(int length, int gapFrom = -1, bool finish = true) {
    std::string floor;
    for (int z = 0; z < length; ++z) {
        if (gapFrom >= 0 && z >= gapFrom && z < length - 2) continue;
        floor += std::string(floor.empty() ? "" : ",") + R"({"id":1,"x":0,"y":0,"z":)" + std::to_string(z) + "}";
    }
    const std::string finishBlock = R"({"id":7,"x":0,"y":1,"z":)" + std::to_string(length - 1) + "}";
    return R"({"CommonBlocks":[)" + floor + R"(],"FinishBlocks":[)" + (finish ? finishBlock : "") +
           R"(],"HurtBlocks":[],"StartPositionInfo":{"posX":0.5,"posY":2,"posZ":0.5,"rotY":0}})";
}

// A level file name: 32 lowercase hex digits and ".map".
inline std::string FileName(int n) {
    char hex[33];
    std::snprintf(hex, sizeof hex, "%032x", n);
    return std::string(hex) + ".map";
}

// One part of a multipart form.
struct Part {
    std::string name;
    std::string content;
    std::string filename;  // set: a file part
};

// The upload form as the upload plug-in sends it.
inline std::vector<Part> UploadParts(const std::string& map, const std::string& fileName,
                                     const std::string& nick = "Ann", const std::string& level = "First hop") {
    return {{"map", map, fileName},  {"fileName", fileName, ""}, {"nickName", nick, ""},
            {"levelName", level, ""}, {"description", "", ""},   {"folder", "2.1.0_Linux", ""}};
}

inline std::string Boundary() {
    return "----skyhop-test-boundary-7MA4YWxkTrZu0gW";
}

inline std::string MultipartBody(const std::vector<Part>& parts) {
    std::string body;
    for (const Part& p : parts) {
        body += "--" + Boundary() + "\r\nContent-Disposition: form-data; name=\"" + p.name + "\"";
        if (!p.filename.empty()) body += "; filename=\"" + p.filename + "\"\r\nContent-Type: application/octet-stream";
        body += "\r\n\r\n" + p.content + "\r\n";
    }
    return body + "--" + Boundary() + "--\r\n";
}

// A fresh root with its remote configuration and an empty catalogue, a review queue, and the server
// running on a free loopback port.
class ServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ::setenv("no_proxy", "127.0.0.1,localhost", 1);
        dir = mTemp.path();
        // Others may pass through to the root: an nginx in front serves it from workers run as nobody.
        fs::permissions(dir, fs::perms::group_exec | fs::perms::others_exec, fs::perm_options::add);
        root = dir / "root";
        fs::create_directories(root);
        auto opened = Skyhop::Server::SqliteReviewQueue::Open(dir / "review.db");
        ASSERT_TRUE(opened) << opened.error();
        queue = opened.value();
        auto board = Skyhop::Server::SqliteRunBoard::Open(dir / "review.db");
        ASSERT_TRUE(board) << board.error();
        runs = board.value();
        StartServer();
    }
    void TearDown() override {
        StopServer();
        queue.reset();
        runs.reset();
    }

    // The upload's record once the solver has judged it (it may still be solving when the answer went out).
    Skyhop::Server::UploadRecord Judged(std::int64_t id) {
        for (int i = 0; i < 2000; ++i) {
            auto r = queue->Get(id);
            if (r && r->verdict.verdict != Skyhop::Server::Verdict::Unchecked) return *r;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ADD_FAILURE() << "upload " << id << " was never judged";
        return {};
    }

    virtual Skyhop::Server::ServerOptions Options() {
        Skyhop::Server::ServerOptions o;
        o.root = root;
        o.port = 0;
        o.uploadsPerMinute = 0;
        return o;
    }

    void StartServer() {
        server = std::make_unique<Skyhop::Server::ContentServer>(Options(), queue, runs);
        std::string error;
        ASSERT_TRUE(server->Bind(&error)) << error;
        base = "http://127.0.0.1:" + std::to_string(server->Port());
        auto init = Skyhop::Server::InitRoot(root, base, "https://policy.test/skyhop");
        ASSERT_TRUE(init) << init.error();
        thread = std::thread([this] { server->Run(); });
        while (!server->Running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    void StopServer() {
        if (server) server->Stop();
        if (thread.joinable()) thread.join();
        server.reset();
    }

    engine::WebResponse Get(const std::string& path, std::vector<std::pair<std::string, std::string>> headers = {}) {
        auto request = engine::WebRequest::Get(base + path);
        for (auto& [name, value] : headers) request.SetHeader(name, value);
        return request.Perform();
    }
    engine::WebResponse Post(const std::vector<Part>& parts) {
        return engine::WebRequest::Post(base + Skyhop::Server::UploadPath, MultipartBody(parts),
                                        "multipart/form-data; boundary=" + Boundary())
            .Perform();
    }
    // Every file under the root, hidden ones too (but the publish lock), with its size: what a refusal must leave alone.
    std::vector<std::string> RootListing() const {
        std::vector<std::string> out;
        for (const auto& e : fs::recursive_directory_iterator(root)) {
            // The publish lock (an empty file in the private folder) is no content.
            if (e.path().filename() == "publish.lock" || e.path().filename() == ".skyhop") continue;
            out.push_back(fs::relative(e.path(), root).string() +
                          (e.is_regular_file() ? ":" + std::to_string(e.file_size()) : "/"));
        }
        std::sort(out.begin(), out.end());
        return out;
    }
    std::string Read(const fs::path& file) const {
        auto text = engine::Files::ReadText(file);
        return text ? text.value() : std::string();
    }

    engine::TempFolder mTemp{"skyhop-server"};
    fs::path dir, root;
    std::string base;
    std::shared_ptr<Skyhop::Server::SqliteReviewQueue> queue;
    std::shared_ptr<Skyhop::Server::SqliteRunBoard> runs;
    std::unique_ptr<Skyhop::Server::ContentServer> server;
    std::thread thread;
};

}  // namespace servertest
