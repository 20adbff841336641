// The review queue and run board contract, run on each store the server can be given: the SQLite file and
// a PostgreSQL database on a real server (skipped, saying why, where PostgreSQL is not installed).
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <set>
#include <thread>

#include "PgServer.h"
#include "server/PgReviewQueue.h"
#include "server/PgRunBoard.h"
#include "server/SqliteReviewQueue.h"
#include "server/SqliteRunBoard.h"
#include "server/TextUtils.h"
#include "testing/TempFolder.h"

namespace servertest {
namespace {

namespace fs = std::filesystem;
using namespace Skyhop::Server;

// A fresh store of the kind the parameter names; several opens share it as several servers would.
class StoreContract : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        if (GetParam() == "postgresql") {
            std::string why;
            pg = PgServer::Shared(&why);
            if (!pg) GTEST_SKIP() << "PostgreSQL store not tested: " << why;
            db = pg->NewDatabase();
            ASSERT_FALSE(db.empty()) << "cannot make a database";
        } else {
            dir = mTemp.path();
            db = (dir / "review.db").string();
        }
    }
    void TearDown() override {}
    std::shared_ptr<IReviewQueue> OpenQueue() {
        if (pg) {
            auto q = PgReviewQueue::Open(db);
            EXPECT_TRUE(q) << q.error();
            return q ? q.value() : nullptr;
        }
        auto q = SqliteReviewQueue::Open(db);
        EXPECT_TRUE(q) << q.error();
        return q ? q.value() : nullptr;
    }
    std::shared_ptr<IRunBoard> OpenBoard() {
        if (pg) {
            auto b = PgRunBoard::Open(db);
            EXPECT_TRUE(b) << b.error();
            return b ? b.value() : nullptr;
        }
        auto b = SqliteRunBoard::Open(db);
        EXPECT_TRUE(b) << b.error();
        return b ? b.value() : nullptr;
    }
    static NewUpload Upload(const std::string& fileName, std::string map, const std::string& nick = "Ann") {
        NewUpload u;
        u.map = std::move(map);
        u.fileName = fileName;
        u.nickName = nick;
        u.levelName = "Level of " + nick;
        u.description = "a description";
        u.folder = "2.1.0_Linux";
        u.address = "203.0.113.7";
        return u;
    }

    PgServer* pg = nullptr;
    engine::TempFolder mTemp{"skyhop-store"};
    fs::path dir;
    std::string db;
};

TEST_P(StoreContract, AnUploadComesBackByteForByteAndTheSameFileAgainIsTheFirst) {
    auto queue = OpenQueue();
    ASSERT_TRUE(queue);
    // Every byte value, NUL included, and text that would break SQL built by pasting.
    std::string bytes;
    for (int i = 0; i < 512; ++i) bytes += static_cast<char>(i % 256);
    NewUpload u = Upload("a.map", bytes, "Robert'); DROP TABLE uploads;--");
    u.description = "line\nbreak \"quoted\" \\ back\xc3\xa9";
    auto first = queue->Add(u, 1700000000);
    ASSERT_TRUE(first) << first.error();
    EXPECT_FALSE(first.value().duplicate);
    auto again = queue->Add(u, 1700000099);
    ASSERT_TRUE(again) << again.error();
    EXPECT_TRUE(again.value().duplicate);
    EXPECT_EQ(again.value().id, first.value().id);
    auto renamed = queue->Add(Upload("b.map", bytes), 1700000100);
    ASSERT_TRUE(renamed);
    EXPECT_FALSE(renamed.value().duplicate);
    EXPECT_GT(renamed.value().id, first.value().id);
    EXPECT_EQ(queue->Count(), 2);

    auto got = queue->GetChecked(first.value().id);
    ASSERT_TRUE(got) << got.error();
    ASSERT_TRUE(got.value());
    const UploadRecord& r = *got.value();
    EXPECT_EQ(r.upload.map, bytes);
    EXPECT_EQ(r.size, 512);
    EXPECT_EQ(r.sha256, Sha256Hex(bytes));
    EXPECT_EQ(r.receivedAt, 1700000000);
    EXPECT_EQ(r.upload.nickName, u.nickName);
    EXPECT_EQ(r.upload.description, u.description);
    EXPECT_EQ(r.upload.levelName, u.levelName);
    EXPECT_EQ(r.upload.folder, u.folder);
    EXPECT_EQ(r.upload.address, u.address);
    EXPECT_EQ(r.state, UploadState::Pending);
    EXPECT_EQ(r.verdict.verdict, Verdict::Unchecked);
    EXPECT_TRUE(r.publishedPack.empty());
    auto missing = queue->GetChecked(first.value().id + 100);
    ASSERT_TRUE(missing) << missing.error();
    EXPECT_FALSE(missing.value());
}

