/*
 * Runs the built skyhop-server program as a child process and checks its output, its exit codes
 * and what it changes. The command tests put uploads or runs in through the fixture, then run a
 * command on the same root and database, so its effect can also be seen through the fixture's
 * running server. Commands here exit with 0 when done, 1 when there is nothing to act on and 2 for
 * an unknown filter value. The last test starts the program as a server and stops it with a
 * signal.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

#include "ServerFixture.h"
#include "engine/data/Json.h"
#include "testing/CommandRun.h"
#include "tests/engine_net/TestServer.h"

// Handed to posix_spawn, so that the child gets the test's own environment.
extern char** environ;

namespace servertest {
namespace {

using Outcome = engine::CommandRun;  // standard error folded into out

// Runs skyhop-server with args (standard error folded into the output).
Outcome Server(const std::vector<std::string>& args) {
    std::string command = SKYHOP_SERVER_BIN;
    // Single quotes keep an argument with spaces, such as "a copy of level 1", in one piece for
    // the shell. An argument must therefore hold no single quote itself.
    for (const std::string& a : args) command += " '" + a + "'";
    return engine::RunCommand(command);
}

class CliTest : public ServerTest {
protected:
    std::vector<std::string> Where() const { return {"--root", root.string(), "--db", (dir / "review.db").string()}; }
    // Takes args by value because it edits them: {"show", "2"} becomes review show 2 --root ...
    // --db ....
    Outcome Review(std::vector<std::string> args) {
        args.insert(args.begin(), "review");
        for (const auto& a : Where()) args.push_back(a);
        return Server(args);
    }
};

TEST_F(CliTest, ReviewListFiltersByTheSolversVerdict) {
    // Uploads are numbered from 1 in the order they are posted: this one is 1 and proven, the next
    // is 2 and not proven.
    ASSERT_EQ(Post(UploadParts(CourseMap(8), FileName(1))).status, 201);
    ASSERT_EQ(Post(UploadParts(CourseMap(16, 3), FileName(2))).status, 201);
    Outcome proven = Review({"list", "--verdict", "proven"});
    ASSERT_EQ(proven.exitCode, 0) << proven.out;
    EXPECT_NE(proven.out.find("1\tpending\tproven "), std::string::npos) << proven.out;
    EXPECT_NE(proven.out.find(" jumps\t"), std::string::npos) << proven.out;
    // The leading line break ties the search to the start of a row, so a 2 inside another column
    // does not count.
    EXPECT_EQ(proven.out.find("\n2\t"), std::string::npos) << proven.out;
    Outcome notProven = Review({"list", "--verdict", "not_proven", "--state", "pending"});
    // rfind with position 0 matches only at the very start, so this asks whether the output begins
    // with row 2.
    EXPECT_EQ(notProven.out.rfind("2\tpending\tnot_proven\t", 0), 0u) << notProven.out;
    EXPECT_EQ(notProven.out.find("1\t"), std::string::npos) << notProven.out;
    Outcome show = Review({"show", "2"});
    EXPECT_NE(show.out.find("verdict: not_proven ("), std::string::npos) << show.out;
    EXPECT_EQ(Review({"list", "--verdict", "maybe"}).exitCode, 2);
}

TEST_F(CliTest, TheReviewCommandsDecideAndPublishTurnsTheApprovedIntoAPack) {
    for (int i = 1; i <= 3; ++i)
        ASSERT_EQ(Post(UploadParts(SampleMap(i), FileName(i), "Maker", "Level\x1b[2J " + std::to_string(i))).status,
                  201);
    Outcome list = Review({"list"});
    ASSERT_EQ(list.exitCode, 0) << list.out;
    EXPECT_NE(list.out.find("1\tpending"), std::string::npos) << list.out;
    EXPECT_NE(list.out.find("3\tpending"), std::string::npos) << list.out;
    // Text from players never reaches the terminal as control codes.
    EXPECT_EQ(list.out.find('\x1b'), std::string::npos);
    // The escape byte must come out as the four visible characters \x1b, with the rest of the
    // title unchanged.
    EXPECT_NE(list.out.find("\\x1b[2J"), std::string::npos);

    EXPECT_EQ(Review({"approve", "1"}).exitCode, 0);
    EXPECT_EQ(Review({"approve", "3"}).exitCode, 0);
    EXPECT_EQ(Review({"reject", "2", "--why", "a copy of level 1"}).exitCode, 0);
    Outcome missing = Review({"approve", "99"});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_NE(missing.out.find("no upload 99"), std::string::npos);

    const fs::path mapOut = dir / "two.json";
    Outcome show = Review({"show", "2", "--map-out", mapOut.string()});
    ASSERT_EQ(show.exitCode, 0) << show.out;
    EXPECT_NE(show.out.find("state: rejected"), std::string::npos) << show.out;
    EXPECT_NE(show.out.find("why: a copy of level 1"), std::string::npos) << show.out;
    // The exported map must equal the uploaded one byte for byte, and a rejected upload can still
    // be exported.
    EXPECT_EQ(Read(mapOut), SampleMap(2));
    Outcome approved = Review({"list", "--state", "approved"});
    EXPECT_NE(approved.out.find("1\tapproved"), std::string::npos);
    EXPECT_EQ(approved.out.find("2\t"), std::string::npos);

    // publish is a command of its own, not part of review, so the arguments are built here; they
    // are kept in a variable to run the same command twice.
    std::vector<std::string> publish = {"publish", "--pack", "ridge", "--name", "The Ridge"};
    for (const auto& a : Where()) publish.push_back(a);
    Outcome published = Server(publish);
    ASSERT_EQ(published.exitCode, 0) << published.out;
    EXPECT_NE(published.out.find("ActualPacksVersion 1"), std::string::npos) << published.out;
    // The running server hands out the new files at once.
    auto catalogue = engine::json::Parse(Get("/packs/catalogue.json").body);
    ASSERT_TRUE(catalogue);
    ASSERT_EQ(catalogue.value().Find("Items")->Size(), 1u);
    EXPECT_EQ(catalogue.value().Find("Items")->Items()[0].Find("name")->AsString(), "The Ridge");
    // The first run took both approved levels out of the approved state, so the same command now
    // finds none and exits with 1.
    Outcome again = Server(publish);
    EXPECT_EQ(again.exitCode, 1);
    EXPECT_NE(again.out.find("no approved levels"), std::string::npos) << again.out;
}

TEST_F(CliTest, RunsListShowsALevelsBoardAndRunsRemoveTakesARunOff) {
    // Stored as an older server might have kept it: the nick's escape code must not reach the terminal.
    auto ann = runs->Submit({"2018_7", "Ann", 200, "sha", "at 0 hold forward\n", "here"}, 1767225600);
    auto bob = runs->Submit({"2018_7", "Bob\x1b[2J", 240, "sha", "at 0 hold forward\n", "here"}, 1767225660);
    ASSERT_TRUE(ann && bob);
    // A run on another level, which must not show up on the board of 2018_7.
    ASSERT_TRUE(runs->Submit({"2018_8", "Cy", 100, "sha", "at 0 hold forward\n", "here"}, 0));
    const std::string annId = std::to_string(ann.value().best.id), bobId = std::to_string(bob.value().best.id);
    auto runsCommand = [&](std::vector<std::string> args) {
        args.insert(args.begin(), "runs");
        for (const auto& a : Where()) args.push_back(a);
        return Server(args);
    };
    Outcome list = runsCommand({"list", "2018_7"});
    ASSERT_EQ(list.exitCode, 0) << list.out;
    // The columns are rank, run id, nick, seconds and time. A stored 200 prints as 1.667 and 240
    // as 2.000, which is 120 to the second. The times are 60 s apart, as submitted.
    EXPECT_EQ(list.out, "1\t" + annId + "\tAnn\t1.667\t2026-01-01 00:00:00Z\n2\t" + bobId +
                            "\tBob\\x1b[2J\t2.000\t2026-01-01 00:01:00Z\n");

    Outcome removed = runsCommand({"remove", annId});
    EXPECT_EQ(removed.exitCode, 0) << removed.out;
    // Asked of the running server, which must see the removal made by another process.
    EXPECT_EQ(Get("/api/runs/" + annId + "/route").status, 404);
    EXPECT_EQ(Get("/api/runs/" + bobId + "/route").status, 200);
    list = runsCommand({"list", "2018_7"});
    // With Ann's run gone, Bob's moves up from rank 2 to rank 1.
    EXPECT_EQ(list.out.rfind("1\t" + bobId + "\t", 0), 0u) << list.out;
    EXPECT_EQ(list.out.find("Ann"), std::string::npos) << list.out;

    Outcome again = runsCommand({"remove", annId});
    EXPECT_EQ(again.exitCode, 1);
    EXPECT_NE(again.out.find("there is no run " + annId), std::string::npos) << again.out;
    // A level without runs is not an error: exit code 0 and no output at all.
    Outcome empty = runsCommand({"list", "2018_9"});
    EXPECT_EQ(empty.exitCode, 0);
    EXPECT_EQ(empty.out, "");
}

TEST_F(CliTest, TheServerProgramServesTheRootAndStopsOnTerm) {
    const int port = engine::nettest::ClosedPort();  // free now; the server takes it
    ASSERT_GT(port, 0);
    std::vector<std::string> args = {SKYHOP_SERVER_BIN, "--root", root.string(), "--port", std::to_string(port),
                                     "--db", (dir / "review.db").string()};
    std::vector<char*> argv;
    // argv points into the strings of args, so args must not change or go away before the spawn.
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ), 0);
    const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/remote-config.json";
    engine::WebResponse response;
    // The child needs time to start listening, so this tries up to 200 times with 25 ms between,
    // about 5 s of waiting.
    for (int i = 0; i < 200 && !response.Ok(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
        response = engine::WebRequest::Get(url).Perform();
    }
    // EXPECT and not ASSERT: after a failure the test must still reach the kill and waitpid below,
    // or the child would be left running.
    EXPECT_TRUE(response.Ok()) << response.error;
    EXPECT_EQ(response.body, Read(root / "remote-config.json"));
    ::kill(pid, SIGTERM);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    // False if the signal itself ended the process, so passing means that the program caught
    // SIGTERM and exited on its own.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
}  // namespace servertest
