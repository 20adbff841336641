#pragma once

// A plain TCP client for the server tests that send what no HTTP client would, or read at their own pace.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <string_view>

namespace servertest {

using Clock = std::chrono::steady_clock;

// A plain TCP connection to 127.0.0.1:port, non-blocking, for sending what no HTTP client would.
class Raw {
public:
    explicit Raw(int port) {
        mFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<std::uint16_t>(port));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        mConnected = ::connect(mFd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
        ::fcntl(mFd, F_SETFL, ::fcntl(mFd, F_GETFL) | O_NONBLOCK);
    }
    ~Raw() { ::close(mFd); }
    Raw(const Raw&) = delete;
    Raw& operator=(const Raw&) = delete;
    bool Connected() const { return mConnected; }
    int Fd() const { return mFd; }

    // Sends all of data unless the server closes or stops reading for `seconds`.
    bool Send(std::string_view data, double seconds = 5) {
        const auto deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                                 std::chrono::duration<double>(seconds));
        while (!data.empty()) {
            ssize_t n = ::send(mFd, data.data(), data.size(), MSG_NOSIGNAL);
            if (n > 0) {
                data.remove_prefix(static_cast<std::size_t>(n));
                continue;
            }
            if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return false;
            if (Clock::now() > deadline) return false;
            pollfd p{mFd, POLLOUT, 0};
            ::poll(&p, 1, 50);
        }
        return true;
    }
    // Sends chunks from next() until an answer arrives, the server closes, or limit bytes went out;
    // returns the bytes sent. The answer is then in Received().
    std::uint64_t Flood(const std::function<std::string()>& next, std::uint64_t limit) {
        std::uint64_t sent = 0;
        std::string chunk = next();
        std::size_t at = 0;
        while (sent < limit) {
            pollfd p{mFd, POLLIN | POLLOUT, 0};
            if (::poll(&p, 1, 5000) <= 0) break;  // neither reads nor answers: the caller's checks fail
            if (p.revents & (POLLIN | POLLHUP | POLLERR)) break;
            ssize_t n = ::send(mFd, chunk.data() + at, chunk.size() - at, MSG_NOSIGNAL);
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) continue;
            if (n <= 0) break;
            sent += static_cast<std::uint64_t>(n);
            at += static_cast<std::size_t>(n);
            if (at == chunk.size()) {
                chunk = next();
                at = 0;
            }
        }
        return sent;
    }
    // What the server sends until it closes or `seconds` pass without a byte; closed tells which.
    std::string ReadAll(double seconds, bool* closed = nullptr) {
        std::string out;
        char buffer[65536];
        if (closed) *closed = false;
        for (;;) {
            pollfd p{mFd, POLLIN, 0};
            if (::poll(&p, 1, static_cast<int>(seconds * 1000)) <= 0) return out;
            ssize_t n = ::recv(mFd, buffer, sizeof buffer, 0);
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) continue;
            if (n <= 0) {
                if (closed) *closed = true;
                return out;
            }
            out.append(buffer, static_cast<std::size_t>(n));
        }
    }
    // One answer (head and a Content-Length body) off a kept-alive connection; empty when none came.
    std::string ReadAnswer(double seconds) {
        char buffer[65536];
        const auto deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                                 std::chrono::duration<double>(seconds));
        for (;;) {
            std::size_t headEnd = mPending.find("\r\n\r\n");
            if (headEnd != std::string::npos) {
                std::size_t length = 0;
                std::string lower = mPending.substr(0, headEnd);
                for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
                if (auto at = lower.find("\r\ncontent-length:"); at != std::string::npos)
                    length = std::stoul(lower.substr(at + 17));
                if (mPending.size() >= headEnd + 4 + length) {
                    std::string answer = mPending.substr(0, headEnd + 4 + length);
                    mPending.erase(0, answer.size());
                    return answer;
                }
            }
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (left <= 0) return {};
            pollfd p{mFd, POLLIN, 0};
            if (::poll(&p, 1, static_cast<int>(left)) <= 0) return {};
            ssize_t n = ::recv(mFd, buffer, sizeof buffer, 0);
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) continue;
            if (n <= 0) return {};
            mPending.append(buffer, static_cast<std::size_t>(n));
        }
    }
    // True once the server has closed its side (a read gives end of file) within `seconds`.
    bool ClosedBy(double seconds) {
        bool closed = false;
        ReadAll(seconds, &closed);
        return closed;
    }

private:
    int mFd = -1;
    bool mConnected = false;
    std::string mPending;
};

// The status of an HTTP answer, 0 when there is none.
inline int StatusOf(const std::string& answer) {
    if (answer.rfind("HTTP/1.1 ", 0) != 0 || answer.size() < 12) return 0;
    return std::atoi(answer.substr(9, 3).c_str());
}

inline std::string HeadOf(const std::string& answer) {
    return answer.substr(0, answer.find("\r\n\r\n"));
}

}  // namespace servertest
