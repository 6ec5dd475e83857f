// SPDX-License-Identifier: MIT
#include "download/download.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <array>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <regex>
#include <thread>

#include "bridge/reply.h"
#include "download/download_command.h"
#include "platform/fake/fake_platform.h"
#include "platform/posix/files.h"
#include "platform/posix/temporaries.h"
#include "support/fault_server.h"
#include "util/worker_pool.h"

namespace corvella::download {
namespace {

namespace fs = std::filesystem;
using testing::FaultServer;

// Runs real downloads against a local FaultServer that misbehaves as the query string asks
// (statuses, resets, stalls, odd lengths, redirects, ranges, held bodies) and checks the files
// left on disk, the requests and headers the server logged, and the pauses between attempts. One
// server serves the whole suite while each test gets its own folder; proxied, direct and ranged
// build DownloadArgs whose query tells the server how to answer. fetch drives a Downloader on the
// test thread by collecting the tasks its scheduler receives and running them in order, recording
// each delay instead of waiting it out. Other tests wire a WorkerPool or the command registry to
// cover threads, cancelling and the bridge.
std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  // A missing file opens as a failed stream and reads as an empty string, not an error.
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_file(const fs::path& path, std::string_view text) {
  // The temporary stream truncates an existing file and closes, flushing it, at the end of the
  // statement.
  std::ofstream(path, std::ios::binary) << text;
}

// Where the download of `target` keeps its bytes until they are whole.
fs::path temporary_of(const fs::path& target) {
  // Asks the platform for the name, so the tests follow its naming rule.
  return platform::temporary_path_for(target.string());
}

// Downloads against the misbehaving server. Pauses between attempts are recorded and skipped, so
// four attempts take no time; everything else is the real thing.
class DownloadTest : public ::testing::Test {
 protected:
  // One server for the suite: its request log grows across tests, so tests compare counts taken
  // before and after, or filter by key.
  static void SetUpTestSuite() { server = new FaultServer(); }  // NOLINT(cppcoreguidelines-owning-memory)
  static void TearDownTestSuite() {
    // Reset to null so a later suite run starts clean.
    delete server;  // NOLINT(cppcoreguidelines-owning-memory)
    server = nullptr;
  }

  // The folder name holds the process id and the test name, so parallel runs and tests never share
  // one; it is cleared first in case a crash left it behind.
  void SetUp() override {
    dir = fs::temp_directory_path() / ("corvella-download-" + std::to_string(::getpid()) + "-" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
    // The server's config trusts its own test CA; OnlyTheGivenRootsAreTrusted shows a download
    // failing without it.
    config = server->client_config();
    // One second, so the stall cases fail quickly instead of waiting a longer default.
    config.stall_timeout = std::chrono::milliseconds(1000);
  }
  // Runs after every test, passing or not.
  void TearDown() override { fs::remove_all(dir); }

  // Counts all requests the server has ever logged, not only this test's.
  [[nodiscard]] std::size_t request_count() const { return server->requests().size(); }

  // The target defaults to In/a.txt, whose folder does not exist yet, so the download must create
  // it; the query is appended after the path parameter.
  DownloadArgs proxied(const std::string& query, const std::string& local = "") {
    return DownloadArgs{
        local.empty() ? (dir / "In" / "a.txt").string() : local,
        server->url("www.corvella.test", "/web/api/sftpgo-user/files?path=%2FStorage%2Fa.txt&" + query),
        "proxied",
        std::string("access-token"),
        server->url("eu.storage.corvella.test", ""),
        std::nullopt,
        std::nullopt,
        std::nullopt};
  }
  // The key can be replaced, as in the line-break test, to reach header building.
  DownloadArgs direct(const std::string& query, const std::string& key = "api-key") {
    return DownloadArgs{
        (dir / "In" / "a.txt").string(),
        server->url("eu.storage.corvella.test", "/api/v2/user/files?path=%2FStorage%2Fa.txt&" + query),
        "direct",
        std::nullopt,
        std::nullopt,
        key,
        std::nullopt,
        std::nullopt};
  }

  // Runs one download to its end, as the command does, and answers its result.
  Status download(DownloadArgs args) {
    // Flattens the outcome into a Status carrying only the failure's text, as the command answers
    // it.
    auto outcome = fetch(std::move(args));
    return outcome.ok() ? Status{} : Status(fail(outcome.failure()));
  }

  // Cleared per call, so pauses holds only this download's waits.
  Result<DownloadOutcome> fetch(DownloadArgs args) {
    pauses.clear();
    std::vector<std::function<void()>> tasks;
    // The scheduler never runs anything itself; tasks wait in order until the loop below runs
    // them.
    auto downloader = std::make_shared<Downloader>(
        config, "corvella.test", [&](std::chrono::milliseconds delay, std::function<void()> task) {
          // The first attempt is scheduled with no delay and is not recorded, so pauses holds one
          // entry per retry.
          if (delay.count() > 0) pauses.push_back(delay.count());
          tasks.push_back(std::move(task));
        });
    std::optional<Result<DownloadOutcome>> result;
    downloader->start(std::move(args), [&](Result<DownloadOutcome> outcome) { result = std::move(outcome); });
    // By index and not by iterator: running a task may schedule another, which push_back adds to
    // the same vector.
    for (std::size_t i = 0; i < tasks.size(); ++i) tasks[i]();
    // Once all tasks have run the result must be set; otherwise the test fails and gets a plain
    // error instead of throwing.
    EXPECT_TRUE(result.has_value());
    return result.value_or(fail_text("never finished"));
  }

  // A "ranged" file of the server, counted under this test's own key.
  DownloadArgs ranged(const std::string& query, const std::string& key_suffix = "") {
    // The key ties the server's per-file counters and logs to this test, so repeated runs and
    // other tests do not mix with it.
    return proxied("case=ranged&key=" + key(key_suffix) + "&" + query);
  }
  static std::string key(const std::string& suffix) {
    // The test name with a suffix; a test that needs several independent files gives each its own
    // suffix.
    return ::testing::UnitTest::GetInstance()->current_test_info()->name() + suffix;
  }
  // The requests of a "ranged" key, oldest first.
  [[nodiscard]] std::vector<nlohmann::json> requests_of(const std::string& key_value) const {
    // Oldest first because the server log is kept in arrival order.
    std::vector<nlohmann::json> out;
    for (const auto& entry : server->requests()) {
      // The trailing "&" keeps key "x" from also matching requests of key "xy".
      if (entry["path"].get<std::string>().find("key=" + key_value + "&") != std::string::npos) {
        out.push_back(entry);
      }
    }
    return out;
  }

  // Shared by every test of the suite and its subclasses; owned between SetUpTestSuite and
  // TearDownTestSuite.
  static FaultServer* server;
  fs::path dir;
  // Copied per test, so a test may change timeouts or roots without affecting the next one.
  net::HttpClientConfig config;
  // Delays in milliseconds of the retries of the last fetch.
  std::vector<long> pauses;
};

// Static member definition; null until the suite starts.
FaultServer* DownloadTest::server = nullptr;

// Headers are checked in the lowercase form the server logs them in.
TEST_F(DownloadTest, ProxiedSendsTheBearerTokenAndServerAddressAndWritesTheFile) {
  const std::size_t before = request_count();
  ASSERT_TRUE(download(proxied("body=proxied%20bytes")).ok());
  // The file holds the body exactly, and the In folder it was written to did not exist before.
  EXPECT_EQ(read_file(dir / "In" / "a.txt"), "proxied bytes");  // the missing folder was created
  // The temporary is renamed into place, so none remains after success.
  EXPECT_FALSE(fs::exists(temporary_of(dir / "In" / "a.txt")));

  const auto log = server->requests();
  // Exactly one request: no retries and no extra calls.
  ASSERT_EQ(log.size(), before + 1);
  const auto& headers = log.back()["headers"];
  EXPECT_EQ(headers["authorization"], "Bearer access-token");
  EXPECT_EQ(headers["x-server-url"], server->url("eu.storage.corvella.test", ""));
  // Each mode sends only its own credential: no API key header in proxied mode, and no user-agent
  // header at all.
  EXPECT_FALSE(headers.contains("x-sftpgo-api-key"));
  EXPECT_FALSE(headers.contains("user-agent"));
}

// The reverse of the proxied test: only the API key header, no bearer token and no server address.
TEST_F(DownloadTest, DirectSendsOnlyTheApiKey) {
  ASSERT_TRUE(download(direct("body=direct")).ok());
  EXPECT_EQ(read_file(dir / "In" / "a.txt"), "direct");
  const auto log = server->requests();
  const auto& headers = log.back()["headers"];
  EXPECT_EQ(headers["x-sftpgo-api-key"], "api-key");
  EXPECT_FALSE(headers.contains("authorization"));
  EXPECT_FALSE(headers.contains("x-server-url"));
}

// The stale temporary is longer than the new body, so anything but truncating it would leave old
// bytes after "new".
TEST_F(DownloadTest, AnExistingTargetIsReplacedAndAStaleTemporaryOverwritten) {
  fs::create_directories(dir / "In");
  write_file(dir / "In" / "a.txt", "old contents that are longer");
  write_file(temporary_of(dir / "In" / "a.txt"),
             "stale part from an earlier failure, longer than the new body");
  // Someone else's partial file is an ordinary file to us.
  write_file(dir / "In" / "a.txt.part", "another tool's partial file");
  ASSERT_TRUE(download(proxied("body=new")).ok());
  EXPECT_EQ(read_file(dir / "In" / "a.txt"), "new");
  EXPECT_FALSE(fs::exists(temporary_of(dir / "In" / "a.txt")));
  // Only names of the exact temporary shape belong to the program, so another tool's ".part" file
  // is left as it was.
  EXPECT_EQ(read_file(dir / "In" / "a.txt.part"), "another tool's partial file");
}

// Remote files whose names differ only by ".part" are two files, each with its own bytes.
TEST_F(DownloadTest, APairXAndXPartBothLandByteForByte) {
  // The third download of report.pdf replaces a file this program wrote itself, so no local copy
  // is kept aside and the folder ends with two entries.
  for (const auto& [name, body] :
       std::vector<std::pair<std::string, std::string>>{{"report.pdf", "the report"},
                                                        {"report.pdf.part", "a file of its own"},
                                                        {"report.pdf", "the report"}}) {
    ASSERT_TRUE(download(proxied("body=" + body, (dir / "In" / name).string())).ok()) << name;
  }
  EXPECT_EQ(read_file(dir / "In" / "report.pdf"), "the report");
  EXPECT_EQ(read_file(dir / "In" / "report.pdf.part"), "a file of its own");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir / "In"), fs::directory_iterator()), 2);
}

