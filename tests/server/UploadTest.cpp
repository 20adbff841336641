/*
 * Posts upload forms to a running test server and checks both the HTTP answer and what the queue
 * holds afterwards. One good form serves as the base, and the refusal cases are made from it by
 * changing, removing or adding a part. A refusal must leave the queue and the server's folder as
 * they were, while a repeated upload must lead back to the stored record. Rate limits are tested
 * twice: through the server with a small burst, and on the limiter itself with times passed in by
 * hand.
 */
#include <gtest/gtest.h>

#include "ServerFixture.h"
#include "engine/data/Json.h"

namespace servertest {
namespace {

using Skyhop::Server::UploadState;

class UploadTest : public ServerTest {};

TEST_F(UploadTest, AnUploadIsStoredByteForByte) {
    // Bytes beyond plain ASCII and a CR LF inside the map must come through untouched.
    std::string map = SampleMap();
    // The text goes in before the last character, so the map must end in its closing brace with
    // nothing after it; the result is still one JSON object with an extra key.
    map.insert(map.size() - 1, ",\r\n\"Note\":\"h\xc3\xbcpf \xe2\x86\x92\"");
    auto response = Post(UploadParts(map, FileName(7), "N\xc3\xb6ra", "Sky \xe2\x98\x81 hop"));
    ASSERT_EQ(response.status, 201) << response.body;
    auto body = engine::json::Parse(response.body);
    ASSERT_TRUE(body);
    const std::int64_t id = body.value().Find("id")->AsInt64();

    auto stored = queue->Get(id);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->upload.map, map);
    // The size counts bytes, not characters: the two-byte letter and the three-byte arrow in the
    // note count as five.
    EXPECT_EQ(stored->size, static_cast<std::int64_t>(map.size()));
    EXPECT_EQ(stored->upload.fileName, FileName(7));
    EXPECT_EQ(stored->upload.nickName, "N\xc3\xb6ra");
    EXPECT_EQ(stored->upload.levelName, "Sky \xe2\x98\x81 hop");
    EXPECT_EQ(stored->upload.description, "");
    EXPECT_EQ(stored->upload.folder, "2.1.0_Linux");
    EXPECT_EQ(stored->upload.address, "127.0.0.1");
    EXPECT_EQ(stored->state, UploadState::Pending);
    EXPECT_GT(stored->receivedAt, 1700000000);

