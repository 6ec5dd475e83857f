// SPDX-License-Identifier: MIT
// Cases the program depends on beyond the URL test vectors: what the download and link commands read
// from a parsed address, the failure texts they pass on, and input that must not be mishandled.
#include "net/url.h"

#include <gtest/gtest.h>

#include <clocale>
#include <locale>
#include <optional>
#include <ostream>
#include <string>

#include "net/percent_encoding.h"

namespace corvella::net {
namespace {

struct Accepted {
  std::string input;
  std::string href;
  std::string hostname;
  HostKind kind = HostKind::kDomain;
  bool credentials = false;
};

void PrintTo(const Accepted& c, std::ostream* out) {
  *out << '"' << c.input << '"';
}

class ParseUrlAccepts : public ::testing::TestWithParam<Accepted> {};

TEST_P(ParseUrlAccepts, GivesNormalisedAddress) {
  const Accepted& c = GetParam();
  const auto url = parse_url(c.input);
  ASSERT_TRUE(url.ok()) << url.error();
  EXPECT_EQ(url->href(), c.href);
  EXPECT_EQ(url->hostname(), c.hostname);
  ASSERT_TRUE(url->host_record().has_value());
  EXPECT_EQ(url->host_record()->kind, c.kind);
  EXPECT_EQ(url->has_credentials(), c.credentials);
}

INSTANTIATE_TEST_SUITE_P(
    DownloadAddresses, ParseUrlAccepts,
    ::testing::Values(
        // User info must be detected whichever part of it is present.
        Accepted{"https://user:secret@files.example.com/a", "https://user:secret@files.example.com/a",
                 "files.example.com", HostKind::kDomain, true},
        Accepted{"https://user@files.example.com/", "https://user@files.example.com/", "files.example.com",
                 HostKind::kDomain, true},
        Accepted{"https://:secret@files.example.com/", "https://:secret@files.example.com/",
                 "files.example.com", HostKind::kDomain, true},
        Accepted{"https://@files.example.com/", "https://files.example.com/", "files.example.com"},
        // Hosts are compared as text, so every spelling of one host must come out the same.
        Accepted{"HTTPS://Files.EXAMPLE.com/Path/To", "https://files.example.com/Path/To",
                 "files.example.com"},
        Accepted{"https://b\u00fccher.example/", "https://xn--bcher-kva.example/", "xn--bcher-kva.example"},
        Accepted{"https://B\u00dcCHER.example/", "https://xn--bcher-kva.example/", "xn--bcher-kva.example"},
        Accepted{"https://\uff26\uff29\uff2c\uff25\uff33\uff0eexample\u3002com/",
                 "https://files.example.com/", "files.example.com"},
        Accepted{"https://files%2Eexample.com/", "https://files.example.com/", "files.example.com"},
        Accepted{"https://files.example.com:443/x", "https://files.example.com/x", "files.example.com"},
        Accepted{"https://files.example.com:00443/x", "https://files.example.com/x", "files.example.com"},
        Accepted{"http://files.example.com:443/x", "http://files.example.com:443/x", "files.example.com"},
        // Numeric hosts in every legacy form are IPv4 addresses, which the download command refuses.
        Accepted{"https://0x7f.1/", "https://127.0.0.1/", "127.0.0.1", HostKind::kIpv4},
        Accepted{"https://3232235777/", "https://192.168.1.1/", "192.168.1.1", HostKind::kIpv4},
        Accepted{"https://0300.0250.0.1/", "https://192.168.0.1/", "192.168.0.1", HostKind::kIpv4},
        Accepted{"https://[0:0::FFFF:127.0.0.1]/", "https://[::ffff:7f00:1]/", "[::ffff:7f00:1]",
                 HostKind::kIpv6},
        // Blanks around a pasted address, and characters that have to be encoded in the path and query.
        Accepted{"  https://files.example.com/a b\n", "https://files.example.com/a%20b", "files.example.com"},
        Accepted{"https://files.example.com/api/v2/user/files?path=%2FStorage%2Fa b's.txt",
                 "https://files.example.com/api/v2/user/files?path=%2FStorage%2Fa%20b%27s.txt",
                 "files.example.com"},
        Accepted{"https://files.example.com/a/./b/../c/%2e%2E/d", "https://files.example.com/a/d",
                 "files.example.com"},
        Accepted{"https://files.example.com/\u00e9?\u00e9#\u00e9",
                 "https://files.example.com/%C3%A9?%C3%A9#%C3%A9", "files.example.com"}));

// The commands show these texts after their own prefix, so each one is part of their contract.
struct Rejected {
  std::string input;
  std::optional<std::string> base;
  std::string reason;
};

void PrintTo(const Rejected& c, std::ostream* out) {
  *out << '"' << c.input << '"';
}

class ParseUrlRejects : public ::testing::TestWithParam<Rejected> {};

TEST_P(ParseUrlRejects, WithItsReason) {
  const Rejected& c = GetParam();
  std::optional<Url> base;
  if (c.base) base = parse_url(*c.base).value();
  const auto url = parse_url(c.input, base ? &*base : nullptr);
  ASSERT_FALSE(url.ok()) << "parsed as " << url->href();
  EXPECT_EQ(url.error(), c.reason);
}

INSTANTIATE_TEST_SUITE_P(
    Reasons, ParseUrlRejects,
    ::testing::Values(
        Rejected{"", std::nullopt, "relative URL without a base"},
        Rejected{"/Storage/report.pdf", std::nullopt, "relative URL without a base"},
        Rejected{"files.example.com/a", std::nullopt, "relative URL without a base"},
        Rejected{"a", "mailto:someone@example.com", "relative URL with an opaque base"},
        Rejected{"a#b", "about:blank", "relative URL with an opaque base"},
        Rejected{"https://", std::nullopt, "empty host"},
        Rejected{"https://:443/", std::nullopt, "empty host"},
        Rejected{"https://user:secret@/", std::nullopt, "host missing"},
        Rejected{"https://host:99999", std::nullopt, "invalid port number"},
        Rejected{"https://host:65536/", std::nullopt, "invalid port number"},
        Rejected{"https://host:123456789012345678901234567890/", std::nullopt, "invalid port number"},
        Rejected{"https://host:8o/", std::nullopt, "invalid port number"},
        Rejected{"https://files example.com/", std::nullopt, "invalid domain character"},
        Rejected{"https://files%20example.com/", std::nullopt, "invalid domain character"},
        Rejected{"https://files.example.com%2F.evil.example/", std::nullopt, "invalid domain character"},
        Rejected{"https://1.0.0.256/", std::nullopt, "invalid IPv4 address"},
        Rejected{"https://1.2.3.4.5/", std::nullopt, "invalid IPv4 address"},
        Rejected{"https://files.example.09/", std::nullopt, "invalid IPv4 address"},
        Rejected{"https://files.example.com.0x10/", std::nullopt, "invalid IPv4 address"},
        Rejected{"https://[::1/", std::nullopt, "invalid IPv6 address"},
        Rejected{"https://[1:2:3:4:5:6:7:8:9]/", std::nullopt, "invalid IPv6 address"},
        Rejected{"https://[::1.2.3.04]/", std::nullopt, "invalid IPv6 address"},
        Rejected{"https://\u00ad/", std::nullopt, "invalid domain"},
        Rejected{"sc://a b/", std::nullopt, "invalid host character"}));

// Hosts with hyphens where IDNA2008 would forbid them, ASCII punctuation inside a non-ASCII label,
// and Punycode that must read back as itself.
struct HostCase {
  std::string input;
  std::optional<std::string> hostname;  // nullopt: rejected with "invalid domain"
};

void PrintTo(const HostCase& c, std::ostream* out) {
  *out << '"' << c.input << '"';
}

class InternationalHost : public ::testing::TestWithParam<HostCase> {};

TEST_P(InternationalHost, ConvertsAndReadsBack) {
  const HostCase& c = GetParam();
  const auto url = parse_url("https://" + c.input + "/");
  if (!c.hostname) {
    ASSERT_FALSE(url.ok()) << "parsed as " << url->href();
    EXPECT_EQ(url.error(), "invalid domain");
    return;
  }
  ASSERT_TRUE(url.ok()) << url.error();
  EXPECT_EQ(url->hostname(), *c.hostname);
  const auto again = parse_url(url->href());
  ASSERT_TRUE(again.ok()) << again.error();
  EXPECT_EQ(again->hostname(), *c.hostname);
}

INSTANTIATE_TEST_SUITE_P(
    Idna, InternationalHost,
    ::testing::Values(HostCase{"ab--\u00df", "xn--ab---yna"}, HostCase{"-\u00df", "xn----qfa"},
                      HostCase{"\u00df-", "xn----pfa"}, HostCase{"-\u00df+", "xn---+-gia"},
                      HostCase{"+-_~\u00df", "xn--+-_~-yna"}, HostCase{"-+_~!\u00df", "xn---+_~!-pqa"},
                      HostCase{"a)\u00e9", "xn--a)-cja"}, HostCase{"\u00df\uff0b", "xn--+-pfa"},
                      HostCase{"\uff38\uff2e--zca", "xn--zca"}, HostCase{"\uff38\uff2e--a", std::nullopt},
                      HostCase{"XN--BCHER-KVA.example", "xn--bcher-kva.example"},
                      // An ASCII host is kept as written, even where its Punycode is not valid.
                      HostCase{"xn---zca", "xn---zca"}, HostCase{"XN--bcher-", "xn--bcher-"},
                      HostCase{"xn--ab---yna", "xn--ab---yna"},
                      HostCase{"xn--1ug.example", "xn--1ug.example"},
                      HostCase{"xn--" + std::string(60, 'a') + "-9ia",
                               "xn--" + std::string(60, 'a') + "-9ia"},
                      // Not so once IDNA maps it there: full-width "XN--" becomes invalid Punycode.
                      HostCase{"\uff58n--a.example", std::nullopt}));

// Paths where it is easy to go wrong (and where Node 20's URL does): dot segments that empty a path,
// segments that only look like drive letters, and a fragment against an opaque base.
struct Resolved {
  std::string input;
  std::optional<std::string> base;
  std::string href;
};

void PrintTo(const Resolved& c, std::ostream* out) {
  *out << '"' << c.input << '"';
}

class ParseUrlResolves : public ::testing::TestWithParam<Resolved> {};

TEST_P(ParseUrlResolves, ToHref) {
  const Resolved& c = GetParam();
  std::optional<Url> base;
  if (c.base) base = parse_url(*c.base).value();
  const auto url = parse_url(c.input, base ? &*base : nullptr);
  ASSERT_TRUE(url.ok()) << url.error();
  EXPECT_EQ(url->href(), c.href);
}

INSTANTIATE_TEST_SUITE_P(Paths, ParseUrlResolves,
                         ::testing::Values(Resolved{"sc://host/..", std::nullopt, "sc://host/"},
                                           Resolved{"mailto:/a/..?q", std::nullopt, "mailto:/?q"},
                                           Resolved{"file:///a:b/../x", std::nullopt, "file:///x"},
                                           Resolved{"file:///C:/../x", std::nullopt, "file:///C:/x"},
                                           Resolved{"wss://h/^/.+./..?q", std::nullopt, "wss://h/%5E/?q"},
                                           Resolved{"http://h/.]/./B", std::nullopt, "http://h/.]/B"},
                                           Resolved{"#b", "about:blank", "about:blank#b"},
                                           Resolved{"sc:a ?q", std::nullopt, "sc:a%20?q"},
                                           Resolved{"sc:a #f", std::nullopt, "sc:a%20#f"},
                                           Resolved{"sc:a  b?q", std::nullopt, "sc:a  b?q"},
                                           Resolved{"..\\x", "file:///C:/a/b", "file:///C:/x"}));

// A NUL inside a non-ASCII label must fail the host, never cut it short and let the rest of the
// label disappear.
TEST(ParseUrl, RejectsNulInsideInternationalLabel) {
  using namespace std::string_literals;
  for (const std::string& input : {"https://\u00df%00evil.example/"s, "https://\u00df\0evil.example/"s}) {
    const auto url = parse_url(input);
    ASSERT_FALSE(url.ok()) << "parsed as " << url->href();
    EXPECT_EQ(url.error(), "invalid domain character");
  }
}

// Text from outside may not be valid UTF-8; it is read as a browser reads it, with U+FFFD for each
// bad sequence, so it is encoded the same way every time and never passed on raw.
TEST(ParseUrl, ReadsIllFormedUtf8AsReplacementCharacters) {
  const auto url = parse_url("https://files.example.com/a\xFF\xC3?\xE2\x82#\xED\xA0\x80");
  ASSERT_TRUE(url.ok()) << url.error();
  EXPECT_EQ(url->pathname(), "/a%EF%BF%BD%EF%BF%BD");
  EXPECT_EQ(url->search(), "?%EF%BF%BD");
  EXPECT_EQ(url->hash(), "#%EF%BF%BD%EF%BF%BD%EF%BF%BD");

  const auto host = parse_url("https://files\xFF.example.com/");
  ASSERT_FALSE(host.ok());
  EXPECT_EQ(host.error(), "invalid domain");
}

// The C library's character classes follow the locale: in a Turkish 8-bit locale tolower('I') is
// 0xFD, and 0xFD counts as a letter. The parser must not notice.
class ParseUrlUnderTurkishLocale : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = std::setlocale(LC_ALL, nullptr);
    for (const char* name : {"tr_TR.ISO-8859-9", "tr_TR.iso88599", "tr_TR.UTF-8", "tr_TR.utf8"}) {
      if (std::setlocale(LC_ALL, name) != nullptr) {
        std::locale::global(std::locale(name));
        return;
      }
    }
    GTEST_SKIP() << "no Turkish locale installed (localedef -i tr_TR -f ISO-8859-9 tr_TR.ISO-8859-9)";
  }
  void TearDown() override {
    std::setlocale(LC_ALL, previous_.c_str());
    std::locale::global(std::locale::classic());
  }