// A download that answered is on the disk: the seen map saved after it can never be ahead of the
// folder after a power loss.
TEST_F(DownloadTest, TheFileIsFlushedRenamedAndItsFolderFlushedBeforeTheAnswer) {
  // The durability trace records each fsync and rename in order; "answered" is pushed after the
  // download returns, so it must come last.
  std::vector<std::string> steps;
  platform::set_durability_trace([&steps](const std::string& step) { steps.push_back(step); });
  const bool done = download(proxied("body=durable")).ok();
  steps.emplace_back("answered");
  // Cleared at once so later tests are not traced, and before the assert so a failure cannot leave
  // it set.
  platform::set_durability_trace({});
  ASSERT_TRUE(done);
  // The trace logs the temporary by its file name only.
  const std::string temporary = temporary_of(dir / "In" / "a.txt").filename().string();
  // The folder "In" is new: flushed into its parent first.
  EXPECT_EQ(steps, (std::vector<std::string>{"fsync-dir " + dir.string(), "fsync " + temporary,
                                             "rename " + temporary + " a.txt",
                                             "fsync-dir " + (dir / "In").string(), "answered"}));
}

// The longest name a file system takes still has room for its temporary beside it.
TEST_F(DownloadTest, ANameOf255BytesDownloads) {
  // 251 bytes plus ".txt" is 255; the temporary has a fixed 30 bytes, so it fits beside any name
  // the file system accepts.
  std::string name(251, 'n');
  name += ".txt";
  ASSERT_TRUE(download(proxied("body=long", (dir / "In" / name).string())).ok());
  EXPECT_EQ(read_file(dir / "In" / name), "long");
}

// A crash leaves a temporary behind; the first download into that folder in the next run clears
// it, and nothing but the temporaries' exact shape is touched.
TEST_F(DownloadTest, LeftoversOfAnEarlierRunAreRemovedAndNothingElse) {
  // Cleanup runs on the first download into the folder, so the leftover of another target must go
  // as well.
  fs::create_directories(dir / "In");
  // Named for another target, so it has the exact temporary shape.
  const fs::path leftover = temporary_of(dir / "In" / "other.bin");
  write_file(leftover, "from a crash");
  // Each name misses the shape by one detail: uppercase hex, no dot and no digits, a ".part" name,
  // a suffix after the shape.
  const std::vector<std::string> kept{".0123456789ABCDEF.corvella-tmp", "x.corvella-tmp", "other.bin.part",
                                      ".0123456789abcdef.corvella-tmp.bak"};
  for (const auto& name : kept) write_file(dir / "In" / name, "keep");
  // A directory with the exact shape is kept: only plain files are removed.
  fs::create_directory(dir / "In" / ".fedcba9876543210.corvella-tmp");  // not a plain file
  ASSERT_TRUE(download(proxied("body=new")).ok());
  EXPECT_FALSE(fs::exists(leftover));
  for (const auto& name : kept) EXPECT_EQ(read_file(dir / "In" / name), "keep") << name;
  EXPECT_TRUE(fs::is_directory(dir / "In" / ".fedcba9876543210.corvella-tmp"));
}

