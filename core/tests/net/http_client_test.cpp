// SPDX-License-Identifier: MIT
#include "net/http_client.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "support/fault_server.h"

namespace corvella::net {
namespace {

using testing::FaultServer;

struct DiscardedResponse final : ResponseSink {
  Status on_head(const ResponseHead&) override { return {}; }
  Status on_body(std::string_view) override { return {}; }
};

std::string percent_encode(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : text) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) {
      out += static_cast<char>(c);
    } else {
      out += {'%', kHex[c >> 4], kHex[c & 15]};
    }
  }
  return out;
}

// A Location whose host our parser and a naive one read differently, and the host our parser
// reads (empty: the redirect is refused). "{P}" stands for the server's port.
struct HostileLocation {
  const char* name;
  const char* location;
  const char* judged_host;
};

class HostileRedirectTest : public ::testing::TestWithParam<HostileLocation> {
 protected:
  static void SetUpTestSuite() { server = new FaultServer(); }  // NOLINT(cppcoreguidelines-owning-memory)
  static void TearDownTestSuite() {
    delete server;  // NOLINT(cppcoreguidelines-owning-memory)
    server = nullptr;
  }
  static FaultServer* server;
};

FaultServer* HostileRedirectTest::server = nullptr;

constexpr std::string_view kApproved = "eu.storage.corvella.test";

TEST_P(HostileRedirectTest, CredentialsReachOnlyTheApprovedHostAndTheJudgedHostIsTheOneContacted) {
  std::string location = GetParam().location;
  for (auto at = location.find("{P}"); at != std::string::npos; at = location.find("{P}")) {
    location.replace(at, 3, std::to_string(server->port()));
  }
  HttpRequest request;
  request.url =
      server->url(std::string(kApproved), "/api/v2/user/files?case=redirect&to=" + percent_encode(location));
  request.credentials = {{"X-SFTPGO-API-KEY", "api-key"},
                         {"Authorization", "Bearer token"},
                         {"X-Server-Url", "https://eu.storage.corvella.test"}};
  auto config = server->client_config();
  config.resolve.push_back(std::string(kApproved) + ".:" + std::to_string(server->port()) + ":127.0.0.1");

  const std::size_t before = server->requests().size();
  DiscardedResponse sink;
  const auto failure = perform(config, request, sink);
  const auto log = server->requests();
  ASSERT_GT(log.size(), before);

  std::vector<std::string> hosts;
  for (std::size_t i = before; i < log.size(); ++i) {
    std::string host = log[i]["host"];
    host = host.substr(0, host.rfind(':'));
    for (char& c : host) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    hosts.push_back(host);
    if (host == kApproved) continue;
    for (const char* name : {"x-sftpgo-api-key", "authorization", "x-server-url"}) {
      EXPECT_FALSE(log[i]["headers"].contains(name)) << name << " reached " << host;
    }
  }
  EXPECT_EQ(hosts.front(), kApproved);
  if (*GetParam().judged_host == '\0') {
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->kind, HttpFailure::Kind::redirect) << failure->description;
    EXPECT_EQ(hosts.size(), 1U);
  } else {
    ASSERT_FALSE(failure.has_value()) << failure->description;
    EXPECT_EQ(hosts, (std::vector<std::string>{std::string(kApproved), GetParam().judged_host}));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, HostileRedirectTest,
    ::testing::Values(
        // Backslashes end the authority of a special address; naive parsers read on to the "@".
        HostileLocation{"BackslashBeforeAt", "https://eu.storage.corvella.test:{P}\\@other.example:{P}/",
                        "eu.storage.corvella.test"},
        HostileLocation{"BackslashAuthority", "https:\\\\other.example:{P}/x", "other.example"},
        HostileLocation{"LeadingBackslashes", "\\\\other.example:{P}\\x", "other.example"},
        HostileLocation{"SchemeWithoutSlashesIsAPath", "https:other.example:{P}/x",
                        "eu.storage.corvella.test"},
        // User info: never handed on, since libcurl would turn it into an Authorization header.
        HostileLocation{"UserInfoNamingTheApprovedHost",
                        "https://eu.storage.corvella.test:{P}@other.example:{P}/", ""},
        HostileLocation{"EncodedSlashInUserInfo",
                        "https://other.example:{P}%2F@eu.storage.corvella.test:{P}/", ""},
        HostileLocation{"AtInTheFragment", "https://other.example:{P}#@eu.storage.corvella.test/",
                        "other.example"},
        HostileLocation{"AtInTheQuery", "https://other.example:{P}?@eu.storage.corvella.test/",
                        "other.example"},
        HostileLocation{"MixedCase", "HTTPS://OTHER.Example:{P}/", "other.example"},
        HostileLocation{"MixedCaseApproved", "hTTps://EU.Storage.CORVELLA.test:{P}/api",
                        "eu.storage.corvella.test"},
        HostileLocation{"SchemeRelative", "//other.example:{P}/x", "other.example"},
        HostileLocation{"Ipv4Hex", "https://0x7f.1:{P}/", "127.0.0.1"},
        HostileLocation{"Ipv4Number", "https://2130706433:{P}/", "127.0.0.1"},
        HostileLocation{"Ipv4Octal", "https://0177.0.0.01:{P}/", "127.0.0.1"},
        HostileLocation{"PercentEncodedHost", "https://other%2Eexample:{P}/", "other.example"},
        HostileLocation{"PercentEncodedApprovedHost", "https://eu%2Estorage.corvella.test:{P}/api",
                        "eu.storage.corvella.test"},
        HostileLocation{"FullWidthLetters",
                        "https://\xEF\xBD\x8F\xEF\xBD\x94\xEF\xBD\x88\xEF\xBD\x85\xEF\xBD\x92"
                        ".example:{P}/",
                        "other.example"},
        HostileLocation{"TabInTheHost", "https://other.exam\tple:{P}/", "other.example"},
        HostileLocation{"TrailingDot", "https://eu.storage.corvella.test.:{P}/", "eu.storage.corvella.test."},
        HostileLocation{"PortWithLeadingZeros", "https://other.example:000{P}/", "other.example"}),
    [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace corvella::net