 private:
  std::string previous_;
};

TEST_F(ParseUrlUnderTurkishLocale, LowersAndClassifiesAsciiOnly) {
  const auto url = parse_url("HTTPS://FILES.EXAMPLE.COM:0443/INDEX?I#I");
  ASSERT_TRUE(url.ok()) << url.error();
  EXPECT_EQ(url->href(), "https://files.example.com/INDEX?I#I");

  const auto ipv6 = parse_url("https://[::FFFF:ABCD]/");
  ASSERT_TRUE(ipv6.ok()) << ipv6.error();
  EXPECT_EQ(ipv6->hostname(), "[::ffff:abcd]");

  // 0xFD is a letter in ISO-8859-9 but not an ASCII letter, so this has no scheme.
  const auto not_a_scheme = parse_url("\xFDttps://files.example.com/");
  ASSERT_FALSE(not_a_scheme.ok());
  EXPECT_EQ(not_a_scheme.error(), "relative URL without a base");
}

// The sets nest; each row is written out from the standard's definition of that set, not from the
// code, over all ASCII punctuation plus DEL and a non-ASCII character.
struct EncodeSetCase {
  EncodeSet set;
  std::string encoded;
};

class PercentEncodeSet : public ::testing::TestWithParam<EncodeSetCase> {};

