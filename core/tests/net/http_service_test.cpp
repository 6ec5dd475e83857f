// SPDX-License-Identifier: MIT
#include "services/http/http_service.h"

#include <gtest/gtest.h>

#include <set>
#include <thread>

#include "net/digest.h"
#include "platform/fake/fake_platform.h"
#include "services/http/allow_list.h"
#include "support/fault_server.h"

namespace corvella::services {
namespace {

// Shaped like the program's list: the service's own hosts, a regional storage host, a host with a
// port, and wildcards.
constexpr std::array<std::string_view, 6> kPatterns{"corvella.test",        "www.corvella.test",
                                                    "*.corvella.test",      "eu.storage.corvella.test",
                                                    "members.example:8445", "*.gstatic.example"};

struct AllowCase {
  const char* url;
  const char* error;  // nullptr: allowed
};

class AllowListTest : public ::testing::TestWithParam<AllowCase> {};

TEST_P(AllowListTest, HostsSchemesAndPorts) {
  auto result = check_request_allowed(GetParam().url, kPatterns);
  if (GetParam().error == nullptr) {
    EXPECT_TRUE(result.ok()) << result.error();
  } else {
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error(), GetParam().error);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, AllowListTest,
    ::testing::Values(
        AllowCase{"https://corvella.test/web/api", nullptr}, AllowCase{"https://www.corvella.test/", nullptr},
        AllowCase{"https://eu.storage.corvella.test/api/v2/user/files", nullptr},
        AllowCase{"https://a.b.corvella.test/x", nullptr}, AllowCase{"HTTPS://WWW.CORVELLA.TEST/x", nullptr},
        AllowCase{"https://corvella.test:443/x", nullptr},
        AllowCase{"https://members.example:8445/v1", nullptr},
        AllowCase{"https://fonts.gstatic.example/x", nullptr},
        AllowCase{"https://gstatic.example/x",
                  "url not allowed on the configured scope: https://gstatic.example/x"},
        AllowCase{"https://members.example/v1",
                  "url not allowed on the configured scope: https://members.example/v1"},
        AllowCase{"https://corvella.test:8443/x",
                  "url not allowed on the configured scope: https://corvella.test:8443/x"},
        AllowCase{"http://www.corvella.test/x",
                  "url not allowed on the configured scope: http://www.corvella.test/x"},
        AllowCase{"https://corvella.test.evil.example/",
                  "url not allowed on the configured scope: https://corvella.test.evil.example/"},
        AllowCase{"https://evilcorvella.test/",
                  "url not allowed on the configured scope: https://evilcorvella.test/"},
        AllowCase{"https://user:pw@www.corvella.test/",
                  "url not allowed on the configured scope: https://user:pw@www.corvella.test/"},
        AllowCase{"https://127.0.0.1/", "url not allowed on the configured scope: https://127.0.0.1/"},
        AllowCase{"file:///etc/passwd", "scheme file not supported"},
        AllowCase{"ftp://corvella.test/", "scheme ftp not supported"},
        AllowCase{"not a url", "url not allowed on the configured scope: not a url"}));

// The service through the registry, against the misbehaving server.
class HttpServiceTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    server = new testing::FaultServer();
  }  // NOLINT(cppcoreguidelines-owning-memory)
  static void TearDownTestSuite() {
    delete server;  // NOLINT(cppcoreguidelines-owning-memory)
    server = nullptr;
  }

  void SetUp() override {
    patterns = {"corvella.test:" + std::to_string(server->port()),
                "*.corvella.test:" + std::to_string(server->port())};
    views = {patterns[0], patterns[1]};
    cancel_all = register_http_service(registry, server->client_config(), views);
    fake->set_call_handler(
        [this](const platform::CallOrigin& origin, std::string_view name, std::string_view args,
               platform::ReplyFn reply) { registry.dispatch(origin, name, args, std::move(reply)); });
  }