TEST_F(DownloadTest, RepeatedLengthsThatAgreeAreOneLength) {
  // Three spellings of one length: two equal header lines, a comma list and leading zeros; each
  // must read as 3 and let the 3-byte body pass.
  for (const char* lengths : {"length=3&length=3", "length=3%2C%203", "length=003"}) {
    ASSERT_TRUE(download(proxied(std::string("case=raw&body=abc&") + lengths)).ok()) << lengths;
    EXPECT_EQ(read_file(dir / "In" / "a.txt"), "abc");
  }
}

// No Content-Length at all: the body is accepted for what it is.
TEST_F(DownloadTest, ChunkedBodyWithoutLengthIsFine) {
  ASSERT_TRUE(download(proxied("case=chunked&body=streamed")).ok());
  EXPECT_EQ(read_file(dir / "In" / "a.txt"), "streamed");
}

// attempts is the number of requests the server should log, and also sets how many pauses are
// expected.
struct FailureCase {
  const char* name;
  const char* query;
  const char* expected_prefix;
  int attempts;
};

// Reuses the fixture's server and helpers with a table of parameters.
class DownloadFailureTest : public DownloadTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(DownloadFailureTest, FailsWithItsTextAfterItsAttemptsAndLeavesTheTargetAlone) {
  fs::create_directories(dir / "In");
  // A good file already in place must survive every failure.
  write_file(dir / "In" / "a.txt", "good old file");
  const std::size_t before = request_count();

  auto result = download(proxied(GetParam().query));
  ASSERT_FALSE(result.ok());
  // A prefix, because some messages go on with a URL or a port that varies per run.
  EXPECT_EQ(result.error().substr(0, std::string(GetParam().expected_prefix).size()),
            GetParam().expected_prefix)
      << result.error();
  EXPECT_EQ(request_count() - before, static_cast<std::size_t>(GetParam().attempts));
  // Pauses grow by 400 ms: with n attempts there are n-1, so 4 attempts give 400, 800, 1200 and 1
  // attempt gives none.
  const std::vector<long> growing{400, 800, 1200};
  EXPECT_EQ(pauses, std::vector<long>(growing.begin(), growing.begin() + (GetParam().attempts - 1)));
  EXPECT_EQ(read_file(dir / "In" / "a.txt"), "good old file");
  // A failed download leaves no temporary behind.
  EXPECT_FALSE(fs::exists(temporary_of(dir / "In" / "a.txt")));
}

// Rows with 1 attempt are final: 404, 500, 599 and empty bodies. Rows with 4 are retried up to the
// limit: 502, 503, broken or stalled bodies, and Content-Length values that cannot be a size, such
// as one past 64 bits, 2^63 (beyond a signed 64-bit value), negative, conflicting, or with letters
// or a sign. Server text goes into the message after the reason phrase, with bytes that are not
// valid text replaced and other charsets converted.
INSTANTIATE_TEST_SUITE_P(
    Table, DownloadFailureTest,
    ::testing::Values(
        FailureCase{"NotFoundEmpty", "case=status&status=404&body=", "Download failed (404 Not Found)", 1},
        FailureCase{"BusyOnEveryAttempt", "case=status&status=503&body=busy",
                    "Download failed (503 Service Unavailable \xE2\x80\x94 busy)", 4},
        FailureCase{"BadGateway", "case=status&status=502&body=", "Download failed (502 Bad Gateway)", 4},
        // What a server writes is quoted, never obeyed: only its status decides.
        FailureCase{"NotFoundWhoseBodySaysTimedOut", "case=status&status=404&body=upstream%20timed%20out",
                    "Download failed (404 Not Found \xE2\x80\x94 upstream timed out)", 1},
        FailureCase{"ServerErrorQuotingABusyGateway", "case=status&status=500&body=502%20Bad%20Gateway",
                    "Download failed (500 Internal Server Error \xE2\x80\x94 502 Bad Gateway)", 1},
        FailureCase{"UnknownStatus",
                    "case=status&status=599&body=", "Download failed (599 <unknown status code>)", 1},
        FailureCase{"JsonBodyKeptWhole",
                    "case=status&status=500&type=application%2Fjson&body=%7B%22message%22%3A%22x%22%7D%0A",
                    "Download failed (500 Internal Server Error \xE2\x80\x94 {\"message\":\"x\"}\n)", 1},
        FailureCase{"UndecodableBytes", "case=status&status=404&bytes=6f6bff",
                    "Download failed (404 Not Found \xE2\x80\x94 ok\xEF\xBF\xBD)", 1},
        FailureCase{"Latin1Body", "case=status&status=404&type=text%2Fplain%3B%20charset%3Dlatin1&bytes=e9",
                    "Download failed (404 Not Found \xE2\x80\x94 \xC3\xA9)", 1},
        FailureCase{"ResetMidBody", "case=reset",
                    "Could not read file data: error decoding response body for url (", 4},
        FailureCase{"ShorterThanContentLength", "case=short",
                    "Could not read file data: error decoding response body for url (", 4},
        FailureCase{"Stalled", "case=stall",
                    "Could not read file data: error decoding response body for url (", 4},
        FailureCase{"EmptyBody", "body=", "Download was empty", 1},
        // A declared length that cannot be a size never lets a cut body pass for complete.
        FailureCase{"LengthBeyond64Bits", "case=raw&length=99999999999999999999&body=cut",
                    "Incomplete download: Content-Length was 99999999999999999999, not a usable size", 4},
        FailureCase{"LengthBeyondSigned64Bits", "case=raw&length=9223372036854775808&body=cut",
                    "Incomplete download: Content-Length was 9223372036854775808, not a usable size", 4},
        FailureCase{"NegativeLength", "case=raw&length=-5&body=cut",
                    "Incomplete download: Content-Length was not a usable size", 4},
        FailureCase{"DifferingLengthLines", "case=raw&length=3&length=9&body=cut",
                    "Incomplete download: Content-Length was 3, 9, not a usable size", 4},
        FailureCase{"DifferingLengthList", "case=raw&length=3%2C%209&body=cut",
                    "Incomplete download: Content-Length was 3, 9, not a usable size", 4},
        FailureCase{"TrailingLetters", "case=raw&length=3abc&body=cut",
                    "Incomplete download: Content-Length was 3abc, not a usable size", 4},
        FailureCase{"PlusSign", "case=raw&length=%2B3&body=cut",
                    "Incomplete download: Content-Length was +3, not a usable size", 4},
        FailureCase{"NoDigits", "case=raw&length=abc&body=cut",
                    "Incomplete download: Content-Length was not a usable size", 4},
        FailureCase{"EmptyChunkedBody", "case=chunked&body=", "Download was empty", 1},
        // Part of a file cannot pass for the whole of it, even where no size is expected.
        FailureCase{"UnaskedPartialContent", "case=unasked&body=half",
                    "Incomplete download: the server sent part of the file unasked", 4}),
    [](const auto& test) { return std::string(test.param.name); });

