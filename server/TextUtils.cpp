// HTTP dates (IMF-fixdate, always GMT) both ways. Easy to get wrong: the time is UTC on both sides
// (gmtime_r, timegm), never the machine's zone.
#include "server/TextUtils.h"

#include <cstdio>
#include <cstring>

namespace Skyhop::Server {

std::string HttpDate(std::time_t time) {
    std::tm tm{};
    gmtime_r(&time, &tm);
    char out[64];
    std::strftime(out, sizeof out, "%a, %d %b %Y %H:%M:%S GMT", &tm);
    return out;
}

std::optional<std::time_t> ParseHttpDate(std::string_view text) {
    std::tm tm{};
    std::string s(text);
    const char* end = strptime(s.c_str(), "%a, %d %b %Y %H:%M:%S GMT", &tm);
    // Text left over after "GMT" makes the date invalid.
    if (!end || *end != '\0') return std::nullopt;
    // timegm reads the fields as UTC, where mktime would apply the local time zone.
    return timegm(&tm);
}

}  // namespace Skyhop::Server