    // The plug-in sending the same level again (a retry) gets the same id, not a second copy.
    auto again = Post(UploadParts(map, FileName(7), "N\xc3\xb6ra", "Sky \xe2\x98\x81 hop"));
    // A retry is answered with 201 like a first upload; only the equal id and the unchanged count
    // show that nothing new was stored.
    ASSERT_EQ(again.status, 201);
    EXPECT_EQ(engine::json::Parse(again.body).value().Find("id")->AsInt64(), id);
    EXPECT_EQ(queue->Count(), 1);
}

// One bad form and its expected answer. The reason is matched as a piece of the body, so the
// wording around it may change.
struct Refusal {
    const char* what;
    std::vector<Part> parts;
    int status;
    const char* reasonHas;
};

// Works on its own copy, so the caller's good form stays usable for the next case. A name that
// matches no part returns the form unchanged, and the server would then accept it.
std::vector<Part> Without(std::vector<Part> parts, const std::string& name) {
    std::erase_if(parts, [&](const Part& p) { return p.name == name; });
    return parts;
}
// Replaces only the content; the part keeps its place and its filename.
std::vector<Part> With(std::vector<Part> parts, const std::string& name, const std::string& value) {
    for (Part& p : parts)
        if (p.name == name) p.content = value;
    return parts;
}

TEST_F(UploadTest, EachRefusalHasItsStatusAndStoresNothing) {
    const std::string name = FileName(3);
    const auto good = UploadParts(SampleMap(), name);
    std::string tooLarge = SampleMap();
    // The padding alone is 4 * 1024 * 1024 = 4194304 bytes, so the rest of the JSON around it
    // takes the map over 4 MiB.
    tooLarge.insert(tooLarge.size() - 1, ",\"Pad\":\"" + std::string(4 * 1024 * 1024, 'x') + "\"");
    auto pathPart = good;
    // Relies on UploadParts putting the map part first.
    pathPart[0].filename = "../../" + name;
    // Each case differs from the good form in one respect, so the status and reason can be traced
    // to that change. The level name, for instance, has 201 characters against a limit of 200.
    const std::vector<Refusal> cases = {
        {"map over 4 MiB", With(good, "map", tooLarge), 413, "4 MiB"},
        {"not JSON", With(good, "map", "this is not a map"), 422, "not a level map"},
        {"JSON but no map", With(good, "map", "[1,2,3]"), 422, "not a level map"},
        {"no finish block", With(good, "map", CourseMap(8, -1, false)), 422, "no finish block"},
        {"empty map", With(good, "map", ""), 400, "empty"},
        {"bad UTF-8 in the nickname", With(good, "nickName", "Ann\xc3"), 400, "UTF-8"},
        {"overlong UTF-8 in the level name", With(good, "levelName", "\xc0\xaf"), 400, "UTF-8"},
        {"surrogate in the description", With(good, "description", "\xed\xa0\x80"), 400, "UTF-8"},
        {"level name of 201 characters", With(good, "levelName", std::string(201, 'a')), 400, "200"},
        {"no map part", Without(good, "map"), 400, "missing field \"map\""},
        {"no fileName", Without(good, "fileName"), 400, "missing field \"fileName\""},
        {"no nickName", Without(good, "nickName"), 400, "missing field \"nickName\""},
        {"no levelName", Without(good, "levelName"), 400, "missing field \"levelName\""},
        {"no description", Without(good, "description"), 400, "missing field \"description\""},
        {"no folder", Without(good, "folder"), 400, "missing field \"folder\""},
        {"blank nickName", With(good, "nickName", "  "), 400, "empty"},
        {"escape code in the nickName", With(good, "nickName", "Ann\x1b[2J"), 400, "control character"},
        {"C1 control in the nickName", With(good, "nickName", "Ann\xc2\x9b"), 400, "control character"},
        {"path as fileName", With(good, "fileName", "../../etc/passwd"), 400, "fileName"},
        {"absolute fileName", With(good, "fileName", "/tmp/" + name), 400, "fileName"},
        {"path in the map part's filename", pathPart, 400, "filename"},
        {"path as folder", With(good, "folder", "../../packs"), 400, "folder"},
        {"slash in folder", With(good, "folder", "2.1.0/Android"), 400, "folder"},
        {"field sent twice", [&] { auto p = good; p.push_back({"nickName", "Bob", ""}); return p; }(), 400,
         "twice"},
    };
    // Taken before the first post, so a file left behind by any refused upload shows up in the
    // comparison after the loop.
    const auto before = RootListing();
    for (const Refusal& c : cases) {
        auto response = Post(c.parts);
        EXPECT_EQ(response.status, c.status) << c.what << ": " << response.body;
        EXPECT_NE(response.body.find(c.reasonHas), std::string::npos) << c.what << ": " << response.body;
        // One line of plain text.
        EXPECT_EQ(response.body.find('\n'), response.body.size() - 1) << c.what;
        // rfind with position 0 tests only the start, so a charset may follow the type.
        EXPECT_EQ(response.Header("Content-Type").rfind("text/plain", 0), 0u) << c.what;
    }
    EXPECT_EQ(queue->Count(), 0);
    EXPECT_EQ(RootListing(), before);

    // A body that is not a form at all.
    auto plain = engine::WebRequest::Post(base + "/api/uploads", SampleMap(), "application/json").Perform();
    // The map in this body is a good one, so the refusal comes from the content type.
    EXPECT_EQ(plain.status, 415);
    EXPECT_EQ(queue->Count(), 0);
    // The same good form is then taken.
    EXPECT_EQ(Post(good).status, 201);
    EXPECT_EQ(queue->Count(), 1);
}

// At 6 MiB of padding the body is well past the limit, not just over it as in the case above. The
// sender must still receive a full 413 answer with its reason, not a dropped connection.
TEST_F(UploadTest, ABodyFarOverTheLimitIsCutOffWithAReason) {
    std::string huge = SampleMap();
    huge.insert(huge.size() - 1, ",\"Pad\":\"" + std::string(6 * 1024 * 1024, 'x') + "\"");
    auto response = Post(UploadParts(huge, FileName(1)));
    EXPECT_EQ(response.status, 413);
    EXPECT_NE(response.body.find("4 MiB"), std::string::npos) << response.body;
    EXPECT_EQ(queue->Count(), 0);
}

class RateLimitedUploadTest : public ServerTest {
protected:
    // Starts from the base options, so these tests differ from the others only in the rate.
    Skyhop::Server::ServerOptions Options() override {
        auto o = ServerTest::Options();
        // The burst lets two uploads through at once; the next one would be due only after a
        // minute, so a slow test run does not let the third in.
        o.uploadsPerMinute = 1;
        o.uploadBurst = 2;
        return o;
    }
};

// Each post carries its own map and file name, so none of them can count as a retry of an earlier
// one.
TEST_F(RateLimitedUploadTest, AnAddressOverItsRateIsRefusedUntilItWaits) {
    EXPECT_EQ(Post(UploadParts(SampleMap(1), FileName(1))).status, 201);
    EXPECT_EQ(Post(UploadParts(SampleMap(2), FileName(2))).status, 201);
    auto third = Post(UploadParts(SampleMap(3), FileName(3)));
    EXPECT_EQ(third.status, 429);
    EXPECT_NE(third.body.find("too many uploads"), std::string::npos);
    EXPECT_EQ(queue->Count(), 2);
}

// The clock value is passed in, so the test moves time forward without sleeping.
TEST(RateLimiter, RefillsOverTimePerAddress) {
    Skyhop::Server::RateLimiter limiter(60, 2);  // one a second after a burst of two
    auto t = Skyhop::Server::RateLimiter::Clock::now();
    EXPECT_TRUE(limiter.Allow("a", t));
    EXPECT_TRUE(limiter.Allow("a", t));
    EXPECT_FALSE(limiter.Allow("a", t));
    EXPECT_TRUE(limiter.Allow("b", t));  // another sender has its own bucket
    // Half a second refills half an upload, which is not enough for one.
    EXPECT_FALSE(limiter.Allow("a", t + std::chrono::milliseconds(500)));
    // By 1.6 seconds 1.6 uploads have come back, provided the refused tries took nothing from the
    // bucket.
    EXPECT_TRUE(limiter.Allow("a", t + std::chrono::milliseconds(1600)));
}

}  // namespace
}  // namespace servertest