// Ten redirects are followed and the eleventh fails.
TEST_F(DownloadTest, TenRedirectsAreFollowedAndTheEleventhIsAnError) {
  const std::size_t before = request_count();
  auto result = download(proxied("case=loop"));
  ASSERT_FALSE(result.ok());
  // A redirect loop is a network error, so it is retried like one.
  EXPECT_EQ(result.error().rfind("Network error: error following redirect for url (", 0), 0U)
      << result.error();
  // Each attempt makes the request and follows ten redirects; as a network error it is tried four times.
  EXPECT_EQ(request_count() - before, 44U);
  EXPECT_EQ(pauses.size(), 3U);
}

// A 5-byte body against an expected 6 is incomplete and transient, so all four attempts are spent.
TEST_F(DownloadTest, ExpectedSizeAndDeclaredLengthChecks) {
  auto args = proxied("body=12345");
  args.expectedSize = 6;
  auto result = download(args);
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error(), "Incomplete download: got 5 bytes, remote size was 6");
  EXPECT_EQ(pauses.size(), 3U);  // transient: all four attempts

  // 0 and -1 both mean the size is unknown, so the same 5-byte body passes.
  for (std::int64_t unknown : {0, -1}) {
    args.expectedSize = unknown;
    EXPECT_TRUE(download(args).ok()) << unknown;
  }
  // An expected size of 0 is not a promise of an empty file: an empty body still fails.
  args = proxied("body=");
  args.expectedSize = 0;
  EXPECT_EQ(download(args).error(), "Download was empty");
}

// Missing or bad credentials and server addresses fail before any request: no pauses and no new
// requests in the log.
TEST_F(DownloadTest, CredentialChecksFailWithoutTraffic) {
  const std::size_t before = request_count();
  auto args = proxied("");
  args.accessToken.reset();
  EXPECT_EQ(download(args).error(), "Missing access token");
  args = proxied("");
  args.serverUrl.reset();
  EXPECT_EQ(download(args).error(), "Missing server URL");
  // The server address gets the same checks as a download URL: parsable, HTTPS, no user info, a
  // service host; address literals are refused as hosts.
  for (auto [server_url, expected] : std::vector<std::pair<std::string, std::string>>{
           {"nonsense", "Invalid server URL: relative URL without a base"},
           {"http://eu.storage.corvella.test", "Server URL must use HTTPS"},
           {"https://u:p@eu.storage.corvella.test", "Invalid server URL"},
           {"https://evil.example", "Server URL host is not allowed"},
           {"https://127.0.0.1", "Server URL host is not allowed"},
           {"https://[::1]", "Server URL host is not allowed"}}) {
    args = proxied("");
    args.serverUrl = server_url;
    EXPECT_EQ(download(args).error(), expected) << server_url;
  }
  auto direct_args = direct("");
  direct_args.apiKey.reset();
  // Direct mode needs its API key just as proxied mode needs a token.
  EXPECT_EQ(download(direct_args).error(), "Missing SFTPGo API key");
  EXPECT_TRUE(pauses.empty());
  EXPECT_EQ(request_count(), before);
}

// A line break in a header value makes the request fail while it is being built: no request
// reaches the server, yet as a network error it is tried four times with full pauses.
TEST_F(DownloadTest, AnApiKeyWithALineBreakIsABuilderErrorOnEveryAttempt) {
  const std::size_t before = request_count();
  auto result = download(direct("", "key\r\nX-Injected: yes"));
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error().rfind("Network error: builder error for url (", 0), 0U) << result.error();
  EXPECT_EQ(pauses, (std::vector<long>{400, 800, 1200}));
  EXPECT_EQ(request_count(), before);
}

// The server answers with a redirect to another host name at its own port; the log's host field
// shows the second request went there.
TEST_F(DownloadTest, ARedirectToAnotherHostCarriesNoCredential) {
  auto args = direct("case=redirect&to=" + std::string("https%3A%2F%2Fother.example%3A") +
                     std::to_string(server->port()) + "%2Fapi%2Fv2%2Fuser%2Ffiles%3Fbody%3Dmoved");
  ASSERT_TRUE(download(args).ok());
  EXPECT_EQ(read_file(dir / "In" / "a.txt"), "moved");
  const auto log = server->requests();
  // The request before the last is the one that received the redirect.
  const auto& first = log[log.size() - 2]["headers"];
  const auto& second = log.back()["headers"];
  EXPECT_EQ(first["x-sftpgo-api-key"], "api-key");
  EXPECT_EQ(log.back()["host"], "other.example:" + std::to_string(server->port()));
  // None of the three credential headers follows the redirect to another host.
  EXPECT_FALSE(second.contains("x-sftpgo-api-key"));
  EXPECT_FALSE(second.contains("authorization"));
  EXPECT_FALSE(second.contains("x-server-url"));

  // The same host keeps them, so that a relative redirect of the server itself still works.
  auto proxied_args = proxied("case=redirect&to=%2Fweb%2Fapi%2Fsftpgo-user%2Ffiles%3Fbody%3Dsame");
  ASSERT_TRUE(download(proxied_args).ok());
  EXPECT_EQ(server->requests().back()["headers"]["authorization"], "Bearer access-token");
}

