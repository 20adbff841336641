#include "engine/platform/OpenUrl.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>
#include <thread>

#include "engine/core/Application.h"
#include "engine/core/Log.h"

extern char** environ;

namespace engine {

bool IsOpenableUrl(const std::string& url) {
    std::string rest;
    if (url.rfind("https://", 0) == 0) rest = url.substr(8);
    else if (url.rfind("http://", 0) == 0) rest = url.substr(7);
    else return false;
    if (rest.empty() || rest[0] == '/' || rest[0] == '.' || rest[0] == '-') return false;
    for (unsigned char c : url)
        if (c <= 0x20 || c == 0x7f) return false;
    return true;
}

bool OpenUrlWithSystem(const std::string& url) {
    if (!IsOpenableUrl(url)) {
        Log::Warning("OpenURL: refused '" + url + "' (only http and https addresses are opened)");
        Application::ReportUrlNotOpened(url);
        return false;
    }
    std::string program = "xdg-open";
    char* argv[] = {program.data(), const_cast<char*>(url.c_str()), nullptr};
    pid_t pid = 0;
    int err = posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv, environ);
    if (err != 0) {
        Log::Warning("OpenURL: can't start xdg-open: " + std::string(std::strerror(err)));
        Application::ReportUrlNotOpened(url);
        return false;
    }
    // Reap it off the main thread so no zombie is left and the frame never waits for the browser.
    // xdg-open says by its exit status whether anything could open the address (no browser: 3 or 4).
    std::thread([pid, url] {
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            Log::Warning("OpenURL: nothing here could open '" + url + "'");
            Application::ReportUrlNotOpened(url);
        }
    }).detach();
    return true;
}

}  // namespace engine
