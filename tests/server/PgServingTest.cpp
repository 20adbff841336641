// Several servers on one PostgreSQL queue, as production runs them: what one takes in the others and the
// review commands see, and publish's lock keeps two publishes from different machines apart.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <future>

#include "PgServer.h"
#include "ServerFixture.h"
#include "engine/data/Json.h"
#include "server/PgReviewQueue.h"
#include "testing/CommandRun.h"
#include "testing/TempFolder.h"
#include "tests/engine_net/TestServer.h"

// posix_spawn takes the child's environment as an argument. Passing this process's own also hands
// on the no_proxy value that SetUp sets.
extern char** environ;

namespace servertest {
namespace {

using namespace Skyhop::Server;

// Each test gets a new database on the shared PostgreSQL server and its own temporary folder, so
// queue rows and files from one test are not seen by the next.
class PgServingTest : public ::testing::Test {
protected:
    void SetUp() override {
        ::setenv("no_proxy", "127.0.0.1,localhost", 1);
        std::string why;
        // When this is nullptr the skip keeps the test body from running, but TearDown still runs
        // and finds no servers to stop.
        pg = PgServer::Shared(&why);
        if (!pg) GTEST_SKIP() << "PostgreSQL store not tested: " << why;
        db = pg->NewDatabase();
        // NewDatabase gives an empty string when CREATE DATABASE fails. Stopping here keeps an
        // empty address from reaching the servers and commands.
        ASSERT_FALSE(db.empty());
        dir = mTemp.path();
    }
    // All servers are stopped and waited for before the fixture's members, the temporary folder
    // with their root among them, are destroyed.
    void TearDown() override {
        for (pid_t pid : servers) {
            ::kill(pid, SIGTERM);
            int status = 0;
            ::waitpid(pid, &status, 0);
        }
    }
    fs::path Root(const std::string& name, const std::string& base) {
        const fs::path root = dir / name;
        fs::create_directories(root);
        // base is the address the root is set up with. It need not belong to the server asked
        // first: the shared-root test gives B's address while A serves the same folder.
        EXPECT_TRUE(InitRoot(root, base, "https://policy.test/skyhop"));
        return root;
    }
    // Starts skyhop-server on root and the queue; its address once it answers.
    std::string StartServer(const fs::path& root, int port) {
        std::vector<std::string> args = {
            SKYHOP_SERVER_BIN,      "--root", root.string(), "--port", std::to_string(port), "--db", db,
            "--uploads-per-minute", "0"};
        // These pointers lead into the strings of args, so args must not change or go away before
        // posix_spawn returns. The list must end in a null pointer.
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        pid_t pid = 0;
        EXPECT_EQ(posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ), 0);
        // Noted before the wait below, so TearDown also stops a server that never answers.
        servers.push_back(pid);
        const std::string base = "http://127.0.0.1:" + std::to_string(port);
        // Up to 400 tries with 25 ms between them, so a silent server costs at least 10 s. The
        // first good answer ends the wait, and a caller can send requests straight away.
        for (int i = 0; i < 400; ++i) {
            if (engine::WebRequest::Get(base + "/remote-config.json").Perform().Ok()) return base;
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
        // This marks the test as failed without leaving it. The address is still returned, and the
        // caller's own checks then fail on it.
        ADD_FAILURE() << "the server on " << port << " never answered";
        return base;
    }
    // Runs one command of the server program against the same queue and root as the servers. The
    // single quotes keep the shell from reading the "?" in the database address or splitting a
    // value at a space, so no argument may contain a single quote.
    engine::CommandRun Program(std::vector<std::string> args, const fs::path& root) {
        args.insert(args.end(), {"--root", root.string(), "--db", db});
        std::string command = SKYHOP_SERVER_BIN;
        for (const std::string& a : args) command += " '" + a + "'";
        return engine::RunCommand(command);
    }
    // Map, file name and level name all follow from n. The same n sent twice is therefore the same
    // upload, and another n is a new one.
    static engine::WebResponse Upload(const std::string& base, int n) {
        return engine::WebRequest::Post(
                   base + UploadPath,
                   MultipartBody(UploadParts(SampleMap(n), FileName(n), "Ann", "Level " + std::to_string(n))),
                   "multipart/form-data; boundary=" + Boundary())
            .Perform();
    }

