#pragma once

#include <chrono>
#include <mutex>
#include <string>
#include <unordered_map>

namespace Skyhop::Server {

// A token bucket per sender address: `burst` requests at once, then `perMinute` a minute. Thread-safe.
class RateLimiter {
public:
    using Clock = std::chrono::steady_clock;
    // perMinute <= 0 lets everything through.
    RateLimiter(double perMinute, double burst) : mPerMinute(perMinute), mBurst(burst) {}
    // True when address may send one more request now (and counts it).
    bool Allow(const std::string& address, Clock::time_point now = Clock::now());

private:
    struct Bucket {
        double tokens = 0;
        Clock::time_point last;
    };
    double mPerMinute;
    double mBurst;
    std::mutex mMutex;
    std::unordered_map<std::string, Bucket> mBuckets;
};

}  // namespace Skyhop::Server
