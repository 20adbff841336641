// File bodies against the real server with one I/O thread: a file many times the socket buffers comes
// whole and in ranges over one kept-alive connection, a client that stops reading holds no thread, and the
// thread's cache of opened files never answers for a file that has changed on disk.
#include <sys/stat.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <random>

#include "RawClient.h"
#include "ServerFixture.h"

namespace servertest {
namespace {

using Clock = std::chrono::steady_clock;

class FileBodyTest : public ServerTest {
protected:
    Skyhop::Server::ServerOptions Options() override {
        auto o = ServerTest::Options();
        o.ioThreads = 1;
        o.writeSeconds = 1.5;
        o.logUploads = false;
        return o;
    }
    // Random bytes at root/name; they are also kept in `bytes`.
    void WriteFile(const std::string& name, std::size_t size) {
        std::mt19937_64 random(size);
        bytes.resize(size);
        for (std::size_t i = 0; i < size; i += 8) {
            const std::uint64_t v = random();
            std::memcpy(bytes.data() + i, &v, std::min<std::size_t>(8, size - i));
        }
        std::ofstream(root / name, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(size));
    }
    static std::string BodyOf(const std::string& answer) {
        const auto at = answer.find("\r\n\r\n");
        return at == std::string::npos ? std::string() : answer.substr(at + 4);
    }
    static std::string Ask(const std::string& path, const std::string& extra = "",
                           const char* method = "GET") {
        return std::string(method) + " " + path + " HTTP/1.1\r\nHost: x\r\n" + extra + "\r\n";
    }
    std::string bytes;
};

// Past what the loopback's send and receive buffers hold together, so the server must wait for the socket.
constexpr std::size_t BigFile = 40u * 1024 * 1024;

TEST_F(FileBodyTest, ALargeArchiveComesWholeAndInRangesOverOneKeptConnection) {
    WriteFile("packs/big-1.zip", BigFile);
    Raw raw(server->Port());
    ASSERT_TRUE(raw.Send(Ask("/packs/big-1.zip")));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the server fills the socket and waits
    const std::string whole = raw.ReadAnswer(30);
    ASSERT_EQ(StatusOf(whole), 200) << HeadOf(whole);
    EXPECT_NE(HeadOf(whole).find("Cache-Control: public, max-age=31536000, immutable"), std::string::npos);
    EXPECT_TRUE(BodyOf(whole) == bytes) << "the body differs from the file";

    const std::string size = std::to_string(BigFile);
    const struct {
        std::string range;
        std::size_t first, length;
    } ranges[] = {
        {"bytes=0-0", 0, 1},
        {"bytes=1000000-8999999", 1000000, 8000000},
        {"bytes=-5", BigFile - 5, 5},
        {"bytes=" + std::to_string(BigFile - 100) + "-99999999999", BigFile - 100, 100},
    };
    for (const auto& r : ranges) {
        ASSERT_TRUE(raw.Send(Ask("/packs/big-1.zip", "Range: " + r.range + "\r\n")));
        const std::string part = raw.ReadAnswer(30);
        ASSERT_EQ(StatusOf(part), 206) << r.range << ": " << HeadOf(part);
        EXPECT_NE(HeadOf(part).find("Content-Range: bytes " + std::to_string(r.first) + "-" +
                                    std::to_string(r.first + r.length - 1) + "/" + size),
                  std::string::npos)
            << HeadOf(part);
        EXPECT_TRUE(BodyOf(part) == bytes.substr(r.first, r.length)) << r.range;
    }
    // A HEAD says the length and sends none of it: the next answer on the connection is whole.
    ASSERT_TRUE(raw.Send(Ask("/packs/big-1.zip", "", "HEAD") + Ask("/remote-config.json")));
    std::string head;
    for (int i = 0; i < 50 && head.find("\r\n\r\n") == std::string::npos; ++i) head += raw.ReadAll(0.1);
    EXPECT_EQ(StatusOf(head), 200);
    EXPECT_NE(HeadOf(head).find("Content-Length: " + size), std::string::npos) << HeadOf(head);
    const std::string after = head.substr(head.find("\r\n\r\n") + 4) + raw.ReadAll(1);
    EXPECT_EQ(StatusOf(after), 200) << after.substr(0, 200);
    EXPECT_EQ(BodyOf(after), Read(root / "remote-config.json"));
}

TEST_F(FileBodyTest, AClientThatStopsReadingMidArchiveHoldsNoThreadAndIsClosedAtTheWriteDeadline) {
    WriteFile("packs/big-1.zip", BigFile);
    Raw stalled(server->Port());
    ASSERT_TRUE(stalled.Send(Ask("/packs/big-1.zip")));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // The only I/O thread answers others while the stalled answer waits for its socket.
    for (int i = 0; i < 3; ++i) {
        const auto asked = Clock::now();
        Raw probe(server->Port());
        ASSERT_TRUE(probe.Send(Ask("/remote-config.json")));
        EXPECT_EQ(StatusOf(probe.ReadAnswer(5)), 200);
        EXPECT_LT(Clock::now() - asked, std::chrono::milliseconds(500));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2000));  // past the 1.5 s write deadline
    bool closed = false;
    const std::string got = stalled.ReadAll(5, &closed);
    EXPECT_TRUE(closed);
    EXPECT_LT(got.size(), BigFile) << "the whole file went out to a client that read none of it";
}

TEST_F(FileBodyTest, TheCacheNeverAnswersForAFileThatChanged) {
    fs::create_directories(root / ".skyhop");
    std::ofstream(root / ".skyhop/secret.json") << "{\"secret\":1}";
    std::ofstream(root / "doc.json") << "{\"v\":1}";
    fs::create_symlink("doc.json", root / "alias.json");
    // A file put in place with the same size and modification time as the one it replaces.
    auto renameIn = [&](const std::string& name, const std::string& text) {
        struct stat before {};
        ASSERT_EQ(::stat((root / name).c_str(), &before), 0);
        std::ofstream(root / "staged.tmp") << text;
        const timespec times[2] = {before.st_atim, before.st_mtim};
        ASSERT_EQ(::utimensat(AT_FDCWD, (root / "staged.tmp").c_str(), times, 0), 0);
        fs::rename(root / "staged.tmp", root / name);
    };
    const struct {
        const char* what;
        std::function<void()> change;
        std::string path;
        int status;
        std::string body;
    } steps[] = {
        {"first asked", [] {}, "/doc.json", 200, "{\"v\":1}"},
        {"asked again", [] {}, "/doc.json", 200, "{\"v\":1}"},
        {"renamed in, same size and time", [&] { renameIn("doc.json", "{\"v\":2}"); }, "/doc.json", 200,
         "{\"v\":2}"},
        {"rewritten in place, longer", [&] { std::ofstream(root / "doc.json") << "{\"v\":33}"; }, "/doc.json",
         200, "{\"v\":33}"},
        {"through a link", [] {}, "/alias.json", 200, "{\"v\":33}"},
        {"the link now leads to a hidden file",
         [&] {
             fs::create_symlink(".skyhop/secret.json", root / "link.tmp");
             fs::rename(root / "link.tmp", root / "alias.json");
         },
         "/alias.json", 404, ""},
        {"removed", [&] { fs::remove(root / "doc.json"); }, "/doc.json", 404, ""},
    };
    // One connection, so one I/O thread and its cache, answers every step.
    Raw raw(server->Port());
    for (const auto& step : steps) {
        step.change();
        ASSERT_TRUE(raw.Send(Ask(step.path))) << step.what;
        const std::string answer = raw.ReadAnswer(5);
        EXPECT_EQ(StatusOf(answer), step.status) << step.what << ": " << answer;
        if (step.status == 200) EXPECT_EQ(BodyOf(answer), step.body) << step.what;
        EXPECT_EQ(answer.find("secret"), std::string::npos) << step.what;
    }
}

}  // namespace
}  // namespace servertest