TEST_P(StoreContract, StatesVerdictsAndPacksAreKeptAndFilteredInIdOrder) {
    auto queue = OpenQueue();
    ASSERT_TRUE(queue);
    std::vector<std::int64_t> ids;
    for (int i = 0; i < 5; ++i)
        ids.push_back(
            queue->Add(Upload(std::to_string(i) + ".map", "map " + std::to_string(i)), i).value().id);
    ASSERT_TRUE(queue->SetStateChecked(ids[1], UploadState::Approved, "").value());
    ASSERT_TRUE(queue->SetStateChecked(ids[3], UploadState::Approved, "").value());
    ASSERT_TRUE(queue->SetStateChecked(ids[4], UploadState::Rejected, "no finish, it's 'broken'").value());
    EXPECT_FALSE(queue->SetStateChecked(ids[4] + 10, UploadState::Approved, "").value());
    EXPECT_TRUE(queue->SetVerdict(ids[3], {Verdict::Proven, 12.345678901234567, 7, ""}));
    EXPECT_TRUE(queue->SetVerdict(ids[0], {Verdict::NotProven, 0, 0, "searched 3 s"}));
    EXPECT_FALSE(queue->SetVerdict(ids[4] + 10, {Verdict::Proven, 1, 1, ""}));
    ASSERT_TRUE(queue->MarkPublishedChecked({ids[1], ids[3]}, "community_1").value());

    auto approved = queue->ListChecked(UploadState::Approved, std::nullopt);
    ASSERT_TRUE(approved) << approved.error();
    ASSERT_EQ(approved.value().size(), 2u);
    EXPECT_EQ(approved.value()[0].id, ids[1]);
    EXPECT_EQ(approved.value()[1].id, ids[3]);
    EXPECT_EQ(approved.value()[1].publishedPack, "community_1");
    EXPECT_EQ(approved.value()[1].verdict.verdict, Verdict::Proven);
    EXPECT_EQ(approved.value()[1].verdict.routeTime, 12.345678901234567);
    EXPECT_EQ(approved.value()[1].verdict.routeJumps, 7);
    EXPECT_TRUE(approved.value()[0].upload.map.empty()) << "lists leave the map bytes out";
    auto proven = queue->ListChecked(UploadState::Approved, Verdict::Proven).value();
    ASSERT_EQ(proven.size(), 1u);
    EXPECT_EQ(proven[0].id, ids[3]);
    auto notProven = queue->ListChecked(std::nullopt, Verdict::NotProven).value();
    ASSERT_EQ(notProven.size(), 1u);
    EXPECT_EQ(notProven[0].verdict.why, "searched 3 s");
    auto rejected = queue->ListChecked(UploadState::Rejected, std::nullopt).value();
    ASSERT_EQ(rejected.size(), 1u);
    EXPECT_EQ(rejected[0].why, "no finish, it's 'broken'");
    auto all = queue->ListChecked(std::nullopt, std::nullopt).value();
    ASSERT_EQ(all.size(), 5u);
    for (std::size_t i = 0; i < all.size(); ++i) EXPECT_EQ(all[i].id, ids[i]);
    EXPECT_EQ(queue->ListChecked(UploadState::Pending, std::nullopt).value().size(), 2u);
}

