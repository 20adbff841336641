#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/net/WebRequest.h"

// The desktop's level upload: one multipart POST to the content server's upload address, whose answer
// carries the upload's id.

namespace Skyhop {

// One upload as the plug-in was handed it.
struct DesktopUploadRequest {
    std::vector<std::uint8_t> map;
    std::string fileName;
    std::string nickName;
    std::string levelName;
    std::string description;
    std::string folder;
};

class DesktopUpload {
public:
    // The address remote configuration gives now (RemoteConfig::LevelUploadUrl); empty without one.
    static std::string Address();
    // The request's time limit: the UploadTimeoutSeconds setting, 60 s when unset.
    static std::chrono::milliseconds Timeout();

    // The multipart/form-data body of an upload with this boundary: "map" (the file part, named after
    // fileName), "fileName", "nickName", "levelName", "description", "folder".
    static std::string MultipartBody(const DesktopUploadRequest& upload, std::string_view boundary);
    // A boundary that does not occur in the upload's bytes or texts.
    static std::string BoundaryFor(const DesktopUploadRequest& upload);
    // The POST of the upload to address.
    static engine::WebRequest MakeRequest(const DesktopUploadRequest& upload, const std::string& address);
    // The upload id of a server answer: a 201 whose body is a JSON object with an integer "id"; nothing
    // for any other answer.
    static std::optional<std::int64_t> UploadIdOf(const engine::WebResponse& response);
    // Sends the upload and calls done(true) on a network worker once the server took it, done(false)
    // otherwise; every outcome is logged, a taken upload with its id.
    static void Send(DesktopUploadRequest upload, std::function<void(bool uploaded)> done);
};

}  // namespace Skyhop