  Result<nlohmann::json> call(std::string_view name, const nlohmann::json& args) {
    auto answer = fake->call({"main", "corvella://app/index.html"}, name, args.dump());
    for (int i = 0; i < 2000 && !answer->has_value(); ++i) {
      fake->run_pending();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    if (!answer->has_value()) return fail_text("no answer");
    if (!(*answer)->ok()) return fail_text((*answer)->error());
    return nlohmann::json::parse((*answer)->value());
  }

  static testing::FaultServer* server;
  std::shared_ptr<platform::FakePlatform> fake = std::make_shared<platform::FakePlatform>();
  WorkerPool pool{2};
  bridge::CommandRegistry registry{*fake, pool};
  std::vector<std::string> patterns;
  std::vector<std::string_view> views;
  std::function<void()> cancel_all;
};

testing::FaultServer* HttpServiceTest::server = nullptr;

TEST_F(HttpServiceTest, FetchAnswersStatusHeadersAndBodyAsText) {
  auto answer =
      call("http.fetch",
           {{"requestId", "r1"},
            {"method", "POST"},
            {"url", server->url("www.corvella.test", "/web/api?body=caf%C3%A9")},
            {"headers", nlohmann::json::array({nlohmann::json::array({"Authorization", "Bearer t"}),
                                               nlohmann::json::array({"Content-Type", "application/json"})})},
            {"body", "{\"a\":1}"}});
  ASSERT_TRUE(answer.ok()) << answer.error();
  EXPECT_EQ(answer.value()["status"], 200);
  EXPECT_EQ(answer.value()["statusText"], "OK");
  EXPECT_EQ(answer.value()["body"], "caf\xC3\xA9");
  const auto log = server->requests();
  EXPECT_EQ(log.back()["headers"]["authorization"], "Bearer t");

  auto missing =
      call("http.fetch", {{"url", server->url("www.corvella.test", "/x?case=status&status=404&body=gone")},
                          {"headers", nlohmann::json::array()}});
  ASSERT_TRUE(missing.ok());
  EXPECT_EQ(missing.value()["status"], 404);
  EXPECT_EQ(missing.value()["body"], "gone");
}

TEST_F(HttpServiceTest, RefusesAddressesOutsideTheListWithoutSendingAnything) {
  const std::size_t before = server->requests().size();
  const std::string unlisted = "https://other.example:" + std::to_string(server->port()) + "/x";
  EXPECT_EQ(call("http.fetch", {{"url", unlisted}}).error(),
            "url not allowed on the configured scope: " + unlisted);
  const std::string plain = "http://www.corvella.test:" + std::to_string(server->port()) + "/x";
  EXPECT_EQ(call("http.fetch", {{"url", plain}}).error(),
            "url not allowed on the configured scope: " + plain);
  EXPECT_EQ(call("http.fetch", {{"url", "data:text/plain,hi"}}).error(), "scheme data not supported");
  EXPECT_EQ(server->requests().size(), before);
}

TEST_F(HttpServiceTest, ARedirectOutsideTheListIsNotFollowed) {
  const std::string target = "https%3A%2F%2Fother.example%3A" + std::to_string(server->port()) + "%2Fx";
  auto answer =
      call("http.fetch", {{"url", server->url("www.corvella.test", "/x?case=redirect&to=" + target)}});
  ASSERT_FALSE(answer.ok());
  EXPECT_EQ(answer.error().rfind("error following redirect for url (", 0), 0U) << answer.error();
  EXPECT_NE(server->requests().back()["host"], "other.example:" + std::to_string(server->port()));
}

TEST_F(HttpServiceTest, ARedirectGoesToTheAddressTheListJudged) {
  // Read naively, this names other.example; as an address it is www.corvella.test, and that is the
  // only host that may then be contacted.
  const std::string port = std::to_string(server->port());
  const std::string target =
      "https%3A%2F%2Fwww.corvella.test%3A" + port + "%5C%40other.example%3A" + port + "%2F";
  const std::size_t before = server->requests().size();
  auto answer =
      call("http.fetch", {{"url", server->url("www.corvella.test", "/x?case=redirect&to=" + target)}});
  ASSERT_TRUE(answer.ok()) << answer.error();
  EXPECT_EQ(answer.value()["url"], "https://www.corvella.test:" + port + "/@other.example:" + port + "/");
  const auto log = server->requests();
  ASSERT_EQ(log.size(), before + 2);
  EXPECT_EQ(log.back()["host"], "www.corvella.test:" + port);
}

TEST_F(HttpServiceTest, ThePagesCredentialsGoOnlyToTheHostItAddressed) {
  const std::string port = std::to_string(server->port());
  const nlohmann::json headers = nlohmann::json::array(
      {nlohmann::json::array({"Authorization", "Bearer t"}), nlohmann::json::array({"X-SFTPGO-API-KEY", "k"}),
       nlohmann::json::array({"x-server-url", "https://eu.storage.corvella.test"}),
       nlohmann::json::array({"Cookie", "c=1"}), nlohmann::json::array({"Accept", "application/json"})});
  for (const char* host : {"www.corvella.test", "eu.storage.corvella.test"}) {
    const std::string target = std::string("https%3A%2F%2F") + host + "%3A" + port + "%2Fnext";
    const std::size_t before = server->requests().size();
    auto answer = call(
        "http.fetch",
        {{"url", server->url("www.corvella.test", "/x?case=redirect&to=" + target)}, {"headers", headers}});
    ASSERT_TRUE(answer.ok()) << answer.error();
    const auto log = server->requests();
    ASSERT_EQ(log.size(), before + 2);
    const auto& first = log[before]["headers"];
    const auto& next = log.back()["headers"];
    EXPECT_EQ(first.value("authorization", ""), "Bearer t");
    EXPECT_EQ(first.value("cookie", ""), "c=1");
    EXPECT_EQ(next.value("accept", ""), "application/json") << host;
    // A redirect on the same host keeps them; one to another listed host gets none.
    const bool same = std::string(host) == "www.corvella.test";
    for (const char* name : {"authorization", "x-sftpgo-api-key", "x-server-url", "cookie"}) {
      EXPECT_EQ(next.contains(name), same) << host << " " << name;
    }
  }
}

TEST_F(HttpServiceTest, AnAnswerThePageHoldsIsNamedByItsDigestAndNotSentAgain) {
  const std::string url = server->url("www.corvella.test", "/x?body=%5B%7B%22name%22%3A%22a%22%7D%5D");
  auto first = call("http.fetch", {{"url", url}});
  ASSERT_TRUE(first.ok()) << first.error();
  EXPECT_EQ(first.value()["body"], "[{\"name\":\"a\"}]");
  EXPECT_EQ(first.value()["digest"], net::sha256_hex("[{\"name\":\"a\"}]"));
  EXPECT_EQ(first.value()["unchanged"], false);

  auto again = call("http.fetch", {{"url", url}, {"knownDigest", first.value()["digest"]}});
  ASSERT_TRUE(again.ok());
  EXPECT_EQ(again.value()["unchanged"], true);
  EXPECT_EQ(again.value()["body"], "");
  EXPECT_EQ(again.value()["status"], 200);

  // One byte more and the whole body comes back.
  auto changed = call("http.fetch",
                      {{"url", server->url("www.corvella.test", "/x?body=%5B%7B%22name%22%3A%22b%22%7D%5D")},
                       {"knownDigest", first.value()["digest"]}});
  ASSERT_TRUE(changed.ok());
  EXPECT_EQ(changed.value()["unchanged"], false);
  EXPECT_EQ(changed.value()["body"], "[{\"name\":\"b\"}]");
}

// A body asked for as JSON comes as the value itself when it is one well-formed JSON value, and
// otherwise as the same text as without asking; either way the digest is that of the bytes.
TEST_F(HttpServiceTest, ABodyAskedForAsJsonComesParsedOnlyWhenItIsOneValue) {
  struct Case {
    std::string hex;  // the body's bytes
    std::string type;
    bool parsed;
  };
  const auto hex = [](std::string_view bytes) {
    std::string out;
    for (const unsigned char c : bytes) {
      constexpr std::string_view kDigits = "0123456789abcdef";
      out += kDigits[c >> 4];
      out += kDigits[c & 15];
    }
    return out;
  };
  const std::vector<Case> cases{
      {hex(R"([{"name":"caf)"
           "\xC3\xA9"
           R"(.pdf","size":3}])"),
       "application/json", true},
      {hex("{\"a\":1}"), "application/json; charset=utf-8", true},
      // A server that tries to end the member and add its own: refused, so it stays a text.
      {hex(R"(1,"status":0,"json":2)"), "application/json", false},
      {hex("[1,"), "application/json", false},
      {hex("\xEF\xBB\xBF[]"), "application/json", false},
      {hex("[\"\xFF\"]"), "application/json", false},
      // Read as Latin-1, the same bytes are other characters than as UTF-8.
      {hex("[\"caf\xC3\xA9\"]"), "application/json; charset=iso-8859-1", false},
  };
  for (const auto& one : cases) {
    std::string type;
    for (const char c : one.type) {
      if (c == ' ' || c == ';' || c == '=') {
        type += '%' + hex(std::string(1, c));
      } else {
        type += c;
      }
    }
    const std::string url =
        server->url("www.corvella.test", "/x?case=status&status=200&bytes=" + one.hex + "&type=" + type);
    auto plain = call("http.fetch", {{"url", url}});
    auto asked = call("http.fetch", {{"url", url}, {"json", true}});
    ASSERT_TRUE(plain.ok() && asked.ok()) << one.hex;
    EXPECT_EQ(asked.value()["status"], 200) << one.hex;
    EXPECT_EQ(asked.value()["digest"], plain.value()["digest"]) << one.hex;
    EXPECT_EQ(asked.value().contains("json"), one.parsed) << one.hex;
    EXPECT_EQ(asked.value().contains("body"), !one.parsed) << one.hex;
    if (one.parsed) {
      EXPECT_EQ(asked.value()["json"], nlohmann::json::parse(plain.value()["body"].get<std::string>()))
          << one.hex;
    } else {
      EXPECT_EQ(asked.value()["body"], plain.value()["body"]) << one.hex;
    }
  }
  const std::string url = server->url("www.corvella.test", "/x?body=%5B%7B%22name%22%3A%22a%22%7D%5D");
  auto first = call("http.fetch", {{"url", url}, {"json", true}});
  ASSERT_TRUE(first.ok()) << first.error();
  auto again = call("http.fetch", {{"url", url}, {"json", true}, {"knownDigest", first.value()["digest"]}});
  ASSERT_TRUE(again.ok()) << again.error();
  EXPECT_EQ(again.value()["unchanged"], true);
  EXPECT_EQ(again.value()["body"], "");
  EXPECT_FALSE(again.value().contains("json"));
  EXPECT_EQ(call("http.fetch", {{"url", url}, {"json", "yes"}}).error(),
            "invalid args `json` for command `http.fetch`: expected a boolean or null");
}

