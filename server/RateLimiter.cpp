// A token bucket per sender address: a burst, then a steady rate a minute. Easy to get wrong: the table
// must not grow with every address ever seen, so full buckets (which say nothing) are dropped.
#include "server/RateLimiter.h"

#include <algorithm>

namespace Skyhop::Server {

bool RateLimiter::Allow(const std::string& address, Clock::time_point now) {
    // A rate of zero or less turns limiting off.
    if (mPerMinute <= 0) return true;
    std::lock_guard lock(mMutex);
    // Full buckets carry no information; dropping them keeps the table as small as the busy senders.
    if (mBuckets.size() > 10000) {
        for (auto it = mBuckets.begin(); it != mBuckets.end();) {
            double minutes = std::chrono::duration<double>(now - it->second.last).count() / 60.0;
            it = it->second.tokens + minutes * mPerMinute >= mBurst ? mBuckets.erase(it) : std::next(it);
        }
    }
    auto [it, fresh] = mBuckets.try_emplace(address, Bucket{mBurst, now});
    Bucket& b = it->second;
    if (!fresh) {
        double minutes = std::chrono::duration<double>(now - b.last).count() / 60.0;
        // At 6 per minute, 10 seconds give back one token.
        b.tokens = std::min(mBurst, b.tokens + minutes * mPerMinute);
        b.last = now;
    }
    // Refused calls cost nothing, so waiting still helps.
    if (b.tokens < 1.0) return false;
    b.tokens -= 1.0;
    return true;
}

}  // namespace Skyhop::Server
