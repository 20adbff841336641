// Which URLs the desktop hands to the system browser.
#include <gtest/gtest.h>

#include "engine/platform/OpenUrl.h"

namespace {

// Runs each address in a table as its own test of IsOpenableUrl, then checks that
// OpenUrlWithSystem reports false for a refused one.
struct UrlCase {
    const char* url;
    bool openable;
};

class OpenableUrl : public ::testing::TestWithParam<UrlCase> {};

TEST_P(OpenableUrl, OnlyPlainWebAddressesPass) {
    EXPECT_EQ(engine::IsOpenableUrl(GetParam().url), GetParam().openable) << GetParam().url;
}

// The refused entries cover other schemes, text that looks like a command-line option, a missing
// host, and a space or line break inside the address.
INSTANTIATE_TEST_SUITE_P(
    Urls, OpenableUrl,
    ::testing::Values(UrlCase{"https://example.org/privacy", true}, UrlCase{"http://127.0.0.1:8080/a?b=c", true},
                      UrlCase{"file:///etc/passwd", false}, UrlCase{"javascript:alert(1)", false},
                      UrlCase{"--help", false}, UrlCase{"https://", false}, UrlCase{"https:///etc", false},
                      UrlCase{"https://a b", false}, UrlCase{"https://a\nb", false},
                      UrlCase{"HTTPS-like://x", false}, UrlCase{"", false}));

TEST(OpenUrl, ARefusedUrlIsNotOpened) { EXPECT_FALSE(engine::OpenUrlWithSystem("file:///etc/passwd")); }

}  // namespace