TEST_P(PercentEncodeSet, EncodesExactlyItsCharacters) {
  std::string out;
  percent_encode_append(out, " !\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~\x7F\u00e9", GetParam().set);
  EXPECT_EQ(out, GetParam().encoded + "%7F%C3%A9");
}

INSTANTIATE_TEST_SUITE_P(
    AllSets, PercentEncodeSet,
    ::testing::Values(
        EncodeSetCase{EncodeSet::kC0Control, " !\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~"},
        EncodeSetCase{EncodeSet::kFragment, "%20!%22#$%&'()*+,-./:;%3C=%3E?@[\\]^_%60{|}~"},
        EncodeSetCase{EncodeSet::kQuery, "%20!%22%23$%&'()*+,-./:;%3C=%3E?@[\\]^_`{|}~"},
        EncodeSetCase{EncodeSet::kSpecialQuery, "%20!%22%23$%&%27()*+,-./:;%3C=%3E?@[\\]^_`{|}~"},
        EncodeSetCase{EncodeSet::kPath, "%20!%22%23$%&'()*+,-./:;%3C=%3E%3F@[\\]%5E_%60%7B|%7D~"},
        EncodeSetCase{EncodeSet::kUserinfo,
                      "%20!%22%23$%&'()*+,-.%2F%3A%3B%3C%3D%3E%3F%40%5B%5C%5D%5E_%60%7B%7C%7D~"},
        EncodeSetCase{EncodeSet::kComponent,
                      "%20!%22%23%24%25%26'()*%2B%2C-.%2F%3A%3B%3C%3D%3E%3F%40%5B%5C%5D%5E_%60%7B%7C%7D~"},
        EncodeSetCase{
            EncodeSet::kFormUrlencoded,
            "%20%21%22%23%24%25%26%27%28%29*%2B%2C-.%2F%3A%3B%3C%3D%3E%3F%40%5B%5C%5D%5E_%60%7B%7C%7D%7E"}));

TEST(PercentDecode, DecodesOnlyCompleteEscapes) {
  EXPECT_EQ(percent_decode("%41%zz%4%e2%98%83%"), "A%zz%4\u2603%");
}

}  // namespace
}  // namespace corvella::net
