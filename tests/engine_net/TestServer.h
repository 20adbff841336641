/*
 * Gives the network tests a loopback HTTP server whose answers are written as handlers in the test
 * itself, plus helpers that wait on the main-thread queue and inspect folders. An accept thread
 * hands each client to its own connection thread, which parses one request, looks up a handler by
 * method and path, runs it and sends the filled response. Routes and connection threads share one
 * mutex, while slow handlers wait on a separate mutex and condition variable. Handlers therefore
 * run off the test's thread, and anything they share with the test body needs its own locking or
 * atomics.
 */
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "engine/core/Threads.h"

namespace engine::nettest {

struct Request {
    std::string method;
    std::string path;  // without the query
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;

    // Compares names without regard to case and returns the first match. The four-iterator form of
    // std::equal also compares lengths, so "X-Nick" does not match "X-Nickname". A missing header
    // and a header with an empty value both give an empty string.
    std::string Header(const std::string& name) const {
        for (const auto& [key, value] : headers) {
            if (std::equal(key.begin(), key.end(), name.begin(), name.end(),
                           [](char a, char b) { return std::tolower(a) == std::tolower(b); })) {
                return value;
            }
        }
        return {};
    }
};

struct Response {
    int status = 200;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    bool trickle = false;  // send the body in small pieces with pauses, so a client sees it arrive
    bool endless = false;  // no length: repeat the body until the client hangs up (or the server stops)

    void SetContent(std::string content, const std::string& type) {
        body = std::move(content);
        headers.emplace_back("Content-Type", type);
    }
    void SetHeader(std::string name, std::string value) {
        headers.emplace_back(std::move(name), std::move(value));
    }
    void SetRedirect(const std::string& location) {
        status = 302;
        headers.emplace_back("Location", location);
    }
};

// A small real HTTP/1.1 server on 127.0.0.1 and a free port, one thread per connection, one request per
// connection. Enough for what the client sends in these tests, and nothing more.
class TestServer {
public:
    using Handler = std::function<void(const Request&, Response&)>;