// A server's refusal reaches the page with its kind and status, through the command and the
// bridge as the application wires them.
TEST_F(DownloadTest, AStatusReachesThePageWithItsKind) {
  // The fake platform stands in for the page side: it routes calls into the registry and delivers
  // replies.
  auto fake = std::make_shared<platform::FakePlatform>();
  // A single worker, which runs the download and its retries.
  WorkerPool pool{1};
  bridge::CommandRegistry registry{*fake, pool};
  // The Downloader's scheduler is the pool, so a retry delay becomes a delayed submission rather
  // than a sleep.
  register_download_command(
      registry,
      std::make_shared<Downloader>(config, "corvella.test",
                                   [&pool](std::chrono::milliseconds delay, std::function<void()> task) {
                                     pool.submit_after(delay, std::move(task));
                                   }));
  fake->set_call_handler([&registry](const platform::CallOrigin& origin, std::string_view name,
                                     std::string_view args, platform::ReplyFn reply) {
    // with_coded_failures turns a failure into JSON with its message, code and status, as the
    // expected answer shows.
    registry.dispatch(origin, name, args, bridge::with_coded_failures(std::move(reply)));
  });
  const auto args = direct("case=status&status=404&body=");
  const nlohmann::json call{{"localPath", args.localPath},
                            {"downloadUrl", args.downloadUrl},
                            {"authMode", "direct"},
                            {"apiKey", "api-key"}};
  // Called as the main page would call it; the answer arrives later.
  auto answer = fake->call({"main", "corvella://app/index.html"}, "download_remote_file", call.dump());
  // Up to 5000 rounds of 2 ms, about ten seconds: replies are delivered through run_pending, so it
  // must be called while waiting.
  for (int i = 0; i < 5000 && !answer->has_value(); ++i) {
    fake->run_pending();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  ASSERT_TRUE(answer->has_value());
  ASSERT_FALSE(answer->value().ok());
  // The code is the name of ErrorCode::http_status and the status its number.
  EXPECT_EQ(answer->value().error(),
            R"json({"message":"Download failed (404 Not Found)","code":"http_status","status":404})json");
}

TEST_F(DownloadTest, OnlyTheGivenRootsAreTrusted) {
  // The built-in roots do not include the test server's CA, so the TLS handshake fails.
  config.trusted_roots_pem = net::builtin_trusted_roots();  // the public set does not know the test CA
  auto result = download(proxied(""));
  ASSERT_FALSE(result.ok());
  // Reported as a network error whose text names the certificate.
  EXPECT_EQ(result.error().rfind("Network error: error sending request for url (", 0), 0U) << result.error();
  EXPECT_NE(result.error().find("certificate"), std::string::npos) << result.error();

  // Parsed roots are kept per set: going back to the test CA trusts the server again.
  config = server->client_config();
  EXPECT_TRUE(download(proxied("")).ok());
}

// The system's message with its error number reaches the caller unchanged.
TEST_F(DownloadTest, AFolderThatCannotBeCreatedGivesTheSystemsText) {
  write_file(dir / "blocker", "a file where a folder should be");
  auto result = download(proxied("", (dir / "blocker" / "a.txt").string()));
  EXPECT_EQ(result.error(), "File exists (os error 17)");
  // A path through a file below that file's name fails on a different system error.
  result = download(proxied("", (dir / "blocker" / "deeper" / "a.txt").string()));
  EXPECT_EQ(result.error(), "Not a directory (os error 20)");

  // root ignores folder permissions, so the read-only case would not fail for it and is skipped.
  if (::geteuid() != 0) {  // root writes anywhere; a read-only folder only stops everyone else
    // Made writable again after the check, so TearDown can remove it.
    fs::create_directories(dir / "locked");
    ::chmod((dir / "locked").c_str(), 0555);
    result = download(proxied("", (dir / "locked" / "a.txt").string()));
    EXPECT_EQ(result.error(), "Permission denied (os error 13)");
    ::chmod((dir / "locked").c_str(), 0755);
  }
}

// A link planted at the temporary and one at the target must both be replaced, never opened and
// written through.
TEST_F(DownloadTest, PlantedLinksAtThePartFileAndTargetAreReplacedNeverWrittenThrough) {
  fs::create_directories(dir / "In");
  write_file(dir / "victim.txt", "precious");
  fs::create_symlink(dir / "victim.txt", temporary_of(dir / "In" / "a.txt"));
  fs::create_symlink(dir / "victim.txt", dir / "In" / "a.txt");
  ASSERT_TRUE(download(proxied("body=fresh")).ok());
  // The file the links pointed to keeps its bytes.
  EXPECT_EQ(read_file(dir / "victim.txt"), "precious");
  EXPECT_FALSE(fs::is_symlink(dir / "In" / "a.txt"));
  EXPECT_EQ(read_file(dir / "In" / "a.txt"), "fresh");

  // A link to a file that does not exist yet must not bring that file into being.
  fs::create_symlink(dir / "planted.txt", temporary_of(dir / "In" / "a.txt"));
  ASSERT_TRUE(download(proxied("body=again")).ok());
  EXPECT_FALSE(fs::exists(dir / "planted.txt"));
  EXPECT_EQ(read_file(dir / "In" / "a.txt"), "again");
}

// A link on the folder path below the target is refused with a message naming the link; each case
// makes one request, so the refusal comes after the transfer starts and is not retried.
TEST_F(DownloadTest, ALinkOnTheFolderPathIsNeverFollowed) {
  fs::create_directories(dir / "elsewhere" / "Sub");
  fs::create_directories(dir / "Real");
  fs::create_symlink(dir / "elsewhere", dir / "In");
  fs::create_symlink(dir / "elsewhere" / "Sub", dir / "Real" / "Sub");
  for (const auto& [local, link] :
       std::vector<std::pair<fs::path, fs::path>>{{dir / "In" / "a.txt", dir / "In"},
                                                  {dir / "In" / "Sub" / "a.txt", dir / "In"},
                                                  {dir / "Real" / "Sub" / "a.txt", dir / "Real" / "Sub"}}) {
    const std::size_t before = request_count();
    auto result = download(proxied("body=x", local.string()));
    EXPECT_EQ(result.error(), "Not following the symbolic link at " + link.string()) << local;
    EXPECT_EQ(request_count() - before, 1U) << local;
  }
  // Nothing was written through any link, and the link's target folder still holds only Sub.
  EXPECT_TRUE(fs::is_empty(dir / "elsewhere" / "Sub"));
  EXPECT_EQ(std::distance(fs::directory_iterator(dir / "elsewhere"), fs::directory_iterator()), 1);
}

// The user's own links above the folder they chose (a home behind a link, a folder on another
// disk) are followed; below it nothing is.
TEST_F(DownloadTest, LinksUpToTheChosenFolderAreFollowedNoneBelowIt) {
  // home is a link to disk and Sync a link to home/Sync, so both roots lead through links to
  // disk/Sync.
  fs::create_directories(dir / "disk" / "Sync");
  fs::create_directories(dir / "elsewhere");
  fs::create_symlink(dir / "disk", dir / "home");
  fs::create_symlink(dir / "home" / "Sync", dir / "Sync");
  for (const fs::path& root : {dir / "home" / "Sync", dir / "Sync"}) {
    auto args = proxied("body=through", (root / "Sub" / "a.txt").string());
    // Links above and in the chosen root are the user's own and are followed; the file lands in
    // disk/Sync.
    args.localRoot = root.string();
    ASSERT_TRUE(download(std::move(args)).ok()) << root;
    EXPECT_EQ(read_file(dir / "disk" / "Sync" / "Sub" / "a.txt"), "through");
  }
  // A link below the root is refused even though the root itself was reached through links.
  fs::create_symlink(dir / "elsewhere", dir / "disk" / "Sync" / "Linked");
  auto args = proxied("body=x", (dir / "Sync" / "Linked" / "a.txt").string());
  args.localRoot = (dir / "Sync").string();
  EXPECT_EQ(download(std::move(args)).error(),
            "Not following the symbolic link at " + (dir / "Sync" / "Linked").string());
  // Nothing was written into the link's target.
  EXPECT_TRUE(fs::is_empty(dir / "elsewhere"));
}

// Clean-up after a failed download opens the folder this way: a folder the user removed in the
// meantime must not come back.
TEST_F(DownloadTest, OpeningAnExistingFolderNeverMakesOne) {
  // Fails for a missing path and creates neither it nor any parent.
  EXPECT_FALSE(platform::Folder::open_existing((dir / "Gone" / "In").string()).ok());
  EXPECT_FALSE(fs::exists(dir / "Gone"));
  fs::create_directories(dir / "Here");
  EXPECT_TRUE(platform::Folder::open_existing((dir / "Here").string()).ok());
}

// Kept existed before; New and Deeper were made by this download, so they are removed on failure
// once empty.
TEST_F(DownloadTest, AFailedDownloadRemovesTheFoldersItMadeWhileEmpty) {
  fs::create_directories(dir / "Kept");
  auto result = download(proxied("case=short", (dir / "Kept" / "New" / "Deeper" / "a.txt").string()));
  ASSERT_FALSE(result.ok());
  EXPECT_TRUE(fs::exists(dir / "Kept"));
  EXPECT_FALSE(fs::exists(dir / "Kept" / "New"));
}

// The server holds the body until release; the folder is removed in between.
TEST_F(DownloadTest, AFolderRemovedDuringTheTransferIsAClearErrorAndLeavesNothing) {
  // The body waits for the test, which may be slow to get there on a busy machine: no stall.
  config.stall_timeout = std::chrono::seconds(60);
  // The process id ties the hold to this run's server entry.
  const std::string id = std::to_string(::getpid());
  std::optional<Status> result;
  std::atomic<bool> over = false;
  // The download runs on its own thread because the test thread must remove the folder while the
  // body is held.
  std::thread worker([&] {
    result = download(proxied("case=hold&body=half&id=" + id));
    over = true;
  });
  while (!over && !fs::exists(temporary_of(dir / "In" / "a.txt"))) std::this_thread::yield();
  fs::remove_all(dir / "In");
  server->release(id);
  worker.join();
  ASSERT_TRUE(result.has_value());
  // The message names the removed folder; no pauses show it is not retried, and the folder is not
  // brought back.
  EXPECT_EQ(result->error(), "The download folder was removed during the download: " + (dir / "In").string());
  EXPECT_FALSE(fs::exists(dir / "In"));
  EXPECT_TRUE(pauses.empty());
}

// Downloads into one file run one at a time: "In/./a.txt" counts as the same path as "In/a.txt",
// while another path runs at once.
TEST_F(DownloadTest, DownloadsOfOneLocalPathRunOneAfterAnother) {
  std::vector<std::function<void()>> tasks;
  auto downloader = std::make_shared<Downloader>(
      config, "corvella.test",
      [&](std::chrono::milliseconds, std::function<void()> task) { tasks.push_back(std::move(task)); });
  std::vector<std::string> finished;
  auto start = [&](const std::string& name, DownloadArgs args) {
    downloader->start(std::move(args),
                      [&finished, name](const Result<DownloadOutcome>&) { finished.push_back(name); });
  };
  start("first", proxied("body=1"));
  start("same path, spelled differently", proxied("body=2", (dir / "In" / "." / "a.txt").string()));
  start("other path", proxied("body=3", (dir / "b.txt").string()));
  // Two tasks: the first and the other path; the same path waits.
  ASSERT_EQ(tasks.size(), 2U);  // the second waits for the first
  tasks[0]();
  // Running the first scheduled the waiting one as tasks[2].
  ASSERT_EQ(tasks.size(), 3U);  // ...and is scheduled once it is done
  tasks[1]();
  tasks[2]();
  // The other path finished before the waiting one, and the file holds the last body, "2".
  EXPECT_EQ(finished, (std::vector<std::string>{"first", "other path", "same path, spelled differently"}));
  EXPECT_EQ(read_file(dir / "In" / "a.txt"), "2");
}

// The server breaks the first body at 60%; the second request asks for the rest, so the file comes
// out whole after one pause.
TEST_F(DownloadTest, ABrokenBodyIsContinuedWithOneRangeRequest) {
  constexpr std::uint64_t kSize = 300000;
  // Each validator kind gets its own key suffix, so each has its own counters on the server.
  for (const std::string validator : {"etag", "date", "weak"}) {
    auto result = download(ranged("size=300000&resets=1&cut=60&validator=" + validator, validator));
    ASSERT_TRUE(result.ok()) << validator << ": " << result.error();
    EXPECT_EQ(read_file(dir / "In" / "a.txt"), FaultServer::pattern(kSize)) << validator;
    EXPECT_FALSE(fs::exists(temporary_of(dir / "In" / "a.txt")));

    const auto sent = requests_of(key(validator));
    ASSERT_EQ(sent.size(), 2U) << validator;
    EXPECT_FALSE(sent[0]["headers"].contains("range"));
    // 300000 * 60 / 100 = 180000, the first byte not yet received.
    EXPECT_EQ(sent[1]["headers"]["range"], "bytes=" + std::to_string(kSize * 60 / 100) + "-");
    // A weak ETag never says that the bytes are the same; the date does.
    EXPECT_EQ(sent[1]["headers"]["if-range"],
              validator == "etag" ? "\"300000-a\"" : "Mon, 14 Dec 2026 10:00:00 GMT");
    const auto served = server->served()[key(validator)];
    // Under 1.5 times the size shows the rest was continued, not fetched again from zero.
    EXPECT_LT(served["bytes"].get<double>(), 1.5 * kSize) << served.dump();
    EXPECT_EQ(pauses, std::vector<long>{400});
  }
}

// One way the server may answer the range request, with what the client should do about it.
struct StartOverCase {
  const char* name;
  const char* query;
  std::size_t requests;
  // Whether the second request carried a Range header.
  bool asks_rest;        // whether the second request asked for the rest
  // Selects which version of the pattern the final file must hold.
  bool changed = false;  // the file changed after the first request
};

// Reuses the fixture with a table of answers to a range request.
class StartOverTest : public DownloadTest, public ::testing::WithParamInterface<StartOverCase> {};

// Whatever the server answers to the Range, the file comes out whole and right.
TEST_P(StartOverTest, AnAnswerThatCannotContinueThePartStartsTheFileAgain) {
  // 200000 bytes with one break at 60%, plus the row's own behaviour.
  const std::string query = std::string("size=200000&resets=1&cut=60&") + GetParam().query;
  ASSERT_TRUE(download(ranged(query)).ok());
  // The file must hold exactly one version: the changed one when the file changed, never an old
  // head with a new tail.
  EXPECT_EQ(read_file(dir / "In" / "a.txt"), FaultServer::pattern(200000, GetParam().changed));
  const auto sent = requests_of(key(""));
  ASSERT_EQ(sent.size(), GetParam().requests);
  EXPECT_EQ(sent[1]["headers"].contains("range"), GetParam().asks_rest);
  // When more than two requests were needed, the last one asks for the whole file again.
  EXPECT_FALSE(sent.back()["headers"].contains("range") && GetParam().requests > 2);
}

// Rows: the whole file sent in place of the range is used as it is (two requests); a range at the
// wrong start, or a changed file behind a proxy that ignores If-Range, is refused and a third
// request starts from zero; a changed file answered in full is taken at once; no validator means
// no range is asked.
INSTANTIATE_TEST_SUITE_P(
    Table, StartOverTest,
    ::testing::Values(StartOverCase{"WholeFileInstead", "ranges=ignore", 2, true},
                      StartOverCase{"WrongStart", "ranges=wrong", 3, true},
                      StartOverCase{"ChangedMeanwhile", "changes=1", 2, true, true},
                      StartOverCase{"NoValidator", "validator=none", 2, false},
                      // A proxy that ignores If-Range answers the new version
                      // with 206: its tail never joins the old head.
                      StartOverCase{"ChangedETagBehindAProxy", "changes=1&ifrange=ignore", 3, true, true},
                      StartOverCase{"ChangedDateBehindAProxy", "changes=1&ifrange=ignore&validator=date", 3,
                                    true, true},
                      StartOverCase{"ChangedWeakETagBehindAProxy", "changes=1&ifrange=ignore&validator=weak",
                                    3, true, true},
                      // More bytes than the range announced fail that attempt
                      // and the next one starts from zero.
                      StartOverCase{"LongerThanItsRange", "extra=7", 3, true}),
    [](const auto& test) { return std::string(test.param.name); });

// Fewer bytes than the range announced is a broken transfer of the same version: the next attempt
// continues from where those bytes end.
TEST_F(DownloadTest, AShortPartIsContinuedByTheNextAttempt) {
  // The break is at 50%, 100000 bytes; the ranged part then stops 1000 bytes early, at 199000.
  auto result = download(ranged("size=200000&resets=1&cut=50&missing=1000"));
  ASSERT_TRUE(result.ok()) << result.error();
  EXPECT_EQ(read_file(dir / "In" / "a.txt"), FaultServer::pattern(200000));
  const auto sent = requests_of(key(""));
  ASSERT_EQ(sent.size(), 3U);
  // The second request continues from 100000.
  EXPECT_EQ(sent[1]["headers"]["range"], "bytes=100000-");
  // The third continues from 199000: a short part of the same version is kept, not thrown away.
  EXPECT_EQ(sent[2]["headers"]["range"], "bytes=199000-");
  EXPECT_EQ(pauses, (std::vector<long>{400, 800}));
}

TEST_F(DownloadTest, ACallThatFailsInTheEndLeavesNoPartFile) {
  // Nine breaks outlast four attempts, so the download fails in the end.
  auto result = download(ranged("size=200000&resets=9&cut=50"));
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error().rfind("Could not read file data: ", 0), 0U) << result.error();
  EXPECT_FALSE(fs::exists(temporary_of(dir / "In" / "a.txt")));
  // Each attempt continued the last: half of what was left each time.
  const auto sent = requests_of(key(""));
  ASSERT_EQ(sent.size(), 4U);
  // Each attempt breaks halfway through what is left: 0 to 100000, then 150000, then 175000, where
  // the fourth request starts.
  EXPECT_EQ(sent[3]["headers"]["range"], "bytes=175000-");
}

