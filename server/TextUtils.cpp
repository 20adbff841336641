/*
 * Stateless helpers for hashing, UTF-8 checks and HTTP dates; Utf8Length counts correctly only on
 * text that IsValidUtf8 accepts.
 */
#include "server/TextUtils.h"

#include <openssl/evp.h>

#include <cstdio>
#include <cstring>

namespace Skyhop::Server {

std::string Sha256Hex(std::string_view bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr);
    static const char* hex = "0123456789abcdef";
    std::string out;
    out.reserve(length * 2);
    // Each byte gives two digits, high half first: 0xA7 becomes "a7".
    for (unsigned int i = 0; i < length; ++i) {
        out += hex[digest[i] >> 4];
        out += hex[digest[i] & 15];
    }
    return out;
}

bool IsValidUtf8(std::string_view text) {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const auto* end = p + text.size();
    while (p < end) {
        unsigned char c = *p;
        if (c < 0x80) {
            ++p;
            continue;
        }
        // extra is the number of continuation bytes, min the smallest code point that needs this
        // length. The bytes C0 80 decode to 0, which is below 0x80, so they are refused as
        // overlong.
        int extra;
        char32_t cp, min;
        if ((c & 0xE0) == 0xC0) extra = 1, cp = c & 0x1F, min = 0x80;
        else if ((c & 0xF0) == 0xE0) extra = 2, cp = c & 0x0F, min = 0x800;
        else if ((c & 0xF8) == 0xF0) extra = 3, cp = c & 0x07, min = 0x10000;
        else return false;
        // The lead byte and its continuation bytes must all fit: with 2 bytes left and extra 2,
        // the sequence is cut short.
        if (end - p <= extra) return false;
        for (int i = 1; i <= extra; ++i) {
            if ((p[i] & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (p[i] & 0x3F);
        }
        if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        p += extra + 1;
    }
    return true;
}

std::size_t Utf8Length(std::string_view text) {
    std::size_t n = 0;
    for (unsigned char c : text)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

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
