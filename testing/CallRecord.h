#pragma once

#include <cstdint>
#include <initializer_list>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace Skyhop::Testing {

// What a test or a scripted run saw the game do to the world around it (ad and video networks,
// analytics, preferences, states, scene loads), in order, each entry at the game time it happened.
// The doubles of testing/ write here; SDKs may call from their own threads, so it locks.
class CallRecord {
public:
    struct Entry {
        double time = 0;
        std::string kind;         // "banner", "interstitial", "ads", "video", "state", "prefs", ...
        std::string value;        // what happened: "show", "hide", the state's name, the key, ...
        int serial = 0;           // which object of its kind (1 = the first made); 0 when there is one
        std::int64_t number = 0;  // a number that goes with it (analytics: the "Through" value)
        bool hasNumber = false;
    };

    // Adds an entry at the current game time.
    void Add(std::string kind, std::string value, int serial = 0);
    void AddNumber(std::string kind, std::string value, std::int64_t number);
    // Every entry so far.
    std::vector<Entry> entries() const;
    // The values of every entry of a kind, in order.
    std::vector<std::string> Values(std::string_view kind) const;
    // Every entry as one line, "kind value" or "kind #serial value" ("banner #1 show"); only those of
    // `kinds` when given.
    std::vector<std::string> Lines(std::initializer_list<std::string_view> kinds = {}) const;
    // Lines, then forgets every entry.
    std::vector<std::string> Take(std::initializer_list<std::string_view> kinds = {});
    // How often a line stands in Lines().
    int Count(std::string_view line) const;
    // How often an entry of that kind and value stands, whichever object it is of.
    int Count(std::string_view kind, std::string_view value) const;
    // Where a line first stands in Lines(), or -1.
    int IndexOf(std::string_view line) const;
    // Where the first entry of that kind and value stands, whichever object it is of, or -1.
    int IndexOf(std::string_view kind, std::string_view value) const;
    // Forgets every entry.
    void Clear();

    // The line an entry reads as.
    static std::string Line(const Entry& entry);

private:
    mutable std::mutex mMutex;
    std::vector<Entry> mEntries;
};

}  // namespace Skyhop::Testing