TEST_P(StoreContract, UploadsFromManyThreadsAndTwoServersAllLandOnce) {
    auto a = OpenQueue();
    auto b = OpenQueue();
    ASSERT_TRUE(a && b);
    constexpr int Threads = 8, Each = 25;
    std::vector<std::thread> threads;
    std::mutex idsMutex;
    std::set<std::int64_t> ids;
    std::atomic<int> failures{0}, duplicates{0};
    for (int t = 0; t < Threads; ++t)
        threads.emplace_back([&, t] {
            for (int n = 0; n < Each; ++n) {
                // Both servers get the same uploads: each lands once, the second send is a duplicate.
                const std::string name = std::to_string(t) + "_" + std::to_string(n) + ".map";
                for (IReviewQueue* q : {a.get(), b.get()}) {
                    auto added = q->Add(Upload(name, "bytes of " + name), n);
                    if (!added) {
                        ++failures;
                        continue;
                    }
                    duplicates += added.value().duplicate;
                    std::lock_guard lock(idsMutex);
                    ids.insert(added.value().id);
                }
            }
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(duplicates.load(), Threads * Each);
    EXPECT_EQ(ids.size(), std::size_t(Threads * Each));
    EXPECT_EQ(a->Count(), Threads * Each);
    EXPECT_EQ(b->ListChecked(std::nullopt, std::nullopt).value().size(), std::size_t(Threads * Each));
}

TEST_P(StoreContract, TheBoardKeepsEachNicksFastestRankedWithTiesToTheEarlier) {
    auto board = OpenBoard();
    ASSERT_TRUE(board);
    auto submit = [&](const std::string& nick, long steps, std::int64_t at) {
        auto s = board->Submit({"2018_1", nick, steps, "sha", "route of " + nick, "addr"}, at);
        EXPECT_TRUE(s) << s.error();
        return s ? s.value() : RunSubmission{};
    };
    EXPECT_TRUE(submit("Ann", 900, 1).stored);
    EXPECT_TRUE(submit("Bob", 800, 2).stored);
    const RunSubmission tie = submit("Cid", 800, 3);
    EXPECT_TRUE(tie.stored);
    EXPECT_EQ(tie.best.rank, 2) << "a tie goes to the earlier run";
    const RunSubmission slower = submit("Ann", 950, 4);
    EXPECT_FALSE(slower.stored);
    EXPECT_EQ(slower.best.steps, 900);
    const RunSubmission faster = submit("Ann", 700, 5);
    EXPECT_TRUE(faster.stored);
    EXPECT_EQ(faster.best.rank, 1);
    EXPECT_EQ(faster.best.submittedAt, 5);
    EXPECT_TRUE(board->Submit({"other", "Ann", 10, "sha", "r", "addr"}, 6));

    auto top = board->Board("2018_1", 0);
    ASSERT_TRUE(top) << top.error();
    ASSERT_EQ(top.value().size(), 3u);
    EXPECT_EQ(top.value()[0].nick, "Ann");
    EXPECT_EQ(top.value()[1].nick, "Bob");
    EXPECT_EQ(top.value()[2].nick, "Cid");
    EXPECT_EQ(top.value()[2].rank, 3);
    EXPECT_EQ(board->Board("2018_1", 2).value().size(), 2u);
    auto place = board->Place("2018_1", "Cid");
    ASSERT_TRUE(place && place.value());
    EXPECT_EQ(place.value()->rank, 3);
    EXPECT_FALSE(board->Place("2018_1", "Dan").value());
    EXPECT_EQ(board->Route(faster.best.id).value().value_or(""), "route of Ann");
    EXPECT_FALSE(board->Route(slower.best.id).value()) << "the replaced run is gone";
    EXPECT_TRUE(board->Remove(faster.best.id).value());
    EXPECT_FALSE(board->Remove(faster.best.id).value());
    EXPECT_EQ(board->Place("2018_1", "Bob").value()->rank, 1);
}

TEST_P(StoreContract, OneNicksRunsThroughTwoServersAtOnceLeaveOnlyItsFastest) {
    auto a = OpenBoard();
    auto b = OpenBoard();
    ASSERT_TRUE(a && b);
    std::vector<std::thread> threads;
    std::atomic<int> failures{0};
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            IRunBoard* board = t % 2 ? a.get() : b.get();
            for (int n = 0; n < 15; ++n) {
                const long steps = 1000 + ((t * 37 + n * 11) % 97);
                if (!board->Submit({"2018_1", "Ann", steps, "sha", "route", "here"}, n)) ++failures;
            }
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(failures.load(), 0);
    auto all = a->Board("2018_1", 0);
    ASSERT_TRUE(all) << all.error();
    ASSERT_EQ(all.value().size(), 1u);
    EXPECT_EQ(all.value()[0].steps, 1000);
}

INSTANTIATE_TEST_SUITE_P(Stores, StoreContract, ::testing::Values("sqlite", "postgresql"),
                         [](const auto& info) { return info.param; });

// PostgreSQL alone: what the operator sees when the database goes away, and that it is not fatal.
class PgStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string why;
        pg = PgServer::Shared(&why);
        if (!pg) GTEST_SKIP() << "PostgreSQL store not tested: " << why;
        db = pg->NewDatabase();
        ASSERT_FALSE(db.empty());
    }
    PgServer* pg = nullptr;
    std::string db;
};

