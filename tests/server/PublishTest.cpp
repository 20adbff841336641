/*
 * Runs Publish on levels that came in through the upload endpoint and checks what clients then
 * get: the catalogue, the pack archives and ActualPacksVersion. The fixture uploads and approves
 * levels in the queue, Publish turns them into files under root, and the helpers read those back
 * from disk or through the running server. Refused requests must leave the root as it was. The
 * crash tests end a child process in the middle of a publish, look at what it left behind, and
 * expect the next publish to complete that work before its own.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "ServerFixture.h"
#include "content/PackArchive.h"
#include "engine/data/Json.h"

namespace servertest {
namespace {

using Skyhop::Server::Publish;
using Skyhop::Server::PublishRequest;
using Skyhop::Server::UploadState;

class PublishTest : public ServerTest {
protected:
    // Uploads n levels through the endpoint and approves them; their ids.
    std::vector<std::int64_t> UploadApproved(int n, int first = 1) {
        // Levels are numbered from first, and the number decides the map. A later call has to
        // start past the numbers already used: (1, 5) uploads level 5 alone.
        std::vector<std::int64_t> ids;
        for (int i = first; i < first + n; ++i) {
            auto r = Post(UploadParts(SampleMap(i), FileName(i), "Maker" + std::to_string(i),
                                      "Level " + std::to_string(i)));
            EXPECT_EQ(r.status, 201) << r.body;
            std::int64_t id = engine::json::Parse(r.body).value().Find("id")->AsInt64();
            // Approval is set straight in the queue, without the review command.
            EXPECT_TRUE(queue->SetState(id, UploadState::Approved, ""));
            ids.push_back(id);
        }
        return ids;
    }
    engine::json::Value Json(const std::string& file) {
        auto v = engine::json::Parse(Read(root / file));
        EXPECT_TRUE(v) << file;
        // A file that does not parse fails the test and yields an empty Value.
        return v ? v.value() : engine::json::Value();
    }
    std::int64_t ActualPacksVersion() { return Json("remote-config.json").Find("ActualPacksVersion")->AsInt64(); }
    // The result points into the catalogue passed in, so it must be looked up again after that
    // catalogue is assigned anew. An unknown id gives nullptr.
    const engine::json::Value* Entry(const engine::json::Value& catalogue, const std::string& id) {
        for (const auto& item : catalogue.Find("Items")->Items())
            if (item.Find("id")->AsString() == id) return &item;
        return nullptr;
    }
    Skyhop::Content::PackContent Archive(const std::string& url) {
        // Fetched over HTTP, so this also proves that the address leads to a file the server hands
        // out.
        auto r = engine::WebRequest::Get(url).Perform();
        EXPECT_TRUE(r.Ok()) << r.error;
        auto pack = Skyhop::Content::ReadPackArchive(r.body);
        EXPECT_TRUE(pack) << pack.error();
        return pack ? pack.value() : Skyhop::Content::PackContent{};
    }
};

TEST_F(PublishTest, ApprovedLevelsBecomeAPackAndTheVersionRises) {
    const auto ids = UploadApproved(2);
    UploadApproved(0);
    // A pending upload stays out.
    ASSERT_EQ(Post(UploadParts(SampleMap(9), FileName(9))).status, 201);
    // Uploading and approving alone do not move the version.
    ASSERT_EQ(ActualPacksVersion(), 0);

    // An empty id list asks for the approved uploads that are in no pack yet, here levels 1 and 2.
    auto result = Publish(root, *queue, {"hills", "Green Hills", {}, "", {}});
    ASSERT_TRUE(result) << result.error();
    EXPECT_EQ(result.value().version, 1);
    EXPECT_EQ(result.value().added, 2u);
    // The pack's version and ActualPacksVersion are separate numbers; they agree here because this
    // is the only pack and its first publish.
    EXPECT_EQ(ActualPacksVersion(), 1);

    auto catalogue = Json("packs/catalogue.json");
    const auto* entry = Entry(catalogue, "hills");
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->Find("name")->AsString(), "Green Hills");
    EXPECT_EQ(entry->Find("version")->AsInt64(), 1);
    auto pack = Archive(entry->Find("androidPath")->AsString());
    ASSERT_EQ(pack.levels.size(), 2u);
    EXPECT_EQ(pack.levels[0].mapText, SampleMap(1));
    EXPECT_EQ(pack.levels[0].info.creatorName, "Maker1");
    // The queue remembers the pack, which keeps a later publish without ids from adding the same
    // upload again.
    EXPECT_EQ(queue->Get(ids[0])->publishedPack, "hills");

    // More levels into the same pack: a higher version under a new address, old levels kept first.
    const auto more = UploadApproved(1, 5);
    auto update = Publish(root, *queue, {"hills", "Green Hills", more, "", {}});
    ASSERT_TRUE(update) << update.error();
    EXPECT_EQ(update.value().version, 2);
    EXPECT_EQ(ActualPacksVersion(), 2);
    catalogue = Json("packs/catalogue.json");
    // The entry was replaced, not joined by a second one for the same pack.
    ASSERT_EQ(catalogue.Find("Items")->Size(), 1u);
    entry = Entry(catalogue, "hills");
    EXPECT_EQ(entry->Find("version")->AsInt64(), 2);
    EXPECT_EQ(entry->Find("androidPath")->AsString(), base + "/packs/hills-2.zip");
    pack = Archive(entry->Find("androidPath")->AsString());
    ASSERT_EQ(pack.levels.size(), 3u);
    // Level ids are the pack id and the place in the pack, counted from 1. Levels 1 and 2 keep
    // hills_1 and hills_2, and sample 5 becomes hills_3 by its place. The second level was the
    // last one before, so its nextLevel had to be rewritten to lead to hills_3.
    EXPECT_EQ(pack.levels[0].info.id, "hills_1");
    EXPECT_EQ(pack.levels[1].info.nextLevel, "hills_3");
    EXPECT_EQ(pack.levels[2].info.id, "hills_3");
    EXPECT_EQ(pack.levels[2].mapText, SampleMap(5));
    // The old archive stays for clients that still have the old catalogue.
    EXPECT_TRUE(fs::exists(root / "packs/hills-1.zip"));
}

TEST_F(PublishTest, WhatCannotBePublishedChangesNothing) {
    // The only upload stays pending, which serves both the case that names it and the case where
    // nothing is approved.
    auto pendingId = [&] {
        auto r = Post(UploadParts(SampleMap(1), FileName(1)));
        return engine::json::Parse(r.body).value().Find("id")->AsInt64();
    }();
    // Taken after the upload, so a difference can come only from the publishes below.
    const auto before = RootListing();
    const std::string catalogue = Read(root / "packs/catalogue.json");
    struct Case {
        const char* what;
        PublishRequest request;
        const char* errorHas;
    };
    // The bad pack id and the missing name come with a pending upload, which would be refused as
    // well. Their expected errors show that the pack id and name are checked before the uploads.
    const Case cases[] = {
        {"nothing approved", {"hills", "Hills", {}, "", {}}, "no approved"},
        {"a pending upload", {"hills", "Hills", {pendingId}, "", {}}, "pending"},
        {"an unknown upload", {"hills", "Hills", {999}, "", {}}, "no upload 999"},
        {"a path as pack id", {"../hills", "Hills", {pendingId}, "", {}}, "pack id"},
        {"no name", {"hills", "", {pendingId}, "", {}}, "name"},
    };
    for (const Case& c : cases) {
        auto r = Publish(root, *queue, c.request);
        ASSERT_FALSE(r) << c.what;
        EXPECT_NE(r.error().find(c.errorHas), std::string::npos) << c.what << ": " << r.error();
    }
    EXPECT_EQ(RootListing(), before);
    EXPECT_EQ(Read(root / "packs/catalogue.json"), catalogue);
}

// The process dies just before the named file would be renamed in.
class PublishCrashTest : public PublishTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(PublishCrashTest, LeavesWholeFilesAndTheNextPublishFinishesIt) {
    const std::string step = GetParam();
    UploadApproved(1);
    ASSERT_TRUE(Publish(root, *queue, {"hills", "Hills", {}, "", {}}));
    // Version 1 is out and one more level waits, so the child below works on version 2 with levels
    // 1 and 2.
    UploadApproved(1, 2);
    const std::string oldCatalogue = Read(root / "packs/catalogue.json");
    const std::string oldConfig = Read(root / "remote-config.json");

    StopServer();  // the child must not inherit a running server's threads half-way
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        PublishRequest request{"hills", "Hills", {}, "", [step](std::string_view at) {
                                   // _exit runs no destructors or exit handlers, so nothing gets
                                   // tidied up, as in a real crash. Status 42 means the step was
                                   // reached, 1 that the queue did not open, and 0 that the
                                   // publish ended without reporting the step.
                                   if (at == step) _exit(42);
                               }};
        // SQLite connections must not cross a fork: the child opens its own.
        auto own = Skyhop::Server::SqliteReviewQueue::Open(dir / "review.db");
        if (!own) _exit(1);
        (void)Publish(root, *own.value(), request);
        // Also keeps the child from returning into the test runner and running the remaining tests
        // a second time.
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 42);
    // The server starts on the interrupted root, so the checks below also show that starting it
    // does not complete the publish.
    StartServer();

    // Every file is whole; until the catalogue was renamed in, it is the old one, and the version has
    // not risen in any case.
    EXPECT_EQ(Read(root / "remote-config.json"), oldConfig);
    auto served = Get("/packs/catalogue.json");
    ASSERT_TRUE(served.Ok());
    EXPECT_EQ(served.body, Read(root / "packs/catalogue.json"));
    auto catalogue = engine::json::Parse(served.body);
    ASSERT_TRUE(catalogue) << served.body;
    // Just before remote-config is replaced, the new catalogue is already in place: it names
    // version 2 while ActualPacksVersion is still 1. At the two earlier steps the catalogue is
    // unchanged to the byte.
    if (step == "remote-config") EXPECT_EQ(Entry(catalogue.value(), "hills")->Find("version")->AsInt64(), 2);
    else EXPECT_EQ(served.body, oldCatalogue);

    // The next publish first finishes the interrupted one, then adds its own level once.
    UploadApproved(1, 3);
    auto result = Publish(root, *queue, {"hills", "Hills", {}, "", {}});
    ASSERT_TRUE(result) << result.error();
    EXPECT_EQ(result.value().recovered, "finished the interrupted publish of hills");
    // Version 1 was published before the crash, 2 is the interrupted publish now finished, and 3
    // is this one. Only level 3 counts as added, since level 2 belongs to the recovered publish.
    EXPECT_EQ(result.value().version, 3);
    EXPECT_EQ(result.value().added, 1u);
    EXPECT_EQ(ActualPacksVersion(), 3);
    auto pack = Archive(base + "/packs/hills-3.zip");
    ASSERT_EQ(pack.levels.size(), 3u);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(pack.levels[i].mapText, SampleMap(i + 1));
    // The interrupted version has its own archive with levels 1 and 2; it was not skipped or
    // merged into version 3.
    EXPECT_EQ(Archive(base + "/packs/hills-2.zip").levels.size(), 2u);
    // Neither temporary files nor the journal may remain once the recovery is done.
    for (const auto& e : fs::recursive_directory_iterator(root)) {
        EXPECT_EQ(e.path().filename().string().find("publish-tmp"), std::string::npos) << e.path();
        EXPECT_NE(e.path().filename(), "publish-journal.json");
    }
}

// The values must match the step names Publish reports. With any other the child would exit with 0
// and the test would fail.
INSTANTIATE_TEST_SUITE_P(BeforeEachRename, PublishCrashTest,
                         ::testing::Values("archive", "catalogue", "remote-config"));

}  // namespace
}  // namespace servertest
