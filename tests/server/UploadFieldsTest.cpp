// The game's upload form, read by the server's form parser: both sides use the same field names.
#include <gtest/gtest.h>

#include "ServerFixture.h"
#include "content/UploadForm.h"
#include "server/MultipartForm.h"
#include "server/UploadForm.h"
#include "services/bridge/DesktopUpload.h"

namespace servertest {
namespace {

namespace Fields = Skyhop::Content::UploadFields;

// The game's encoder writes the body and the server's parser reads it, so a field name changed on
// one side fails here.
TEST(UploadFields, TheGamesFormReachesTheServerFieldByField) {
    Skyhop::DesktopUploadRequest upload;
    const std::string map = SampleMap();
    upload.map.assign(map.begin(), map.end());
    // CheckUpload must accept this name at the end, so it needs a shape the server takes, not just
    // some text.
    upload.fileName = std::string(32, 'c') + ".map";
    upload.nickName = "Ann";
    upload.levelName = "Steps \xe2\x98\x81";
    // An empty description must still travel as a part: the loop below wants one part per name,
    // and the form's optional tells an empty field from an absent one.
    upload.description = "";
    upload.folder = "2.1.0";
    const std::string boundary = Skyhop::DesktopUpload::BoundaryFor(upload);
    auto parts = Skyhop::Server::ParseForm(Skyhop::DesktopUpload::MultipartBody(upload, boundary), boundary);
    ASSERT_TRUE(parts);

    Skyhop::Server::UploadForm form;
    const std::pair<const char*, std::optional<std::string>*> slots[] = {
        {Fields::Map, &form.map},
        {Fields::FileName, &form.fileName},
        {Fields::NickName, &form.nickName},
        {Fields::LevelName, &form.levelName},
        {Fields::Description, &form.description},
        {Fields::Folder, &form.folder}};
    for (const auto& [name, value] : slots) {
        ASSERT_EQ(parts->count(name), 1u) << name;
        *value = parts->find(name)->second.content;
    }
    form.mapFileName = parts->find(Fields::Map)->second.filename;
    // The loop has proved each of the six names occurs once, so a seventh part can only be a field
    // with no slot.
    EXPECT_EQ(parts->size(), std::size(slots)) << "a field the server does not know";
    EXPECT_EQ(form.map, map);
    EXPECT_EQ(form.mapFileName, upload.fileName);
    EXPECT_EQ(form.levelName, upload.levelName);
    EXPECT_EQ(form.description, "");
    auto refusal = Skyhop::Server::CheckUpload(form);
    EXPECT_FALSE(refusal) << refusal->reason;
}

}  // namespace
}  // namespace servertest