    TestServer() {
        ::setenv("no_proxy", "127.0.0.1,localhost", 1);  // a proxy from the environment must not see these
        mListen = ::socket(AF_INET, SOCK_STREAM, 0);
        int yes = 1;
        ::setsockopt(mListen, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        // Zero initialisation leaves sin_port at 0, which asks the kernel to pick a free port.
        // getsockname then writes the chosen port back into the same struct. If one of the three
        // calls fails, mPort stays -1.
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (::bind(mListen, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
            ::listen(mListen, 64) == 0 &&
            ::getsockname(mListen, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
            mPort = ntohs(address.sin_port);
        }
        // Started in the constructor body, when every member is already built, including the mutex
        // and the map declared after the thread.
        mAcceptThread = std::thread([this] { AcceptLoop(); });
    }
    ~TestServer() {
        // Slow handlers are released first, otherwise joining their connection threads below could
        // take up to ten seconds.
        ReleaseSlowHandlers();
        mStopping = true;
        mAcceptThread.join();
        ::close(mListen);
        // The accept thread has ended, so no connection can be added any more. The threads are
        // moved out and joined without the lock, because a connection still on its way to the
        // route lookup in Serve needs mMutex, and joining it with the lock held would deadlock.
        std::vector<std::thread> connections;
        {
            std::lock_guard lock(mMutex);
            connections.swap(mConnections);
        }
        for (auto& t : connections) t.join();
    }
    TestServer(const TestServer&) = delete;
    TestServer& operator=(const TestServer&) = delete;

    // Serves method + path with handler (a later registration replaces an earlier one).
    void Get(const std::string& path, Handler handler) { Route("GET", path, std::move(handler)); }
    void Post(const std::string& path, Handler handler) { Route("POST", path, std::move(handler)); }

    int Port() const { return mPort; }
    std::string Url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(mPort) + path;
    }

    // Blocks a handler until the test ends (or ReleaseSlowHandlers), at most ten seconds.
    void WaitInSlowHandler() {
        std::unique_lock lock(mSlowMutex);
        // The predicate is checked before waiting, so a handler that arrives after the release
        // returns at once, and spurious wakeups do not end the wait.
        mSlowCv.wait_for(lock, std::chrono::seconds(10), [this] { return mReleased; });
    }
    void ReleaseSlowHandlers() {
        {
            std::lock_guard lock(mSlowMutex);
            mReleased = true;
        }
        mSlowCv.notify_all();
    }

private:
    void Route(const std::string& method, const std::string& path, Handler handler) {
        std::lock_guard lock(mMutex);
        // The key is the method, a space and the path, such as "GET /hello", and Serve builds the
        // same string for its lookup. Registering under the lock lets a test add routes while the
        // server is already running.
        mRoutes[method + " " + path] = std::move(handler);
    }

    void AcceptLoop() {
        while (!mStopping) {
            pollfd p{mListen, POLLIN, 0};
            // The 20 ms limit lets the loop look at mStopping regularly. A plain blocking accept
            // would keep the destructor's join waiting until another client connected.
            if (::poll(&p, 1, 20) <= 0) continue;
            int client = ::accept(mListen, nullptr, nullptr);
            if (client < 0) continue;
            std::lock_guard lock(mMutex);
            mConnections.emplace_back([this, client] {
                Serve(client);
                ::close(client);
            });
        }
    }

    // Appends whatever one recv delivers. False means that the peer closed the connection or that
    // an error occurred, and the buffer is then unchanged.
    static bool ReadMore(int fd, std::string& buffer) {
        char chunk[16384];
        ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
        if (n <= 0) return false;
        buffer.append(chunk, static_cast<std::size_t>(n));
        return true;
    }

    void Serve(int fd) {
        std::string buffer;
        std::size_t headerEnd;
        // The header block can arrive split at any byte, so the whole buffer is searched again
        // after each read. Bytes behind the blank line may already belong to the body and are kept
        // for it.
        while ((headerEnd = buffer.find("\r\n\r\n")) == std::string::npos) {
            if (!ReadMore(fd, buffer)) return;
        }
        Request request;
        std::size_t lineEnd = buffer.find("\r\n");
        std::string requestLine = buffer.substr(0, lineEnd);
        std::size_t space1 = requestLine.find(' ');
        // For "GET /hello?x=1 HTTP/1.1" the spaces are at 3 and 14, so the path is the 10
        // characters "/hello?x=1", and cutting at '?' leaves "/hello". Without a '?' find gives
        // npos and substr keeps the whole path.
        std::size_t space2 = requestLine.find(' ', space1 + 1);
        request.method = requestLine.substr(0, space1);
        request.path = requestLine.substr(space1 + 1, space2 - space1 - 1);
        request.path = request.path.substr(0, request.path.find('?'));
        std::size_t pos = lineEnd + 2;
        // headerEnd is also where the last header line ends, so pos becomes headerEnd + 2 after it
        // and the loop stops. A request without headers starts at that value and skips the loop.
        while (pos < headerEnd) {
            std::size_t end = buffer.find("\r\n", pos);
            std::string line = buffer.substr(pos, end - pos);
            std::size_t colon = line.find(':');
            if (colon != std::string::npos) {
                std::size_t valueStart = line.find_first_not_of(' ', colon + 1);
                request.headers.emplace_back(line.substr(0, colon),
                                             valueStart == std::string::npos ? "" : line.substr(valueStart));
            }
            pos = end + 2;
        }
        std::size_t contentLength = 0;
        if (auto text = request.Header("Content-Length"); !text.empty()) contentLength = std::stoul(text);
        // Starts with the body bytes that came along with the headers, then reads until the
        // announced length is there. Without a Content-Length nothing more is read.
        request.body = buffer.substr(headerEnd + 4);
        while (request.body.size() < contentLength) {
            if (!ReadMore(fd, request.body)) return;
        }

        Response response;
        // The handler is copied under the lock and called after it is released. A handler may
        // block for seconds, and holding mMutex that long would stop new connections and other
        // lookups.
        Handler handler;
        {
            std::lock_guard lock(mMutex);
            auto it = mRoutes.find(request.method + " " + request.path);
            if (it != mRoutes.end()) handler = it->second;
        }
        if (handler) {
            handler(request, response);
        } else {
            response.status = 404;
        }
        std::string out = "HTTP/1.1 " + std::to_string(response.status) + " Status\r\n";
        for (const auto& [name, value] : response.headers) out += name + ": " + value + "\r\n";
        if (response.endless) {
            // With no Content-Length, only the closing of the connection marks the end of the
            // body.
            if (!SendAll(fd, out + "Connection: close\r\n\r\n")) return;
            while (!mStopping && SendAll(fd, response.body)) {
            }
            return;
        }
        // A trickled body announces its full length too, so the client knows the total while the
        // pieces arrive.
        out += "Content-Length: " + std::to_string(response.body.size()) + "\r\nConnection: close\r\n\r\n";
        if (!response.trickle) {
            SendAll(fd, out + response.body);
            return;
        }
        if (!SendAll(fd, out)) return;
        for (std::size_t at = 0; at < response.body.size(); at += 16384) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            if (!SendAll(fd, std::string_view(response.body).substr(at, 16384))) return;
        }
    }

    // send may take only part of the data, so the loop drops what was taken and goes on.
    // MSG_NOSIGNAL turns a write to a closed connection into an error return instead of a SIGPIPE
    // that would end the test process.
    static bool SendAll(int fd, std::string_view data) {
        while (!data.empty()) {
            ssize_t n = ::send(fd, data.data(), data.size(), MSG_NOSIGNAL);
            if (n <= 0) return false;  // the client gave up (a timeout test, a cancel)
            data.remove_prefix(static_cast<std::size_t>(n));
        }
        return true;
    }

    int mListen = -1;
    int mPort = -1;
    std::atomic<bool> mStopping{false};
    std::thread mAcceptThread;
    // Guards mRoutes and mConnections.
    std::mutex mMutex;
    std::map<std::string, Handler> mRoutes;
    std::vector<std::thread> mConnections;
    std::mutex mSlowMutex;
    std::condition_variable mSlowCv;
    // Guarded by mSlowMutex and never set back to false, so one release holds for the rest of the
    // server's life.
    bool mReleased = false;
};

// A port on 127.0.0.1 that nothing listens on (bound once, never listened on, closed).
inline int ClosedPort() {
    // The socket is closed before returning, so nothing reserves the port afterwards. The result
    // is -1 if bind or getsockname fails.
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int port = -1;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
        port = ntohs(address.sin_port);
    }
    ::close(fd);
    return port;
}

// Drains the main-thread queue until pred holds or five seconds pass; false on timeout.
template <class Pred>
bool DrainUntil(Pred pred) {
    // pred is tested before the deadline, so a condition that came true during the last drain
    // still counts as success. The queued jobs run on the calling thread inside Drain, which lets
    // pred read plain variables that those jobs write.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!pred()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        MainThreadQueue::Instance().Drain();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Waits (without draining) until the main-thread queue holds a job or five seconds pass.
inline bool WaitForPostedJob() {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (MainThreadQueue::Instance().Pending() == 0) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Reads in binary mode, so bytes are compared unchanged. A file that cannot be opened gives an
// empty string.
inline std::string ReadAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The names of the files in a folder, sorted.
inline std::vector<std::string> Names(const std::filesystem::path& folder) {
    // directory_iterator has no defined order, so sorting makes the list comparable. Subfolders
    // are listed by name but not entered.
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace engine::nettest