// Progress is reported for the whole file, the total staying at the full size even when an attempt
// asks only for the rest.
TEST_F(DownloadTest, ProgressReportsTheWholeFileCountsWithItsTotal) {
  std::vector<std::pair<std::uint64_t, std::optional<std::uint64_t>>> reports;
  std::vector<std::function<void()>> tasks;
  auto downloader = std::make_shared<Downloader>(
      config, "corvella.test",
      [&](std::chrono::milliseconds, std::function<void()> task) { tasks.push_back(std::move(task)); },
      [&](const std::string& path, std::uint64_t received, std::optional<std::uint64_t> total) {
        // Reports name the target path as the caller gave it.
        EXPECT_EQ(path, (dir / "In" / "a.txt").string());
        reports.emplace_back(received, total);
      });
  downloader->start(ranged("size=2000000&resets=1&cut=50"), [](const Result<DownloadOutcome>&) {});
  for (std::size_t i = 0; i < tasks.size(); ++i) tasks[i]();
  ASSERT_FALSE(reports.empty());
  for (const auto& [received, total] : reports) {
    EXPECT_EQ(total, std::optional<std::uint64_t>(2000000));
    EXPECT_LE(received, 2000000U);
  }
  // An unknown total is sent as JSON null.
  EXPECT_EQ(progress_payload("/a", 5, std::nullopt).dump(),
            R"({"localPath":"/a","received":5,"total":null})");
  EXPECT_EQ(progress_payload("/a", 5, 9).dump(), R"({"localPath":"/a","received":5,"total":9})");
}

