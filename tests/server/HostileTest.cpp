// Hostile clients against the real server: the in-process ContentServer and, where its memory is
// measured, the skyhop-server program. Each sends what a careless or malicious client would and checks
// the status it gets, that the connection is closed where it must be, and that the server stays small and
// keeps answering others.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <functional>
#include <sstream>

#include "RawClient.h"
#include "ServerFixture.h"
#include "testing/CommandRun.h"
#include "tests/engine_net/TestServer.h"

extern char** environ;

namespace servertest {
namespace {

// Adds whole pieces until at least bytes long, so the result can run over by up to one piece less
// a byte. The piece must not be empty, or the loop would never end. "X-A: b\r\n" is 8 bytes, so
// 101 * 8 gives exactly 101 lines.
std::string Repeat(const std::string& piece, std::size_t bytes) {
    std::string out;
    out.reserve(bytes + piece.size());
    while (out.size() < bytes) out += piece;
    return out;
}

// The most a flood will send. A server that refuses in time stops it far earlier.
constexpr std::uint64_t HalfAGiB = 512ull * 1024 * 1024;

// The program under test: this build's, or another (a release build's) named in SKYHOP_SERVER_UNDER_TEST.
std::string ServerBin() {
    const char* other = std::getenv("SKYHOP_SERVER_UNDER_TEST");
    // A variable that is set but empty counts as not set.
    return other && *other ? other : SKYHOP_SERVER_BIN;
}

// The skyhop-server program serving a root on a port of its own, for the cases that measure its memory.
class ServerProgram {
public:
    // Starts the program and returns once its port takes a connection, or after about 10 s of
    // trying. It reports no failure itself: callers check pid and then ask for an answer.
    ServerProgram(const fs::path& root, const fs::path& db, const std::vector<std::string>& flags = {}) {
        port = engine::nettest::ClosedPort();
        std::vector<std::string> args = {ServerBin(), "--root", root.string(), "--port", std::to_string(port),
                                         "--db", db.string()};
        args.insert(args.end(), flags.begin(), flags.end());
        // Built after the flags are added, since growing args could move the strings these
        // pointers lead to.
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // Descriptor 2 is standard error; the child's log lines would otherwise mix with the
        // test's output.
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        // After a failed spawn the value of pid is not specified, so it is set to 0, which the
        // wait loop and the destructor take as no child.
        if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid = 0;
        posix_spawn_file_actions_destroy(&actions);
        for (int i = 0; i < 400 && pid > 0; ++i) {
            Raw probe(port);
            if (probe.Connected()) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
    }
    ~ServerProgram() {
        if (pid > 0) {
            ::kill(pid, SIGTERM);
            // Waiting reaps the child and makes sure that it has let go of its port and files
            // before the test goes on.
            int status = 0;
            ::waitpid(pid, &status, 0);
        }
    }
    // The program's peak resident memory so far, in bytes.
    std::uint64_t PeakBytes() const {
        // Linux lists the peak as VmHWM, in units of 1024 bytes. The label is 6 characters long
        // and stoull skips the blanks after it, so a line with 2048 kB gives 2097152. Being a
        // peak, it does not fall again, so one reading after a flood is enough.
        std::ifstream in("/proc/" + std::to_string(pid) + "/status");
        std::string line;
        while (std::getline(in, line))
            if (line.rfind("VmHWM:", 0) == 0) return std::stoull(line.substr(6)) * 1024;
        // No such line, for instance because the process is gone. SetUp rejects a baseline of 0
        // for this reason.
        return 0;
    }
    // Uses a fresh connection, so it shows that the program still accepts and serves others, not
    // just that an old connection lives.
    bool Answers() const {
        Raw probe(port);
        probe.Send("GET /remote-config.json HTTP/1.1\r\nHost: x\r\n\r\n");
        return StatusOf(probe.ReadAnswer(5)) == 200;
    }
    // Greater than 0 only while there is a child to signal and wait for.
    pid_t pid = 0;
    int port = 0;
};

class HostileProgramTest : public ServerTest {
protected:
    void SetUp() override {
        ServerTest::SetUp();
        // Has its own database file, apart from the fixture's review.db.
        program = std::make_unique<ServerProgram>(root, dir / "program.db");
        ASSERT_GT(program->pid, 0);
        ASSERT_TRUE(program->Answers());
        // Read after the first answer, so that the memory used to start up and serve once is not
        // charged to the flood.
        baseline = program->PeakBytes();
        ASSERT_GT(baseline, 0u);
    }
    void TearDown() override {
        // Stops the child before the base fixture tears down what the child was serving.
        program.reset();
        ServerTest::TearDown();
    }
    // Floods one connection with head followed by next() chunks (up to 512 MiB) and returns the answer;
    // the server must answer and close long before, and its peak memory stay within 64 MiB of where it
    // started.
    std::string FloodProgram(const std::string& head, const std::function<std::string()>& next) {
        Raw raw(program->port);
        EXPECT_TRUE(raw.Connected());
        // Makes the callback hand out head exactly once and next() from then on.
        bool first = true;
        const std::uint64_t sent = raw.Flood(
            [&] {
                if (first) {
                    first = false;
                    return head;
                }
                return next();
            },
            HalfAGiB);
        // The bound is 128 MiB and not the server's own limit, because the bytes sent include
        // those that the socket buffers took in and the server never read.
        EXPECT_LT(sent, HalfAGiB / 4) << "the server went on reading";
        bool closed = false;
        std::string answer = raw.ReadAll(5, &closed);
        EXPECT_TRUE(closed) << "the connection stays open after a refusal";
        // The allowance is half of what the flood may send at the bound above, so a server that
        // kept the bytes it read would show here.
        EXPECT_LT(program->PeakBytes(), baseline + 64ull * 1024 * 1024) << "peak resident memory grew";
        EXPECT_TRUE(program->Answers()) << "the server stopped answering others";
        return answer;
    }
    std::unique_ptr<ServerProgram> program;
    std::uint64_t baseline = 0;
};

TEST_F(HostileProgramTest, AHeaderLineThatNeverEndsIs431AndClosed) {
    // Holds no line end, so the header value just goes on growing, 64 KiB at a time.
    const std::string junk(64 * 1024, 'a');
    std::string answer = FloodProgram("GET /remote-config.json HTTP/1.1\r\nX-Long: ", [&] { return junk; });
    EXPECT_EQ(StatusOf(answer), 431) << HeadOf(answer);
}

TEST_F(HostileProgramTest, ARequestLineThatNeverEndsIs414AndClosed) {
    const std::string junk(64 * 1024, 'a');
    // The junk has neither a space nor a line end, so the server never gets past the request line.
    // That is why 414 is expected here and 431 for an endless header.
    std::string answer = FloodProgram("GET /", [&] { return junk; });
    EXPECT_EQ(StatusOf(answer), 414) << HeadOf(answer);
}

TEST_F(HostileProgramTest, HalfAGibibyteOfShortHeadersIs431AndClosed) {
    // Each line is short and complete, 8192 of them in a chunk, so no limit on a single line
    // applies; only the head as a whole is too large.
    const std::string headers = Repeat("X-A: b\r\n", 64 * 1024);
    std::string answer = FloodProgram("GET /remote-config.json HTTP/1.1\r\n", [&] { return headers; });
    EXPECT_EQ(StatusOf(answer), 431) << HeadOf(answer);
}

TEST_F(HostileProgramTest, AnUploadWithoutContentLengthIs411AndItsBytesAreNotKept) {
    const std::string junk(64 * 1024, 'x');
    // Names neither a Content-Length nor a Transfer-Encoding, so the server cannot tell where the
    // body ends and must refuse on the head alone.
    std::string answer = FloodProgram("POST /api/uploads HTTP/1.1\r\nHost: x\r\nContent-Type: multipart/form-data; "
                                      "boundary=" + Boundary() + "\r\n\r\n",
                                      [&] { return junk; });
    EXPECT_EQ(StatusOf(answer), 411) << HeadOf(answer);
    EXPECT_EQ(queue->Count(), 0);
}

TEST_F(HostileProgramTest, AChunkedUploadIsCutOffAtTheCapOnTheBytesRead) {
    // The chunk size is written in hex: 10000 is 65536, which matches the 0x10000 bytes that
    // follow. Each chunk is well formed and the closing chunk never comes, so only a count of the
    // bytes read can end this. The 4 MiB named in the answer is 64 such chunks.
    const std::string chunk = "10000\r\n" + std::string(0x10000, 'x') + "\r\n";
    std::string answer = FloodProgram("POST /api/uploads HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n"
                                      "Content-Type: multipart/form-data; boundary=" + Boundary() + "\r\n\r\n",
                                      [&] { return chunk; });
    EXPECT_EQ(StatusOf(answer), 413) << HeadOf(answer);
    EXPECT_NE(answer.find("4 MiB"), std::string::npos) << answer;
}

TEST_F(HostileProgramTest, AGzipBodyIsRefusedNotInflated) {
    // 1 MiB of a gzip stream of zeros would inflate to about 1 GiB; the server never inflates.
    std::string gz = "\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\x03" + std::string(1024 * 1024 - 10, '\0');
    Raw raw(program->port);
    raw.Send("POST /api/uploads HTTP/1.1\r\nHost: x\r\nContent-Encoding: gzip\r\nContent-Type: multipart/form-data; "
             "boundary=" + Boundary() + "\r\nContent-Length: " + std::to_string(gz.size()) + "\r\n\r\n");
    raw.Send(gz, 2);
    std::string answer = raw.ReadAll(5);
    EXPECT_EQ(StatusOf(answer), 415) << HeadOf(answer);
    // Either word in the answer would mean that the text of an internal exception had reached the
    // sender.
    EXPECT_EQ(answer.find("EXCEPTION"), std::string::npos) << answer;
    EXPECT_EQ(answer.find("bad_alloc"), std::string::npos) << answer;
    EXPECT_LT(program->PeakBytes(), baseline + 64ull * 1024 * 1024);
    EXPECT_TRUE(program->Answers());
}

TEST_F(HostileProgramTest, SixteenSlowClientsDoNotFreezeTheProgram) {
    std::vector<std::unique_ptr<Raw>> slow;
    // Each of the 32 connections stays open with one letter sent, which is a request line barely
    // begun.
    for (int i = 0; i < 32; ++i) {
        slow.push_back(std::make_unique<Raw>(program->port));
        ASSERT_TRUE(slow.back()->Send("G"));
    }
    // Each round adds one more letter per client and then asks for a file from a new connection.
    // The four rounds last about 2 s, so the clients are still within the program's default head
    // deadline of 10 s and are all waiting at once.
    for (int round = 0; round < 4; ++round) {
        for (auto& s : slow) s->Send("E");
        const auto start = Clock::now();
        EXPECT_TRUE(program->Answers());
        EXPECT_LT(Clock::now() - start, std::chrono::seconds(1));
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }
}

TEST_F(HostileProgramTest, ASecondServerOnATakenPortExitsNonZeroAndSaysSo) {
    // The second program gets a database of its own, so the port it shares with the first is what
    // stops it, not a lock on the file.
    auto second = engine::RunCommand(ServerBin() + " --root '" + root.string() + "' --db '" +
                                     (dir / "second.db").string() + "' --port " + std::to_string(program->port));
    EXPECT_NE(second.exitCode, 0) << second.out;
    EXPECT_NE(second.out.find("in use"), std::string::npos) << second.out;
    // The program must not announce that it serves before it has the port.
    EXPECT_EQ(second.out.find("serving"), std::string::npos) << second.out;
    EXPECT_TRUE(program->Answers());
}

TEST_F(HostileProgramTest, ThePlayScriptSaysWhenItsPortIsTaken) {
    // scripts/play runs the server on 8780 beside a game; here the game is a stand-in and 8780 is held.
    Skyhop::Server::ServerOptions holder;
    holder.root = root;
    holder.port = 8780;
    holder.logUploads = false;
    // Bound but never run: holding the port is enough to keep another server off it.
    Skyhop::Server::ContentServer taken(holder, queue);
    std::string error;
    taken.Bind(&error);  // held by something else already is as good
    // A made-up build tree with just the places the script uses: the real server by link, a
    // one-line shell script as the game, and an empty server root.
    const fs::path build = dir / "build";
    fs::create_directories(build / "server");
    fs::create_directories(build / "app");
    fs::create_directories(build / "server-root");
    fs::create_symlink(ServerBin(), build / "server/skyhop-server");
    // The stream is a temporary, so the file is written and closed at the end of this statement,
    // before the script is run.
    std::ofstream(build / "app/skyhop") << "#!/bin/sh\necho game ran\n";
    fs::permissions(build / "app/skyhop", fs::perms::owner_all);
    // Takes the display variables out of the script's environment, so the result does not depend
    // on whether the tests run on a desktop.
    auto play = engine::RunCommand("env -u DISPLAY -u WAYLAND_DISPLAY " + std::string(SKYHOP_SOURCE_DIR) +
                                   "/scripts/play '" + build.string() + "'");
    // A server that fails to start must not stop the game: the script reports it, runs the game
    // and still exits with 0.
    EXPECT_EQ(play.exitCode, 0) << play.out;
    EXPECT_NE(play.out.find("did not start"), std::string::npos) << play.out;
    EXPECT_NE(play.out.find("in use"), std::string::npos) << play.out;
    EXPECT_EQ(play.out.find("serves"), std::string::npos) << play.out;
    EXPECT_NE(play.out.find("game ran"), std::string::npos) << play.out;
}

// The in-process server, with short deadlines.
class HostileTest : public ServerTest {
protected:
    Skyhop::Server::ServerOptions Options() override {
        auto o = ServerTest::Options();
        // Short, so that the waits of 3 and 4 s below are long enough to see a deadline pass.
        // Cases that must finish before a deadline keep under 1.5 s.
        o.headSeconds = 1.5;
        o.bodySeconds = 1.5;
        o.logUploads = false;
        return o;
    }
    std::string Upload(const std::string& map, int n) { return MultipartBody(UploadParts(map, FileName(n))); }
    // The length is the caller's choice and need not match what is sent after it, so a test can
    // promise 64 MiB and send nothing.
    std::string UploadHead(std::size_t length) {
        return "POST /api/uploads HTTP/1.1\r\nHost: x\r\nContent-Type: multipart/form-data; boundary=" + Boundary() +
               "\r\nContent-Length: " + std::to_string(length) + "\r\n\r\n";
    }
};

TEST_F(HostileTest, SlowClientsAreClosedAtTheHeadDeadlineAndAProbeAnswersMeanwhile) {
    std::vector<std::unique_ptr<Raw>> slow;
    for (int i = 0; i < 16; ++i) {
        slow.push_back(std::make_unique<Raw>(server->Port()));
        // The request line is complete but the head is not, so each connection is waiting for more
        // headers.
        ASSERT_TRUE(slow.back()->Send("GET /remote-config.json HTTP/1.1\r\n"));
    }
    const auto start = Clock::now();
    // Ends at 1.2 s, before the 1.5 s deadline, so that the slow clients are still being held
    // while each probe is timed.
    while (Clock::now() - start < std::chrono::milliseconds(1200)) {
        for (auto& s : slow) s->Send("X");  // one header byte at a time, each connection
        const auto asked = Clock::now();
        auto probe = Get("/remote-config.json");
        EXPECT_EQ(probe.status, 200);
        EXPECT_LT(Clock::now() - asked, std::chrono::milliseconds(500));
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    // The head deadline holds however the bytes trickle in.
    for (auto& s : slow) EXPECT_TRUE(s->ClosedBy(3));
}

TEST_F(HostileTest, AnIdleConnectionIsClosedWithoutAnAnswer) {
    Raw idle(server->Port());
    bool closed = false;
    // Not one byte was sent, so there is no request to answer and a 408 would be wrong here;
    // compare the next test.
    EXPECT_EQ(idle.ReadAll(4, &closed), "");
    EXPECT_TRUE(closed);
    // Kept alive after an answer and then silent: closed the same way.
    Raw kept(server->Port());
    ASSERT_TRUE(kept.Send("GET /remote-config.json HTTP/1.1\r\nHost: x\r\n\r\n"));
    ASSERT_EQ(StatusOf(kept.ReadAnswer(5)), 200);
    // Reading on after the full answer must give nothing more, only the close.
    EXPECT_EQ(kept.ReadAll(4, &closed), "");
    EXPECT_TRUE(closed);
}

TEST_F(HostileTest, ARequestBegunAndNotFinishedByItsDeadlineIs408AndClosed) {
    const std::string body = Upload(SampleMap(), 1);
    const struct {
        const char* what;
        std::string sent;
    } cases[] = {
        {"half a request line", "GET /remote-con"},
        {"a head without its end", "GET /remote-config.json HTTP/1.1\r\nHost: x\r\nAcc"},
        {"a body cut short", UploadHead(body.size()) + body.substr(0, 10)},
        {"a second request begun on a kept connection",
         "GET /remote-config.json HTTP/1.1\r\nHost: x\r\n\r\nGET /"},
    };
    for (const auto& c : cases) {
        Raw raw(server->Port());
        ASSERT_TRUE(raw.Send(c.sent)) << c.what;
        std::string answer = raw.ReadAll(4);
        // The label decides the path here: the case with "kept" in its text has a good answer
        // before the 408, so the wording must stay in step with this check.
        if (std::string(c.what).find("kept") != std::string::npos) {
            ASSERT_EQ(StatusOf(answer), 200) << c.what;
            // Searching from position 1 skips the status line of the first answer and finds that
            // of the second. If there is no second answer, substr throws and the test fails.
            answer = answer.substr(answer.find("HTTP/1.1 ", 1));
        }
        EXPECT_EQ(StatusOf(answer), 408) << c.what << ": " << answer;
        EXPECT_NE(HeadOf(answer).find("Connection: close"), std::string::npos) << c.what;
        bool closed = false;
        // A separate read, to learn whether the end of the stream follows the answer.
        raw.ReadAll(1, &closed);
        EXPECT_TRUE(closed) << c.what;
    }
    // The body that was cut short must not have been queued.
    EXPECT_EQ(queue->Count(), 0);
}

TEST_F(HostileTest, KeepAliveHasNoRequestCap) {
    Raw raw(server->Port());
    // Twenty requests on one connection. The answers must carry no Keep-Alive header, which could
    // state a limit, and no word of closing.
    for (int i = 0; i < 20; ++i) {
        ASSERT_TRUE(raw.Send("GET /remote-config.json HTTP/1.1\r\nHost: x\r\n\r\n"));
        std::string answer = raw.ReadAnswer(5);
        ASSERT_EQ(StatusOf(answer), 200) << i;
        EXPECT_EQ(HeadOf(answer).find("Keep-Alive"), std::string::npos) << HeadOf(answer);
        EXPECT_EQ(HeadOf(answer).find("close"), std::string::npos) << HeadOf(answer);
    }
}

TEST_F(HostileTest, AnHttp10ClientIsToldWhetherTheConnectionStaysOpen) {
    const struct {
        const char* connection;
        const char* answered;
        bool stays;
    } cases[] = {{"keep-alive", "Connection: keep-alive", true}, {"", "Connection: close", false}};
    for (const auto& c : cases) {
        Raw raw(server->Port());
        const std::string header = *c.connection ? std::string("Connection: ") + c.connection + "\r\n" : "";
        ASSERT_TRUE(raw.Send("GET /remote-config.json HTTP/1.0\r\n" + header + "\r\n"));
        const std::string answer = raw.ReadAnswer(5);
        EXPECT_EQ(StatusOf(answer), 200) << c.answered;
        EXPECT_NE(HeadOf(answer).find(c.answered), std::string::npos) << HeadOf(answer);
        bool closed = false;
        // Half a second is enough to see a close and well under the 1.5 s deadline, so a kept
        // connection is not yet closed for being idle.
        raw.ReadAll(0.5, &closed);
        EXPECT_EQ(closed, !c.stays) << c.answered;
        // Only the kept connection can take the second request below.
        if (!c.stays) continue;
        ASSERT_TRUE(raw.Send("GET /remote-config.json HTTP/1.0\r\n" + header + "\r\n"));
        EXPECT_EQ(StatusOf(raw.ReadAnswer(5)), 200) << "a second request on the kept connection";
    }
}

TEST_F(HostileTest, TooManyHeaderLinesAre431) {
    Raw raw(server->Port());
    // 101 header lines come to just 808 bytes, so it is their number that is refused and not their
    // size.
    raw.Send("GET /remote-config.json HTTP/1.1\r\n" + Repeat("X-A: b\r\n", 101 * 8) + "\r\n");
    bool closed = false;
    std::string answer = raw.ReadAll(3, &closed);
    EXPECT_EQ(StatusOf(answer), 431) << HeadOf(answer);
    EXPECT_TRUE(closed);
}

TEST_F(HostileTest, AChunkedUploadWithinTheCapIsTaken) {
    const std::string body = Upload(SampleMap(), 2);
    std::ostringstream framed;
    // Cuts the body into chunks of up to 100 bytes, each led by its size in hex. A body of 250
    // bytes goes out as 64, 64 and 32, since the last chunk holds 50 bytes; substr shortens that
    // last piece by itself.
    for (std::size_t at = 0; at < body.size(); at += 100)
        framed << std::hex << std::min<std::size_t>(100, body.size() - at) << "\r\n" << body.substr(at, 100) << "\r\n";
    // The chunk of size zero ends the body. Without it the server would wait until the body
    // deadline.
    framed << "0\r\n\r\n";
    Raw raw(server->Port());
    raw.Send("POST /api/uploads HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\nContent-Type: multipart/form-data; "
             "boundary=" + Boundary() + "\r\n\r\n" + framed.str());
    std::string answer = raw.ReadAnswer(15);
    EXPECT_EQ(StatusOf(answer), 201) << answer;
    EXPECT_EQ(queue->Count(), 1);
}

TEST_F(HostileTest, ADeclaredLengthOverTheCapIsRefusedAtOnce) {
    Raw raw(server->Port());
    // Only the head is sent. A server that waited for the body would answer 408 at the deadline,
    // so 413 shows that the declared length alone was enough.
    raw.Send(UploadHead(64 * 1024 * 1024));
    std::string answer = raw.ReadAll(3);
    EXPECT_EQ(StatusOf(answer), 413) << answer;
}

TEST_F(HostileTest, AnUploadFollowedByAHalfCloseIsAnswered) {
    const std::string body = Upload(SampleMap(), 3);
    Raw raw(server->Port());
    ASSERT_TRUE(raw.Send(UploadHead(body.size()) + body));
    ::shutdown(raw.Fd(), SHUT_WR);
    // After the half close the server reads an end of stream behind a complete body. It must not
    // take this for a client that has gone, but store the upload, answer, and then close.
    bool closed = false;
    std::string answer = raw.ReadAll(15, &closed);
    EXPECT_EQ(StatusOf(answer), 201) << answer;
    EXPECT_EQ(queue->Count(), 1);
}

TEST_F(HostileTest, ALinkToTheHiddenQueueIsNotServed) {
    fs::create_directories(root / ".skyhop");
    std::ofstream(root / ".skyhop/review.db") << "queue";
    fs::create_directories(root / "sub");
    // A relative link is resolved from the folder it lies in, so ../ leads from sub back to the
    // root. One link goes to the hidden file and the next to its folder, so a check of the
    // requested path alone would find nothing hidden in either.
    fs::create_symlink("../.skyhop/review.db", root / "sub/db.bin");
    fs::create_symlink("../.skyhop", root / "sub/hidden");
    fs::create_symlink("packs/catalogue.json", root / "alias.json");
    EXPECT_EQ(Get("/sub/db.bin").status, 404);
    EXPECT_EQ(Get("/sub/hidden/review.db").status, 404);
    EXPECT_EQ(Get("/alias.json").status, 200);  // a link to a public file is still served
}

TEST_F(HostileTest, ARangeInAnotherUnitOrBackwardsGetsTheWholeFile) {
    const std::string whole = Read(root / "remote-config.json");
    // The numbers asked for below go up to 5, so they all lie inside the file. That rules out its
    // size as the reason for a range being ignored.
    ASSERT_GT(whole.size(), 6u);
    // Another unit, an end before the start, letters for numbers, and two ranges at once. Each is
    // ignored rather than refused, so the answer is 200 with the full body.
    for (const char* range : {"units=0-1", "bytes=5-3", "bytes=a-b", "bytes=0-1,3-4"}) {
        auto r = Get("/remote-config.json", {{"Range", range}});
        EXPECT_EQ(r.status, 200) << range;
        EXPECT_EQ(r.body, whole) << range;
    }
    // A plain range on the same file still works, so the answers above are not due to ranges being
    // switched off.
    EXPECT_EQ(Get("/remote-config.json", {{"Range", "bytes=0-1"}}).status, 206);
}

TEST_F(HostileTest, NamesMadeOfInvisibleCharactersAreBlank) {
    // The length is given for the first name because the string would otherwise end at its first
    // zero byte and be empty.
    for (const std::string& blank : {std::string("\0\0", 2), std::string("\xc2\xa0\xc2\xa0"), std::string("\xe2\x80\x8b"),
                                     std::string("\xef\xbb\xbf \xe3\x80\x80")}) {
        auto response = Post(UploadParts(SampleMap(), FileName(9), blank));
        EXPECT_EQ(response.status, 400) << response.body;
        EXPECT_NE(response.body.find("empty"), std::string::npos) << response.body;
    }
    // The literal is split because A is a hex digit and would be read as part of the escape before
    // it. A blank in front of real letters does not make a name empty.
    EXPECT_EQ(Post(UploadParts(SampleMap(), FileName(9), "\xc2\xa0" "Ann")).status, 201);
    // Only the last upload counts; the refused ones left nothing in the queue.
    EXPECT_EQ(queue->Count(), 1);
}

TEST_F(HostileTest, ABindToATakenPortFailsWithAReason) {
    Skyhop::Server::ServerOptions o = Options();
    o.port = server->Port();
    Skyhop::Server::ContentServer second(o, queue);
    std::string error;
    // Bind must report the failure through its result and the error text, and the server already
    // on the port must go on answering.
    EXPECT_FALSE(second.Bind(&error));
    EXPECT_NE(error.find("in use"), std::string::npos) << error;
    EXPECT_EQ(Get("/remote-config.json").status, 200);
}

// A queue that fails with an exception whose text must not reach the sender.
class ThrowingQueue : public Skyhop::Server::IReviewQueue {
public:
    using State = std::optional<Skyhop::Server::UploadState>;
    using Verdict = std::optional<Skyhop::Server::Verdict>;
    // Throws instead of returning a failed Result, so the test reaches the path where the server
    // itself has to catch something unexpected.
    engine::Result<Skyhop::Server::AddedUpload> Add(const Skyhop::Server::NewUpload&, std::int64_t) override {
        throw std::runtime_error("secret-internal-detail");
    }
    // This and the methods below give empty or false answers without throwing, so Add is the one
    // call that can raise the exception.
    std::vector<Skyhop::Server::UploadRecord> List(State, Verdict) override { return {}; }
    std::optional<Skyhop::Server::UploadRecord> Get(std::int64_t) override { return std::nullopt; }
    bool SetState(std::int64_t, Skyhop::Server::UploadState, const std::string&) override { return false; }
    bool SetVerdict(std::int64_t, const Skyhop::Server::UploadVerdict&) override { return false; }
    bool MarkPublished(const std::vector<std::int64_t>&, const std::string&) override { return false; }
    std::int64_t Count() override { return 0; }
    engine::Result<std::vector<Skyhop::Server::UploadRecord>> ListChecked(State, Verdict) override {
        return std::vector<Skyhop::Server::UploadRecord>();
    }
    engine::Result<std::optional<Skyhop::Server::UploadRecord>> GetChecked(std::int64_t) override {
        return std::optional<Skyhop::Server::UploadRecord>();
    }
    engine::Result<bool> SetStateChecked(std::int64_t, Skyhop::Server::UploadState, const std::string&) override {
        return false;
    }
    engine::Result<bool> MarkPublishedChecked(const std::vector<std::int64_t>&, const std::string&) override {
        return false;
    }
    engine::Result<std::unique_ptr<Skyhop::Server::PublishHold>> HoldPublishLock() override {
        return engine::Result<std::unique_ptr<Skyhop::Server::PublishHold>>::Failure("not a real queue");
    }
};

TEST_F(HostileTest, AFailureInsideTheServerIs500WithoutItsText) {
    Skyhop::Server::ServerOptions o = Options();
    Skyhop::Server::ContentServer failing(o, std::make_shared<ThrowingQueue>());
    std::string error;
    ASSERT_TRUE(failing.Bind(&error)) << error;
    // Run() keeps its thread until Stop(), so it gets one of its own. From here to the join the
    // checks are EXPECT: an ASSERT would leave early and destroy a thread that can still be
    // joined, which ends the whole test program.
    std::thread running([&] { failing.Run(); });
    while (!failing.Running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const std::string body = Upload(SampleMap(), 4);
    Raw raw(failing.Port());
    raw.Send(UploadHead(body.size()) + body);
    std::string answer = raw.ReadAnswer(10);
    EXPECT_EQ(StatusOf(answer), 500) << answer;
    // The 500 must not carry the text thrown by Add.
    EXPECT_EQ(answer.find("secret-internal-detail"), std::string::npos) << answer;
    EXPECT_EQ(answer.find("EXCEPTION"), std::string::npos) << answer;
    // The connection and the server go on.
    raw.Send("GET /remote-config.json HTTP/1.1\r\nHost: x\r\n\r\n");
    EXPECT_NE(StatusOf(raw.ReadAnswer(5)), 0);
    // Stop comes before join, since Run() would not return otherwise, and both come before failing
    // is destroyed, because the thread uses it by reference.
    failing.Stop();
    running.join();
}

class BodyBudgetTest : public HostileTest {
protected:
    Skyhop::Server::ServerOptions Options() override {
        auto o = HostileTest::Options();
        // Room for one upload of 4 MiB but not for two, which would need 8 MiB.
        o.maxBodyBytesInFlight = 5 * 1024 * 1024;
        return o;
    }
};

TEST_F(BodyBudgetTest, SlowUploadsHoldNoMoreThanTheBodyBudget) {
    Raw slow(server->Port());
    slow.Send(UploadHead(4 * 1024 * 1024) + "--");  // holds 4 MiB of the budget until its deadline
    // Gives the server time to read the first head and set its bytes aside before the second
    // upload asks.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    Raw second(server->Port());
    second.Send(UploadHead(4 * 1024 * 1024));
    // Read for 1 s at most, which is before the first upload's deadline of 1.5 s, so the budget is
    // still taken when the answer comes.
    std::string answer = second.ReadAll(1);
    EXPECT_EQ(StatusOf(answer), 503) << answer;
    EXPECT_NE(answer.find("busy"), std::string::npos) << answer;
    EXPECT_EQ(Get("/remote-config.json").status, 200);  // downloads go on
    EXPECT_TRUE(slow.ClosedBy(4));
    // The closed upload's share must be given back before the next post, which then succeeds and
    // shows that the budget is not lost for good.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(Post(UploadParts(SampleMap(), FileName(5))).status, 201);
}

// At most three connections from one address: the fourth is told and closed, loopback included.
class ConnectionCapTest : public HostileTest {
protected:
    Skyhop::Server::ServerOptions Options() override {
        auto o = HostileTest::Options();
        // Counts the connections open at once, not the requests made on them.
        o.maxConnectionsPerAddress = 3;
        return o;
    }
};

TEST_F(ConnectionCapTest, AnAddressPastItsCapIs503AndClosedUntilOneOfItsConnectionsEnds) {
    const std::string get = "GET /remote-config.json HTTP/1.1\r\nHost: x\r\n\r\n";
    std::vector<std::unique_ptr<Raw>> held;
    for (int i = 0; i < 3; ++i) {
        held.push_back(std::make_unique<Raw>(server->Port()));
        ASSERT_TRUE(held.back()->Send(get));
        // Waiting for each answer makes sure that the server has accepted and counted the
        // connection before the next one is opened.
        ASSERT_EQ(StatusOf(held.back()->ReadAnswer(5)), 200) << i;
    }
    Raw fourth(server->Port());
    fourth.Send(get);
    bool closed = false;
    const std::string refused = fourth.ReadAll(3, &closed);
    // The refusal is a real answer with a reason, not just a dropped connection.
    EXPECT_EQ(StatusOf(refused), 503) << refused;
    EXPECT_NE(refused.find("too many connections from this address"), std::string::npos) << refused;
    EXPECT_TRUE(closed);
    // The held ones go on, and once one ends its place is free again.
    ASSERT_TRUE(held[0]->Send(get));
    EXPECT_EQ(StatusOf(held[0]->ReadAnswer(5)), 200);
    // Destroys the third client and so ends its connection; the server then needs a moment to
    // notice.
    held.pop_back();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    Raw again(server->Port());
    ASSERT_TRUE(again.Send(get));
    EXPECT_EQ(StatusOf(again.ReadAnswer(5)), 200);
}

// The limits given to the program as flags are the ones it applies.
TEST_F(HostileTest, TheServingLimitsGivenAsFlagsAreApplied) {
    // Each flag is set low enough for one of the checks below to reach it, and the program has a
    // database file of its own.
    ServerProgram program(root, dir / "flags.db",
                          {"--io-threads", "1", "--max-request-line", "64", "--max-connections-per-address",
                           "2", "--head-seconds", "1"});
    ASSERT_GT(program.pid, 0);
    {
        Raw longLine(program.port);
        // This request line is 114 bytes, over the limit of 64, while the one for
        // remote-config.json is 32 and passes. The block ends the connection, which matters
        // because just two are allowed.
        longLine.Send("GET /" + std::string(100, 'a') + " HTTP/1.1\r\nHost: x\r\n\r\n");
        EXPECT_EQ(StatusOf(longLine.ReadAll(3)), 414);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(200));  // that connection's place is free again
    // Takes the first of the two places with a head that is never finished, and holds it until the
    // 1 s deadline.
    Raw begun(program.port);
    begun.Send("GET /remote-config.json HTTP/1.1\r\nHo");
    const auto asked = Clock::now();
    // Takes the second place and stays open after its answer, so the third client is one too many.
    Raw second(program.port);
    second.Send("GET /remote-config.json HTTP/1.1\r\nHost: x\r\n\r\n");
    EXPECT_EQ(StatusOf(second.ReadAnswer(5)), 200);
    Raw third(program.port);
    third.Send("GET /remote-config.json HTTP/1.1\r\nHost: x\r\n\r\n");
    EXPECT_EQ(StatusOf(third.ReadAll(3)), 503);
    EXPECT_EQ(StatusOf(begun.ReadAll(4)), 408);
    EXPECT_LT(Clock::now() - asked, std::chrono::seconds(3));  // the 1 s head deadline, not the default 10 s
}

TEST_F(HostileTest, ServingLimitsOutOfRangeAreRefusedWithTheReason) {
    const struct {
        // says is a piece of text that the message must contain, so that the user learns which
        // flag or value is wrong.
        std::string flags, says;
    } cases[] = {
        {"--io-threads 0", "--io-threads"},
        {"--head-seconds 0", "--head-seconds"},
        {"--max-connections-per-address -1", "--max-connections-per-address"},
        {"--max-head lots", "lots"},
        {"--max-request-line 64KiB --max-head 32KiB", "cannot exceed --max-head"},
    };
    for (const auto& c : cases) {
        // The flags are added without quotes, so the shell splits them into separate arguments.
        auto run = engine::RunCommand(ServerBin() + " --root '" + root.string() + "' --db '" +
                                      (dir / "bad.db").string() + "' --port 0 " + c.flags);
        EXPECT_NE(run.exitCode, 0) << c.flags;
        EXPECT_NE(run.out.find(c.says), std::string::npos) << c.flags << ": " << run.out;
        // The program must stop at the bad value, before it says that it serves.
        EXPECT_EQ(run.out.find("serving"), std::string::npos) << c.flags << ": " << run.out;
    }
}

}  // namespace
}  // namespace servertest