TEST_F(HttpServiceTest, ThePagesRequestsKeepTheirConnectionAndAKeptOneReachesNoRefusedHost) {
  const std::size_t before = server->requests().size();
  const nlohmann::json secret = nlohmann::json::array({nlohmann::json::array({"Authorization", "Bearer t"})});
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(
        call("http.fetch", {{"url", server->url("www.corvella.test", "/poll")}, {"headers", secret}}).ok());
  }
  const std::string unlisted = "https://other.example:" + std::to_string(server->port()) + "/x";
  EXPECT_FALSE(call("http.fetch", {{"url", unlisted}, {"headers", secret}}).ok());
  const std::string target = "https%3A%2F%2Fother.example%3A" + std::to_string(server->port()) + "%2Fx";
  EXPECT_FALSE(call("http.fetch", {{"url", server->url("www.corvella.test", "/x?case=redirect&to=" + target)},
                                   {"headers", secret}})
                   .ok());
  const auto log = server->requests();
  std::set<int> connections;
  for (std::size_t i = before; i < log.size(); ++i) {
    EXPECT_NE(log[i]["host"], "other.example:" + std::to_string(server->port()));
    if (log[i]["path"] == "/poll") connections.insert(log[i]["connection"].get<int>());
  }
  EXPECT_EQ(connections.size(), 1U);
}