TEST_F(DownloadTest, CancelEndsARunningAndAQueuedDownloadOfThePath) {
  // A long stall timeout, so only the cancel can end the stalled transfer.
  config.stall_timeout = std::chrono::milliseconds(60000);
  // Two workers, so the stalled transfer blocks one while the other stays free.
  WorkerPool pool(2);
  auto downloader = std::make_shared<Downloader>(
      config, "corvella.test", [&](std::chrono::milliseconds delay, std::function<void()> task) {
        pool.submit_after(delay, std::move(task));
      });
  std::promise<std::string> running;
  std::promise<std::string> queued;
  // Each answer fulfils its own promise with "ok" or the error text.
  const auto answer = [](std::promise<std::string>& promise) {
    return [&promise](const Result<DownloadOutcome>& result) {
      promise.set_value(result.ok() ? "ok" : result.error());
    };
  };
  downloader->start(proxied("case=stall"), answer(running));
  // Same path as the first, so it waits in the queue.
  downloader->start(proxied("body=later"), answer(queued));
  const fs::path part = temporary_of(dir / "In" / "a.txt");
  // Polls up to ten seconds until the stalled transfer has started writing.
  for (int i = 0; i < 1000 && !fs::exists(part); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_TRUE(fs::exists(part));

  // Spelled with "." so the cancel must use the same path form as the queue; true means something
  // was cancelled.
  EXPECT_TRUE(downloader->cancel((dir / "In" / "." / "a.txt").string()));
  EXPECT_EQ(running.get_future().get(), "Download cancelled");
  EXPECT_EQ(queued.get_future().get(), "Download cancelled");
  // Neither a temporary nor a target is left.
  EXPECT_FALSE(fs::exists(part));
  EXPECT_FALSE(fs::exists(dir / "In" / "a.txt"));
  // Nothing is left for that path, so a second cancel finds nothing.
  EXPECT_FALSE(downloader->cancel((dir / "In" / "a.txt").string()));
}

// The quit: cancel everything, then end the pool. A transfer that runs and one that waits out the
// pause before its next attempt (holding the part it got) both end and leave no temporary file.
TEST_F(DownloadTest, QuitEndsRunningAndPausedDownloadsAndLeavesNoTemporaryFile) {
  // The stall must last longer than the test, so only the cancel ends it.
  config.stall_timeout = std::chrono::milliseconds(60000);
  WorkerPool pool(2);
  std::promise<void> paused;
  auto downloader = std::make_shared<Downloader>(
      config, "corvella.test", [&](std::chrono::milliseconds delay, std::function<void()> task) {
        // A first attempt runs at once; any retry is put off by an hour.
        if (delay.count() == 0) {
          pool.submit(std::move(task));
          return;
        }
        pool.submit_after(std::chrono::hours(1), std::move(task));  // a pause the quit must not wait out
        // Tells the test that the broken download is now waiting before its next attempt.
        paused.set_value();
      });
  std::promise<std::string> running;
  std::promise<std::string> pausing;
  const auto answer = [](std::promise<std::string>& promise) {
    return [&promise](const Result<DownloadOutcome>& result) {
      promise.set_value(result.ok() ? "ok" : result.error());
    };
  };
  const fs::path stalled = dir / "In" / "a.txt";
  const fs::path broken = dir / "In" / "b.txt";
  // Breaks on every attempt, so after the first break it holds a part and waits for its retry.
  DownloadArgs breaks = ranged("size=200000&resets=9&cut=50");
  breaks.localPath = broken.string();
  downloader->start(proxied("case=stall"), answer(running));
  downloader->start(breaks, answer(pausing));
  // Waits until the broken download's retry has been put off.
  paused.get_future().wait();
  ASSERT_TRUE(fs::exists(temporary_of(broken))) << "the part waits for the next attempt";
  for (int i = 0; i < 1000 && !fs::exists(temporary_of(stalled)); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_TRUE(fs::exists(temporary_of(stalled)));

  // Cancels the running transfer and the one waiting to retry.
  downloader->cancel_all();
  // Neither answer may wait for the hour-long delay.
  pool.stop();  // returns only once both have ended; the test's time-out guards a hang

  auto running_answer = running.get_future();
  auto pausing_answer = pausing.get_future();
  // Both answers are ready the moment stop returns.
  ASSERT_EQ(running_answer.wait_for(std::chrono::seconds(0)), std::future_status::ready);
  ASSERT_EQ(pausing_answer.wait_for(std::chrono::seconds(0)), std::future_status::ready);
  EXPECT_EQ(running_answer.get(), "Download cancelled");
  EXPECT_EQ(pausing_answer.get(), "Download cancelled");
  // Cancelling removes the temporary, including the part held for the next attempt, and writes no
  // target.
  for (const fs::path& target : {stalled, broken}) {
    EXPECT_FALSE(fs::exists(temporary_of(target))) << target;
    EXPECT_FALSE(fs::exists(target)) << target;
  }
}

// A file the program did not write is kept beside the new one as a local copy; one it wrote and
// nobody changed is simply replaced.
TEST_F(DownloadTest, AUsersOwnFileIsKeptBesideTheNewOneAndOursIsReplaced) {
  const fs::path target = dir / "In" / "a.txt";
  fs::create_directories(dir / "In");
  write_file(target, "mine");

  auto first = fetch(proxied("body=one"));
  ASSERT_TRUE(first.ok()) << first.error();
  ASSERT_TRUE(first->localCopyPath.has_value());
  const std::string copy_name = fs::path(*first->localCopyPath).filename().string();
  // The copy is named "a (local copy <date> <time>).txt".
  EXPECT_TRUE(std::regex_match(copy_name, std::regex(R"(a \(local copy \d{4}-\d\d-\d\d \d\d-\d\d\)\.txt)")))
      << copy_name;
  EXPECT_EQ(read_file(*first->localCopyPath), "mine");
  EXPECT_EQ(read_file(target), "one");

  // Written by the program and grown remotely: replaced, nothing kept.
  auto second = fetch(proxied("body=one%20two"));
  ASSERT_TRUE(second.ok());
  // The file on disk was the program's own and unchanged, so it is replaced even though its size
  // differs from the new body.
  EXPECT_FALSE(second->localCopyPath.has_value());
  EXPECT_EQ(read_file(target), "one two");

  // Written by the program, then edited: kept, under a name of its own.
  std::ofstream(target, std::ios::app) << " and mine";
  auto third = fetch(proxied("body=three"));
  ASSERT_TRUE(third.ok());
  ASSERT_TRUE(third->localCopyPath.has_value());
  // A second copy gets a name of its own and does not replace the first.
  EXPECT_NE(*third->localCopyPath, *first->localCopyPath);
  EXPECT_EQ(read_file(*third->localCopyPath), "one two and mine");
  EXPECT_EQ(read_file(*first->localCopyPath), "mine");
  EXPECT_EQ(read_file(target), "three");
  // The target and the two copies, with no temporary left.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir / "In"), fs::directory_iterator()), 3);
}

// A careful edit keeps the size and puts the modification time back; the file is still the user's.
TEST_F(DownloadTest, AnEditThatKeepsSizeAndTimeIsStillKept) {
  // Written by the program, so it holds the program's mark.
  const fs::path target = dir / "In" / "a.txt";
  ASSERT_TRUE(fetch(proxied("body=one%20two")).ok());
  struct stat before {};
  ASSERT_EQ(::stat(target.c_str(), &before), 0);
  {
    std::fstream file(target, std::ios::in | std::ios::out | std::ios::binary);
    // Overwrites 3 bytes at offset 4 with 3 bytes, so the size stays the same.
    file.seekp(4);
    file << "TWO";
  }
  const std::array<timespec, 2> times{before.st_atim, before.st_mtim};
  // Puts back the access and modification times read before the edit.
  ASSERT_EQ(::utimensat(AT_FDCWD, target.c_str(), times.data(), 0), 0);

  auto next = fetch(proxied("body=three"));
  ASSERT_TRUE(next.ok()) << next.error();
  // Size and time match, yet the edit is found and the file is kept as a copy.
  ASSERT_TRUE(next->localCopyPath.has_value());
  EXPECT_EQ(read_file(*next->localCopyPath), "one TWO");
  EXPECT_EQ(read_file(target), "three");
}

}  // namespace
}  // namespace corvella::download
