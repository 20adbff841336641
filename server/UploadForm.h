#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "content/UploadForm.h"
#include "server/ReviewQueue.h"

// The upload form the desktop upload plug-in sends, and the checks every upload passes before anything
// of it is stored.

namespace Skyhop::Server {

using Content::MaxMapBytes;
using Content::MaxTextCharacters;
using Content::MaxUploadBodyBytes;

// The form's fields as received; a field that was not sent is nothing.
struct UploadForm {
    std::optional<std::string> map;          // the "map" file part's content
    std::optional<std::string> mapFileName;  // that part's filename
    std::optional<std::string> fileName, nickName, levelName, description, folder;
};

// Why an upload is refused: the HTTP status and a one-line reason for the sender.
struct UploadRefusal {
    int status = 400;
    std::string reason;
};

// Why a text field is refused (not UTF-8, longer than MaxTextCharacters, or blank unless mayBeEmpty), or
// nothing; name is how the reason calls the field.
std::optional<std::string> TextFieldProblem(const std::string& name, const std::string& value, bool mayBeEmpty);
// The same for a player's nickname, which is also shown on boards and in terminals: no control characters.
std::optional<std::string> NickNameProblem(const std::string& name, const std::string& nick);
// True when name is a level file name: 32 lowercase hex digits and ".map".
bool IsLevelFileName(const std::string& name);
// The upload to store, or why it is refused (a missing field, a bad name, text that is not UTF-8 or too
// long, a map too large, not a level map or without a finish block).
std::optional<UploadRefusal> CheckUpload(const UploadForm& form);
// The stored form of a checked upload.
NewUpload ToNewUpload(const UploadForm& form, std::string address);

}  // namespace Skyhop::Server