TEST_F(PgStoreTest, AServerThatGoesAwayIsAnErrorThatSaysSoAndItsReturnIsTakenUp) {
    auto queue = PgReviewQueue::Open(db);
    ASSERT_TRUE(queue) << queue.error();
    ASSERT_TRUE(queue.value()->Add(NewUpload{"map", "a.map", "Ann", "L", "", "f", "addr"}, 1));
    ASSERT_TRUE(pg->Stop());
    auto listed = queue.value()->ListChecked(std::nullopt, std::nullopt);
    ASSERT_FALSE(listed);
    EXPECT_NE(listed.error().find("review queue postgresql://"), std::string::npos) << listed.error();
    auto got = queue.value()->GetChecked(1);
    EXPECT_FALSE(got) << "a missing database is not \"no such upload\"";
    ASSERT_TRUE(pg->Restart());
    auto again = queue.value()->ListChecked(std::nullopt, std::nullopt);
    ASSERT_TRUE(again) << again.error();
    EXPECT_EQ(again.value().size(), 1u);
}

TEST(PgUrl, APasswordNeverReachesAMessage) {
    const struct {
        const char* url;
        const char* shown;
    } cases[] = {
        {"postgresql://skyhop:s3cret@db.internal:5432/queue",
         "postgresql://skyhop:***@db.internal:5432/queue"},
        {"postgres://u:p@h/d?sslmode=require", "postgres://u:***@h/d?sslmode=require"},
        {"postgresql://skyhop@db.internal/queue", "postgresql://skyhop@db.internal/queue"},
        {"postgresql:///queue?host=/tmp/x", "postgresql:///queue?host=/tmp/x"},
        {"postgresql://h/d?user=u&password=hunter2&sslmode=require",
         "postgresql://h/d?user=u&password=***&sslmode=require"},
        {"postgresql://h/d?password=hunter2", "postgresql://h/d?password=***"},
        {"postgresql://h/d?nopassword=1", "postgresql://h/d?nopassword=1"},
    };
    for (const auto& c : cases) EXPECT_EQ(RedactedUrl(c.url), c.shown) << c.url;
    auto failed =
        PgReviewQueue::Open("postgresql://skyhop:s3cret@/none?host=/nonexistent-skyhop&connect_timeout=2");
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().find("s3cret"), std::string::npos) << failed.error();
    EXPECT_NE(failed.error().find("cannot connect"), std::string::npos) << failed.error();
}

}  // namespace
}  // namespace servertest