TEST_F(HttpServiceTest, CancelEndsARequestInFlight) {
  auto pending = fake->call(
      {"main", "corvella://app/index.html"}, "http.fetch",
      nlohmann::json{{"requestId", "slow"}, {"url", server->url("www.corvella.test", "/x?case=stall")}}
          .dump());
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  ASSERT_TRUE(call("http.cancel", {{"requestId", "slow"}}).ok());
  for (int i = 0; i < 2000 && !pending->has_value(); ++i) {
    fake->run_pending();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  ASSERT_TRUE(pending->has_value());
  EXPECT_EQ((*pending)->error(), "request cancelled");
  // An unknown id is no error: the request may just have finished.
  EXPECT_TRUE(call("http.cancel", {{"requestId", "long gone"}}).ok());
}

// The quit: requests with and without an id end, and one that comes after is never sent.
TEST_F(HttpServiceTest, CancelAllEndsEveryRequestAndRefusesLaterOnes) {
  const auto stalled = [this](const char* id) {
    nlohmann::json args{{"url", server->url("www.corvella.test", "/x?case=stall")}};
    if (*id != '\0') args["requestId"] = id;
    return fake->call({"main", "corvella://app/index.html"}, "http.fetch", args.dump());
  };
  auto named = stalled("slow");
  auto unnamed = stalled("");
  const std::size_t sent = server->requests().size();
  for (int i = 0; i < 1000 && server->requests().size() < sent + 2; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  cancel_all();
  auto later = stalled("later");
  for (int i = 0; i < 2000 && !(named->has_value() && unnamed->has_value() && later->has_value()); ++i) {
    fake->run_pending();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  for (const auto& answer : {named, unnamed, later}) {
    ASSERT_TRUE(answer->has_value());
    EXPECT_EQ((*answer)->error(), "request cancelled");
  }
}

// Whether anybody answered decides the kind the page sees: silence is the network's, while an
// answer the client refuses is a failure of its own. The words stay the client's.
TEST_F(HttpServiceTest, ATransportFailureSaysWhetherAnybodyAnswered) {
  const auto kind_of = [](platform::FakePlatform& platform, const std::string& url) {
    auto answer = platform.call({"main", "corvella://app/index.html"}, "http.fetch",
                                nlohmann::json{{"url", url}}.dump());
    for (int i = 0; i < 2000 && !answer->has_value(); ++i) {
      platform.run_pending();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    if (!answer->has_value() || (*answer)->ok()) return std::string("no failure");
    return std::string(code_name((*answer)->failure().code)) + ": " + (*answer)->error();
  };
  const auto prefix = [](const std::string& text, std::size_t size) { return text.substr(0, size); };
  const std::string short_url = server->url("www.corvella.test", "/x?case=short");
  EXPECT_EQ(kind_of(*fake, short_url), "network: error decoding response body for url (" + short_url +
                                           "): connection closed before the whole body arrived");
  const std::string loop_url = server->url("www.corvella.test", "/x?case=loop");
  EXPECT_EQ(prefix(kind_of(*fake, loop_url), 33), "failed: error following redirect ");

  auto untrusting = std::make_shared<platform::FakePlatform>();
  bridge::CommandRegistry other{*untrusting, pool};
  auto config = server->client_config();
  config.trusted_roots_pem = net::builtin_trusted_roots();
  auto cancel_other = register_http_service(other, config, views);
  untrusting->set_call_handler(
      [&other](const platform::CallOrigin& origin, std::string_view name, std::string_view args,
               platform::ReplyFn reply) { other.dispatch(origin, name, args, std::move(reply)); });
  const std::string ok_url = server->url("www.corvella.test", "/x");
  EXPECT_EQ(kind_of(*untrusting, ok_url),
            "failed: error sending request for url (" + ok_url + "): server certificate not trusted");
  cancel_other();
}

}  // namespace
}  // namespace corvella::services