    // Owned by PgServer::Shared and kept for the tests that follow, so it is not deleted here.
    PgServer* pg = nullptr;
    std::string db;
    engine::TempFolder mTemp{"skyhop-pgserve"};
    fs::path dir;
    std::vector<pid_t> servers;
};

TEST_F(PgServingTest, TwoServersShareOneQueueFromUploadToPublishedPack) {
    // Both ports are needed before the root is made, because B's goes into the root's base
    // address.
    const int portA = engine::nettest::ClosedPort(), portB = engine::nettest::ClosedPort();
    ASSERT_GT(portA, 0);
    ASSERT_GT(portB, 0);
    // One root, as when both serve a shared folder behind a load balancer.
    const fs::path root = Root("root", "http://127.0.0.1:" + std::to_string(portB));
    const std::string a = StartServer(root, portA), b = StartServer(root, portB);

    auto first = Upload(a, 1);
    ASSERT_EQ(first.status, 201) << first.body;
    // The first id is read from the answer; the later checks count from it.
    const std::int64_t id = engine::json::Parse(first.body).value().Find("id")->AsInt64();
    auto again = Upload(b, 1);
    // A repeated upload is also answered with 201, so only its id and the "duplicate" flag tell it
    // from a new one.
    ASSERT_EQ(again.status, 201) << again.body;
    // The same upload through the other server is the one already queued.
    const auto againJson = engine::json::Parse(again.body).value();
    EXPECT_EQ(againJson.Find("id")->AsInt64(), id);
    ASSERT_TRUE(againJson.Find("duplicate")) << again.body;
    EXPECT_TRUE(againJson.Find("duplicate")->AsBool());
    ASSERT_EQ(Upload(b, 2).status, 201);

    auto list = Program({"review", "list"}, root);
    ASSERT_EQ(list.exitCode, 0) << list.out;
    // rfind from position 0 can match only at the start, so this checks that the list begins with
    // the first upload. The next line must be id + 1, which also shows that the duplicate took
    // neither a row nor an id.
    EXPECT_EQ(list.out.rfind(std::to_string(id) + "\tpending\t", 0), 0u) << list.out;
    EXPECT_NE(list.out.find("\n" + std::to_string(id + 1) + "\tpending\t"), std::string::npos) << list.out;
    auto approve = Program({"review", "approve", std::to_string(id)}, root);
    ASSERT_EQ(approve.exitCode, 0) << approve.out;
    // No ids are given, so the approved uploads are taken. The second upload is still pending,
    // hence one level.
    auto published = Program({"publish", "--pack", "shared", "--name", "Shared"}, root);
    ASSERT_EQ(published.exitCode, 0) << published.out;
    EXPECT_NE(published.out.find("published shared version 1: 1 levels"), std::string::npos) << published.out;

    // Publishing was done by a third process, yet B, running since before it, serves the new
    // archive without a restart.
    auto archive = engine::WebRequest::Get(b + "/packs/shared-1.zip").Perform();
    EXPECT_EQ(archive.status, 200);
    // Publishing leaves the state at approved; the pack's name is added to the row.
    auto listed = Program({"review", "list", "--state", "approved"}, root);
    EXPECT_NE(listed.out.find("\tin shared"), std::string::npos) << listed.out;
    auto missing = Program({"review", "approve", "999"}, root);
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_NE(missing.out.find("there is no upload 999"), std::string::npos) << missing.out;
}

TEST_F(PgServingTest, APublishOnAnotherMachineIsRefusedWhileOneRuns) {
    // Two roots (two machines' folders) on one queue: the root's file lock cannot see across them.
    const fs::path rootA = Root("a", "http://a.test"), rootB = Root("b", "http://b.test");
    // Two separately opened queues stand for the two machines, although both publishes run in this
    // process.
    auto qa = PgReviewQueue::Open(db);
    auto qb = PgReviewQueue::Open(db);
    ASSERT_TRUE(qa && qb);
    for (int i = 1; i <= 2; ++i) {
        NewUpload u{SampleMap(i), FileName(i),   "Ann", "Level " + std::to_string(i),
                    "",           "2.1.0_Linux", "here"};
        auto added = qa.value()->Add(u, i);
        ASSERT_TRUE(added) << added.error();
        ASSERT_TRUE(qa.value()->SetState(added.value().id, UploadState::Approved, ""));
    }
    // The first publish sets inside once it has reached its archive step, then waits for goOn.
    // Between the two it is certain to be in the middle of its work.
    std::promise<void> inside, goOn;
    auto release = goOn.get_future().share();
    auto first = std::async(std::launch::async, [&] {
        PublishRequest r{"hills", "Hills", {}, "", [&](std::string_view step) {
                             if (step == "archive") {
                                 // A promise can be set only once, so this relies on the archive
                                 // step being reported once per publish.
                                 inside.set_value();
                                 release.wait();
                             }
                         }};
        return Publish(rootA, *qa.value(), r);
    });
    inside.get_future().wait();
    // Runs on this thread while the first is held. It has to be refused at once: if it waited for
    // the lock, goOn would never be set and the test would hang.
    auto second = Publish(rootB, *qb.value(), {"hills", "Hills", {}, "", {}});
    // Must come before the assertions. A failed ASSERT returns from the test, and the destructor
    // of the std::async future would then wait forever for a publish nobody releases.
    goOn.set_value();
    ASSERT_FALSE(second);
    EXPECT_EQ(second.error(), "another publish is running on this review queue");
    // The refusal came before anything was written to the second root.
    EXPECT_FALSE(fs::exists(rootB / "packs/hills-1.zip"));
    auto done = first.get();
    ASSERT_TRUE(done) << done.error();
    EXPECT_EQ(done.value().levels, 2u);
    // Once it is over the lock is free again; the uploads are in a pack, so there is nothing left to add.
    auto after = Publish(rootB, *qb.value(), {"hills", "Hills", {}, "", {}});
    ASSERT_FALSE(after);
    EXPECT_EQ(after.error().find("another publish"), std::string::npos) << after.error();
}

}  // namespace
}  // namespace servertest
