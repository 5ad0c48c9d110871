// The addresses people give for a host, and the one key each becomes.

#include "remote/HostAddress.h"

#include <gtest/gtest.h>

namespace {

using BPrivate::HostAddress;
using BPrivate::ParseHostAddress;

struct Case {
    const char* text;
    const char* key;
    const char* url;
    const char* user;
    const char* password;
};

const Case kAccepted[] = {
    {"nas", "nas:9100", "http://nas:9100/metrics", "", ""},
    {"NAS.Home.Lan", "nas.home.lan:9100", "http://nas.home.lan:9100/metrics", "", ""},
    {"nas:9200", "nas:9200", "http://nas:9200/metrics", "", ""},
    {"nas:09100", "nas:9100", "http://nas:9100/metrics", "", ""},
    {"192.168.1.20", "192.168.1.20:9100", "http://192.168.1.20:9100/metrics", "", ""},
    {"rack_07:1", "rack_07:1", "http://rack_07:1/metrics", "", ""},
    {"[::1]:9100", "[::1]:9100", "http://[::1]:9100/metrics", "", ""},
    {"[FD00:0:0::2]", "[fd00::2]:9100", "http://[fd00::2]:9100/metrics", "", ""},
    {"http://nas", "nas:9100", "http://nas:9100/metrics", "", ""},
    {"HTTP://Nas:80/", "nas:80", "http://nas:80/", "", ""},
    {"https://nas", "https://nas:9100", "https://nas:9100/metrics", "", ""},
    {"https://nas:443/node/metrics", "https://nas:443", "https://nas:443/node/metrics", "", ""},
    {"https://nas/m?x=1", "https://nas:9100", "https://nas:9100/m?x=1", "", ""},
    {"https://alice:s3cret@nas:9100", "https://nas:9100", "https://nas:9100/metrics", "alice",
     "s3cret"},
    {"http://me%40home:p%3Aw%40rd@[::1]:9100/metrics", "[::1]:9100", "http://[::1]:9100/metrics",
     "me@home", "p:w@rd"},
    {"http://me@nas", "nas:9100", "http://nas:9100/metrics", "me", ""},
};

TEST(HostAddress, EachFormBecomesOneKeyAndAnAddressWithoutCredentials) {
    for (const Case& c : kAccepted) {
        SCOPED_TRACE(c.text);
        HostAddress address;
        std::string problem;
        ASSERT_EQ(ParseHostAddress(c.text, &address, &problem), B_OK) << problem;
        EXPECT_EQ(address.key, c.key);
        EXPECT_EQ(address.url, c.url);
        EXPECT_EQ(address.user, c.user);
        EXPECT_EQ(address.password, c.password);
    }
}

struct Refused {
    const char* text;
    const char* problem;
};

const Refused kRefused[] = {
    {"nas:0", "port \"0\" is not a number from 1 to 65535"},
    {"nas:65536", "port \"65536\" is not a number from 1 to 65535"},
    {"nas:", "port \"\" is not a number from 1 to 65535"},
    {"nas:http", "port \"http\" is not a number from 1 to 65535"},
    {"::1", "an IPv6 address goes in brackets, as in [::1]:9100"},
    {"[::1", "an IPv6 address has no closing ']'"},
    {"[nas]:9100", "\"[nas]\" is not an IPv6 address"},
    {"[::1]9100", "\"9100\" follows an IPv6 address where a port belongs"},
    {"ftp://nas", "only http:// and https:// addresses can be watched"},
    {"file:///etc/passwd", "only http:// and https:// addresses can be watched"},
    {"nas/metrics", "an address with a path or a user name starts with http:// or https://"},
    {"me:pw@nas", "an address with a path or a user name starts with http:// or https://"},
    {"http://", "no host name"},
    {"http://nas..lan", "host name \"nas..lan\" is not a host name"},
    {"n\x1b]0;x\x07", "host name \"n\\x1b]0;x\\x07\" is not a host name"},
    {"http://nas/a b", "the path \"/a b\" holds a space, a '#' or a byte that an address writes "
                       "as %XX"},
    {"http://nas/#top", "the path \"/#top\" holds a space, a '#' or a byte that an address "
                        "writes as %XX"},
    {"http://nas?x", "the path must start with '/'"},
    {"http://me:%zz@nas",
     "a '%' in the user name or password is not followed by two hexadecimal digits"},
};

TEST(HostAddress, AMalformedAddressIsRefusedWithItsReason) {
    for (const Refused& c : kRefused) {
        SCOPED_TRACE(c.text);
        HostAddress address;
        std::string problem;
        EXPECT_EQ(ParseHostAddress(c.text, &address, &problem), B_BAD_VALUE);
        EXPECT_EQ(problem, c.problem);
    }
}

TEST(HostAddress, AReasonNeverQuotesAPassword) {
    const char* texts[] = {"http://alice:s3cret@nas:99999", "http://alice:s3cret@[::1",
                           "https://alice:s3cret@nas/a b", "http://alice:s3cret@"};
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        HostAddress address;
        std::string problem;
        ASSERT_EQ(ParseHostAddress(text, &address, &problem), B_BAD_VALUE);
        EXPECT_EQ(problem.find("s3cret"), std::string::npos) << problem;
        EXPECT_EQ(problem.find("alice"), std::string::npos) << problem;
    }
}

TEST(HostAddress, AKeyInAFileNameKeepsOnlyItsPlainBytes) {
    EXPECT_EQ(BPrivate::FileNameKey("nas:9100"), "nas:9100");
    EXPECT_EQ(BPrivate::FileNameKey("[fd00::2]:9100"), "[fd00::2]:9100");
    EXPECT_EQ(BPrivate::FileNameKey("https://nas:9100"), "https:%2F%2Fnas:9100");
    EXPECT_EQ(BPrivate::FileNameKey("rack_07:1"), "rack%5F07:1");
    EXPECT_EQ(BPrivate::FileNameKey("a%/..\n"), "a%25%2F..%0A");
}

// A Prometheus server's address: port 9090 when none is given, its own path
// kept without a closing '/', for the query API's path to follow.
TEST(HostAddress, AServersAddressTakesItsOwnPortAndPath) {
    struct Case {
        const char* text;
        const char* url;
    };
    const Case cases[] = {
        {"http://prometheus", "http://prometheus:9090"},
        {"http://Prometheus:80/", "http://prometheus:80"},
        {"https://user:secret@prom.example/monitoring/", "https://prom.example:9090/monitoring"},
        {"[::1]", "http://[::1]:9090"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        HostAddress address;
        std::string problem;
        ASSERT_EQ(BPrivate::ParseServerAddress(c.text, &address, &problem), B_OK) << problem;
        EXPECT_EQ(address.url, c.url);
    }
    for (const char* text : {"ftp://prometheus", "http://prometheus/?a=1", "http://p:99999"}) {
        SCOPED_TRACE(text);
        HostAddress address;
        std::string problem;
        EXPECT_EQ(BPrivate::ParseServerAddress(text, &address, &problem), B_BAD_VALUE);
        EXPECT_FALSE(problem.empty());
    }
}

} // namespace
