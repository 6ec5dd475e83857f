// SPDX-License-Identifier: MIT
#include "net/connection_pool.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "net/digest.h"
#include "net/http_client.h"
#include "support/fault_server.h"

namespace corvella::net {
namespace {

using testing::FaultServer;

struct NoBody final : ResponseSink {
  Status on_head(const ResponseHead&) override { return {}; }
  Status on_body(std::string_view) override { return {}; }
};

class ConnectionPoolTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { server = new FaultServer(); }  // NOLINT(cppcoreguidelines-owning-memory)
  static void TearDownTestSuite() {
    delete server;  // NOLINT(cppcoreguidelines-owning-memory)
    server = nullptr;
  }

  [[nodiscard]] std::string host(const std::string& name) const {
    return name + ":" + std::to_string(server->port());
  }

  // The requests logged since `from`, in order.
  static nlohmann::json since(std::size_t from) {
    auto log = server->requests();
    nlohmann::json recent = nlohmann::json::array();
    for (std::size_t i = from; i < log.size(); ++i) recent.push_back(log[i]);
    return recent;
  }

  static std::optional<HttpFailure> get(const HttpClientConfig& config, const std::string& url,
                                        std::vector<HttpHeader> credentials = {}) {
    HttpRequest request;
    request.url = url;
    request.credentials = std::move(credentials);
    NoBody sink;
    return perform(config, request, sink);
  }

  static FaultServer* server;
};

FaultServer* ConnectionPoolTest::server = nullptr;

TEST_F(ConnectionPoolTest, RequestsToOneHostShareOneConnectionOnlyWithAPool) {
  HttpClientConfig pooled = server->client_config();
  pooled.pool = ConnectionPool::create();
  ASSERT_NE(pooled.pool, nullptr);
  HttpClientConfig alone = server->client_config();

  for (HttpClientConfig* config : {&pooled, &alone}) {
    const std::size_t from = server->requests().size();
    for (int i = 0; i < 3; ++i) ASSERT_FALSE(get(*config, server->url("corvella.test", "/x")));
    std::set<int> used;
    for (const auto& entry : since(from)) used.insert(entry["connection"].get<int>());
    EXPECT_EQ(used.size(), config == &pooled ? 1U : 3U);
  }
}

TEST_F(ConnectionPoolTest, ANewConnectionResumesTheTlsSessionOfTheLast) {
  HttpClientConfig pooled = server->client_config();
  pooled.pool = ConnectionPool::create();
  const std::size_t from = server->requests().size();
  // The server closes after its answer, so the second request needs a new connection.
  for (int i = 0; i < 2; ++i) ASSERT_FALSE(get(pooled, server->url("corvella.test", "/x?close=1")));
  const auto log = since(from);
  ASSERT_EQ(log.size(), 2U);
  EXPECT_FALSE(log[0]["resumed"].get<bool>());
  EXPECT_NE(log[1]["connection"], log[0]["connection"]);
  EXPECT_TRUE(log[1]["resumed"].get<bool>());
}

// With a kept connection to every fake host (all on one address and port, under one
// certificate), a credential meant for one host must still reach no other, and a refused host
// must still receive nothing.
struct CarryCase {
  const char* name;
  const char* path;    // on the approved host; "{P}" is the server's port
  const char* refuse;  // a host the redirect rule refuses, or nullptr
};

class KeptConnectionCarryTest : public ConnectionPoolTest, public ::testing::WithParamInterface<CarryCase> {};

TEST_P(KeptConnectionCarryTest, ACredentialReachesOnlyItsHost) {
  HttpClientConfig pooled = server->client_config();
  pooled.pool = ConnectionPool::create();
  const std::size_t from = server->requests().size();
  const std::vector<HttpHeader> secret{{"Authorization", "Bearer kept-secret"}};
  ASSERT_FALSE(get(pooled, server->url("corvella.test", "/warm"), secret));
  for (const char* name : {"www.corvella.test", "other.example"}) {
    ASSERT_FALSE(get(pooled, server->url(name, "/warm")));
  }

  std::string path = GetParam().path;
  for (auto at = path.find("{P}"); at != std::string::npos; at = path.find("{P}")) {
    path.replace(at, 3, std::to_string(server->port()));
  }
  HttpRequest request;
  request.url = server->url("corvella.test", path);
  request.credentials = secret;
  const std::string refused = GetParam().refuse == nullptr ? "" : host(GetParam().refuse);
  request.may_redirect_to = [&](const std::string& next) {
    return refused.empty() || next.find("//" + refused) == std::string::npos;
  };
  NoBody sink;
  (void)perform(pooled, request, sink);

  const auto log = since(from);
  std::map<int, std::set<std::string>> hosts_of_connection;
  for (const auto& entry : log) {
    const std::string seen_host = entry["host"];
    hosts_of_connection[entry["connection"].get<int>()].insert(seen_host);
    if (seen_host != host("corvella.test")) {
      EXPECT_FALSE(entry["headers"].contains("authorization")) << seen_host << " " << entry["path"];
    }
    if (!refused.empty() && entry["path"] != "/warm") {
      EXPECT_NE(seen_host, refused);
    }
  }
  for (const auto& [connection, hosts] : hosts_of_connection) {
    EXPECT_EQ(hosts.size(), 1U) << "connection " << connection << " carried several hosts";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, KeptConnectionCarryTest,
    ::testing::Values(
        CarryCase{"same_host", "/x", nullptr},
        CarryCase{"redirect_to_another_allowed_host",
                  "/x?case=redirect&to=https%3A%2F%2Fwww.corvella.test%3A{P}%2Fy", nullptr},
        CarryCase{"redirect_to_a_kept_host_the_rule_refuses",
                  "/x?case=redirect&to=https%3A%2F%2Fother.example%3A{P}%2Fy", "other.example"},
        CarryCase{"redirect_back_after_another_host",
                  "/x?case=redirect&to=https%3A%2F%2Fwww.corvella.test%3A{P}%2Fy%3Fcase%3Dredirect%26to%3D"
                  "https%253A%252F%252Fother.example%253A{P}%252Fz",
                  nullptr}),
    [](const ::testing::TestParamInfo<CarryCase>& row) { return std::string(row.param.name); });

TEST(DigestTest, Sha256OfKnownTexts) {
  EXPECT_EQ(sha256_hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(sha256_hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

}  // namespace
}  // namespace corvella::net
