#pragma once

#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "engine/core/Threads.h"

namespace servicestest {

// A real HTTP server on 127.0.0.1 and a free port, for the services that talk to the network. The
// socket listens from construction, so requests made at once just wait for the accept loop.
class LocalHttpServer {
public:
    LocalHttpServer() {
        port = server.bind_to_any_port("127.0.0.1");
        thread = std::thread([this] { server.listen_after_bind(); });
        // A stop before the accept loop runs would be lost and the loop would never end.
        while (port > 0 && !server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~LocalHttpServer() { Stop(); }
    LocalHttpServer(const LocalHttpServer&) = delete;
    LocalHttpServer& operator=(const LocalHttpServer&) = delete;

    // Stops serving and closes the port (a later request is refused).
    void Stop() {
        server.stop();
        if (thread.joinable()) thread.join();
    }
    // The address of a path on this server.
    std::string Url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port) + path;
    }

    httplib::Server server;
    int port = 0;

private:
    std::thread thread;
};

// An address on 127.0.0.1 where nothing listens: a port bound, never listened on, and closed.
inline std::string RefusedUrl(const std::string& path) {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    ::close(fd);
    return "http://127.0.0.1:" + std::to_string(port) + path;
}

// Runs the main-thread queue until pred holds; false after five seconds (a broken test, not a timing).
template <class Pred>
bool PumpUntil(Pred pred) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);  // generous: CI machines may be busy
    while (!pred()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        if (engine::MainThreadQueue::Instance().Drain() == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

}  // namespace servicestest
