// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <cctype>
#include <ctime>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "download/attempt_errors.h"
#include "download/download.h"
#include "download/local_copy.h"
#include "download/local_path.h"
#include "download/service_hosts.h"
#include "net/http_status.h"
#include "platform/posix/files.h"
#include "platform/posix/temporaries.h"

namespace corvella::download {
namespace {

// Checks the pure rules around a download without touching the network or the disk, each test
// calling one function with built inputs. check_download is driven by a table whose expected
// messages also pin which check runs first when several fields are bad. Other tests cover the
// transient flag of the program's errors against an older phrase-matching rule, reason phrases,
// service and proxy hosts, containment below a local root, temporary file names, argument reading
// from JSON, Content-Range parsing, local copy names and the content hash behind stored marks.
constexpr const char* kDomain = "corvella.test";
// A valid proxied address: the www host of kDomain with the proxy's API path, the remote path
// percent-encoded in the query.
constexpr const char* kProxied =
    "https://www.corvella.test/web/api/sftpgo-user/files?path=%2FStorage%2Fa.txt";
// A valid direct address: a storage subdomain of kDomain with the direct API path, which the table
// shows is refused in proxied mode and the reverse.
constexpr const char* kDirect = "https://eu.storage.corvella.test/api/v2/user/files?path=%2FStorage%2Fa.txt";

// One row of the check table; name becomes the gtest suffix, so it must be a valid identifier and
// unique.
struct CheckCase {
  const char* name;
  const char* local_path;
  const char* url;
  // Compared case-sensitively: the CapitalMode row shows "Direct" fails as an invalid auth mode.
  const char* mode;
  const char* server_url;  // nullptr: absent
  const char* expected;    // nullptr: passes every check
};

// Parameterised by CheckCase; it holds no state of its own.
class DownloadChecksTest : public ::testing::TestWithParam<CheckCase> {};

// Every row ends either in success or in one exact message, so a row with two bad fields
// (PathBeforeUrl, ProxiedUrlBeforeServer) fixes the order of the checks.
TEST_P(DownloadChecksTest, ChecksPathAndAddressInOrderBeforeAnythingIsSent) {
  const auto& c = GetParam();
  // Both a token and an API key are filled in so each mode finds its credential; the expected size
  // 0 is treated as unknown elsewhere, so it never causes a failure here.
  DownloadArgs args{c.local_path,       c.url, c.mode,      std::string("token"), std::nullopt,
                    std::string("key"), 0,     std::nullopt};
  // A row's own server URL wins; otherwise proxied mode gets a valid storage server so the row
  // fails only for its own reason, while direct mode leaves it unset.
  if (c.server_url != nullptr) {
    args.serverUrl = c.server_url;
  } else if (std::string_view(c.mode) == "proxied") {
    args.serverUrl = "https://eu.storage.corvella.test";
  }
  auto checked = check_download(args, kDomain);
  // A null expectation means every check passes; the error is streamed only to explain an
  // unexpected failure.
  if (c.expected == nullptr) {
    EXPECT_TRUE(checked.ok()) << checked.error();
  } else {
    ASSERT_FALSE(checked.ok());
    EXPECT_EQ(checked.error(), c.expected);
    // Every validation failure carries invalid_argument, whatever its text, so callers can tell it
    // from transfer failures.
    EXPECT_EQ(checked.failure().code, ErrorCode::invalid_argument);
  }
}

// Worked outcomes: a path segment fails only when it is exactly "..", so "/Users/a/./b.txt" and
// names like "..b" pass; an unparsable URL keeps the parser's reason after "Invalid download URL:
// "; HTTPS is checked before the host, so plain http to any host fails as HTTPS; an IPv4 literal,
// even in hex, fails as an invalid host, while an IPv6 literal reaches the allow-list; a host must
// end in "." plus the domain; a server on another port of the same host matches, another host does
// not.
INSTANTIATE_TEST_SUITE_P(
    Table, DownloadChecksTest,
    ::testing::Values(
        CheckCase{"EmptyPath", "", kProxied, "proxied", nullptr, "Invalid download path"},
        CheckCase{"RelativePath", "Downloads/a.txt", kProxied, "proxied", nullptr,
                  "Download path must be absolute"},
        CheckCase{"DotDot", "/Users/a/../b.txt", kProxied, "proxied", nullptr, "Invalid download path"},
        CheckCase{"TrailingDotDot", "/Users/a/..", kProxied, "proxied", nullptr, "Invalid download path"},
        CheckCase{"InnerDotIsFine", "/Users/a/./b.txt", kProxied, "proxied", nullptr, nullptr},
        CheckCase{"DotsInNamesAreFine", "/Users/a/..b/c..", kProxied, "proxied", nullptr, nullptr},
        CheckCase{"PathBeforeUrl", "", "nonsense", "direct", nullptr, "Invalid download path"},
        CheckCase{"Unparsable", "/a", "not a url", "proxied", nullptr,
                  "Invalid download URL: relative URL without a base"},
        CheckCase{"BadPort", "/a", "https://www.corvella.test:99999/web/api/sftpgo-user/files", "proxied",
                  nullptr, "Invalid download URL: invalid port number"},
        CheckCase{"CapitalSchemeAndHost", "/a", "HTTPS://WWW.CORVELLA.TEST/web/api/sftpgo-user/files?path=x",
                  "proxied", nullptr, nullptr},
        CheckCase{"PlainHttpBeforeHost", "/a", "http://evil.example/x", "proxied", nullptr,
                  "Download URL must use HTTPS"},
        CheckCase{"UserInfo", "/a", "https://u:p@www.corvella.test/web/api/sftpgo-user/files", "proxied",
                  nullptr, "Invalid download URL"},
        CheckCase{"Ipv4", "/a", "https://127.0.0.1/web/api/sftpgo-user/files", "proxied", nullptr,
                  "Invalid download URL host"},
        CheckCase{"Ipv4InHex", "/a", "https://0x7f.1/api/v2/user/files", "direct", nullptr,
                  "Invalid download URL host"},
        CheckCase{"Ipv6", "/a", "https://[::1]/web/api/sftpgo-user/files", "proxied", nullptr,
                  "Download URL host is not allowed"},
        CheckCase{"ProxiedOnStorageHost", "/a", "https://eu.storage.corvella.test/web/api/sftpgo-user/files",
                  "proxied", nullptr, "Download URL host is not allowed"},
        CheckCase{"ProxiedOnBareDomain", "/a", "https://corvella.test/web/api/sftpgo-user/files", "proxied",
                  nullptr, nullptr},
        CheckCase{"ProxiedWrongPath", "/a", "https://www.corvella.test/api/v2/user/files", "proxied", nullptr,
                  "Invalid download URL path"},
        CheckCase{"DirectOnStorageHost", "/a", kDirect, "direct", nullptr, nullptr},
        CheckCase{"DirectLookalikeHost", "/a", "https://corvella.test.evil.example/api/v2/user/files",
                  "direct", nullptr, "Download URL host is not allowed"},
        CheckCase{"DirectSuffixWithoutDot", "/a", "https://evilcorvella.test/api/v2/user/files", "direct",
                  nullptr, "Download URL host is not allowed"},
        CheckCase{"DirectWrongPath", "/a", "https://eu.storage.corvella.test/web/api/sftpgo-user/files",
                  "direct", nullptr, "Invalid download URL path"},
        CheckCase{"DirectEncodedDotsDoNotEscapePrefix", "/a",
                  "https://eu.storage.corvella.test/api/v2/user/%2e%2e/x", "direct", nullptr,
                  "Invalid download URL path"},
        CheckCase{"ServerOnOtherPortMatches", "/a", kDirect, "direct",
                  "https://eu.storage.corvella.test:8444", nullptr},
        CheckCase{"ServerOnOtherHost", "/a", kDirect, "direct", "https://us.storage.corvella.test",
                  "Download URL does not match storage server"},
        CheckCase{"ServerUnparsable", "/a", kDirect, "direct", "storage",
                  "Invalid server URL: relative URL without a base"},
        // The address the proxy forwards to, checked with the rest before anything is sent.
        CheckCase{"ProxiedServerOverHttp", "/a", kProxied, "proxied", "http://eu.storage.corvella.test",
                  "Server URL must use HTTPS"},
        CheckCase{"ProxiedServerElsewhere", "/a", kProxied, "proxied", "https://evil.example",
                  "Server URL host is not allowed"},
        CheckCase{"ProxiedServerByAddress", "/a", kProxied, "proxied", "https://[::1]",
                  "Server URL host is not allowed"},
        CheckCase{"ProxiedUrlBeforeServer", "/a", "https://evil.example/x", "proxied", "nonsense",
                  "Download URL host is not allowed"},
        CheckCase{"CapitalMode", "/a", kDirect, "Direct", nullptr, "Invalid auth mode"},
        CheckCase{"EmptyMode", "/a", kDirect, "", nullptr, "Invalid auth mode"}),
    [](const auto& test) { return std::string(test.param.name); });

// The rule retries followed when failures were only texts: a passing network or server fault
// shows one of these phrases, in any case.
bool retried_by_words(std::string_view text) {
  // Lowercased on a copy, so "Bad Gateway" and "bad gateway" count alike and the caller's text is
  // untouched.
  std::string lower(text);
  // tolower needs the byte as unsigned char: a negative char, as UTF-8 bytes above 127 are, is
  // outside its defined range.
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  // Substring matches anywhere in the text: a message containing "503 Service Unavailable" matches
  // on "503" and on its phrase, while "Download failed (404 Not Found)" contains none and gives
  // false.
  for (const char* phrase :
       {"network error", "could not read file data", "error decoding response body", "connection reset",
        "connection closed", "broken pipe", "timed out", "incomplete download", "error sending request",
        "502", "503", "bad gateway", "service unavailable"}) {
    if (lower.find(phrase) != std::string::npos) return true;
  }
  // No phrase found: the old rule did not retry.
  return false;
}

// Each error built by the program's own constructors must carry the transient flag the phrase rule
// gives its message, so moving from texts to flags kept every retry decision for texts the program
// writes itself.
TEST(DownloadErrorsTest, TheProgramsOwnTextsAreRetriedAsTheirWordsUsedToSay) {
  using Kind = net::HttpFailure::Kind;
  // Suffix in the form of the HTTP layer's texts; it holds none of the listed phrases, so it never
  // changes a verdict.
  const std::string url = " for url (https://www.corvella.test/web/api/sftpgo-user/files?path=%2Fa)";
  // A sink failure that carries its own Error: transient, and its message begins with "Incomplete
  // download", which the list holds.
  const Error refused{ErrorCode::incomplete,
                      "Incomplete download: Content-Length was 3, 9, not a usable size", std::nullopt, true};
  // Not transient, and its text holds no listed phrase, so both rules agree that a full disk is
  // not retried.
  const Error disk_full{ErrorCode::disk, "No space left on device (os error 28)", std::nullopt, false};
  // Statuses on both sides of the retry line: of these, only 502 and 503 give messages that hold a
  // listed phrase, while 408, 429, 504 and 599 must read as final; the same body error appears
  // with several statuses.
  const std::vector<Error> errors{
      cancelled_error(),
      status_error(404, std::nullopt),
      status_error(401, std::nullopt),
      status_error(408, std::nullopt),
      status_error(429, std::nullopt),
      status_error(500, std::nullopt),
      status_error(502, std::nullopt),
      status_error(503, std::nullopt),
      status_error(504, std::nullopt),
      status_error(599, std::nullopt),
      transfer_error({Kind::client, "out of memory"}, 0, std::nullopt),
      transfer_error({Kind::builder, "builder error" + url + ": bad URL"}, 0, std::nullopt),
      transfer_error({Kind::send, "error sending request" + url + ": operation timed out"}, 0, std::nullopt),
      transfer_error({Kind::send, "error sending request" + url + ": couldn't connect"}, 0, std::nullopt),
      transfer_error({Kind::redirect, "error following redirect" + url + ": too many redirects"}, 0,
                     std::nullopt),
      transfer_error({Kind::body, "error decoding response body" + url + ": connection reset"}, 200,
                     std::nullopt),
      transfer_error({Kind::body, "error decoding response body" + url + ": connection reset"}, 404,
                     std::nullopt),
      transfer_error({Kind::body, "error decoding response body" + url + ": broken"}, 503, std::nullopt),
      transfer_error({Kind::cancelled, "request cancelled"}, 0, std::nullopt),
      transfer_error({Kind::sink, refused.message}, 200, refused),
      transfer_error({Kind::sink, disk_full.message}, 200, disk_full),
      short_body_error(5, 10),
      size_mismatch_error(5, 6),
      empty_error(),
  };
  // The message is printed with each mismatch so the failing constructor can be found.
  for (const auto& error : errors) {
    EXPECT_EQ(error.transient, retried_by_words(error.message)) << error.message;
  }
}

// Only the status decides a retry: the text a server sends is quoted into the message but never
// read for retry phrases.
TEST(DownloadErrorsTest, AServersWordsDoNotDecideARetry) {
  // The body text "upstream timed out" holds the phrase "timed out", yet a 404 stays final.
  const auto not_found = status_error(404, "upstream timed out");
  // Format: "Download failed (", the code, its reason phrase, then a separator and the server's
  // text; with no text the separator is left out as well.
  EXPECT_EQ(not_found.message, "Download failed (404 Not Found \xE2\x80\x94 upstream timed out)");
  EXPECT_EQ(not_found.code, ErrorCode::http_status);
  // The number is kept apart from the text so callers branch on it without parsing the message.
  EXPECT_EQ(not_found.status, 404);
  EXPECT_FALSE(not_found.transient);
  // A 500 whose body names 503 stays final; a 503 with a harmless body is still retried.
  EXPECT_FALSE(status_error(500, "Service Unavailable: 503").transient);
  EXPECT_TRUE(status_error(503, "all is well").transient);
  EXPECT_TRUE(status_error(502, std::nullopt).transient);
}

// Known codes get their standard phrases; any code without one, 0 and 599 included, gets one fixed
// placeholder, which download_test shows inside a failure message.
TEST(DownloadRulesTest, ReasonPhrases) {
  EXPECT_EQ(net::reason_phrase(404), "Not Found");
  EXPECT_EQ(net::reason_phrase(502), "Bad Gateway");
  EXPECT_EQ(net::reason_phrase(503), "Service Unavailable");
  EXPECT_EQ(net::reason_phrase(418), "I'm a teapot");
  EXPECT_EQ(net::reason_phrase(599), "<unknown status code>");
  EXPECT_EQ(net::reason_phrase(0), "<unknown status code>");
}

// A service host is the domain itself or ends in "." plus the domain with a non-empty label before
// it, so ".corvella.test", "xcorvella.test" and the empty host fail.
TEST(DownloadRulesTest, ServiceAndProxyHosts) {
  EXPECT_TRUE(is_service_host("corvella.test", kDomain));
  EXPECT_TRUE(is_service_host("a.b.corvella.test", kDomain));
  EXPECT_FALSE(is_service_host("xcorvella.test", kDomain));
  EXPECT_FALSE(is_service_host(".corvella.test", kDomain));
  EXPECT_FALSE(is_service_host("corvella.test.example", kDomain));
  EXPECT_FALSE(is_service_host("", kDomain));
  // A proxy host is only the bare domain or its www name; other subdomains are service hosts but
  // not proxies.
  EXPECT_TRUE(is_proxy_host("www.corvella.test", kDomain));
  EXPECT_TRUE(is_proxy_host("corvella.test", kDomain));
  EXPECT_FALSE(is_proxy_host("api.corvella.test", kDomain));
  EXPECT_FALSE(is_proxy_host("www.xcorvella.test", kDomain));
}

// Rows show is_below comparing whole path components after folding repeated slashes and "."
// segments: "In" does not contain "Inbox/a.txt", a root ending in a slash works the same as
// without, and a path equal to its root, even with a trailing slash, is not below it.
TEST(DownloadRulesTest, InsideTheLocalFolderByWholeNames) {
  for (const auto& [path, root, inside] : std::vector<std::tuple<const char*, const char*, bool>>{
           {"/home/u/In/a.txt", "/home/u/In", true},
           {"/home/u/In/a.txt", "/home/u/In/", true},
           {"//home/./u/In/Sub/a.txt", "/home/u//In", true},
           {"/home/u/Inbox/a.txt", "/home/u/In", false},
           {"/home/u/In", "/home/u/In", false},
           {"/home/u/In/", "/home/u/In", false},
           {"/home/u/a.txt", "/home/u/In", false},
           {"/a.txt", "/", true},
       }) {
    // The path and root are streamed so a failing row can be read at once.
    EXPECT_EQ(is_below(path, root), inside) << path << " in " << root;
  }
  // Positional fields: path, URL, mode, token, server URL, API key, expected size, then the local
  // root that confines the path.
  DownloadArgs args{"/home/u/Other/a.txt",
                    kProxied,
                    "proxied",
                    std::string("token"),
                    std::string("https://eu.storage.corvella.test"),
                    std::nullopt,
                    std::nullopt,
                    std::string("/home/u/In")};
  // Outside its root, the path fails even though every other field is valid.
  EXPECT_EQ(check_download(args, kDomain).error(), "Download path is outside the local folder");
  // The root must be absolute like the path itself; a relative root is refused with the path's own
  // message.
  args.localRoot = "home/u";
  EXPECT_EQ(check_download(args, kDomain).error(), "Download path must be absolute");
  args.localRoot = "/home/u";
  // Widening the root to the parent folder brings the same path inside.
  EXPECT_TRUE(check_download(args, kDomain).ok());
}

// The temporary sits in the target's own folder and is named from the target's last component
// only.
TEST(DownloadRulesTest, TemporaryFileBesideTheTargetUnderANameOfItsOwn) {
  const std::string report = platform::temporary_name_for("report.pdf");
  EXPECT_EQ(platform::temporary_path_for("/Users/a/In/report.pdf"), "/Users/a/In/" + report);
  // A trailing slash makes "In" the name and "/Users/a/" the folder; the root path has no name at
  // all, so "download" stands in for it.
  EXPECT_EQ(platform::temporary_path_for("/Users/a/In/"), "/Users/a/" + platform::temporary_name_for("In"));
  EXPECT_EQ(platform::temporary_path_for("/"), "/" + platform::temporary_name_for("download"));

  // Hidden, of one fixed length whatever the target's, the same for the same target so a partial
  // file is found again, and never the name of another file of the folder.
  const std::string longest(255, 'a');
  // The names cover a 255-byte name (a common file name limit), one ending in ".part", a hidden
  // one and one with bytes above 127.
  for (const std::string name :
       {"report.pdf", "report.pdf.part", ".hidden", longest.c_str(), "r\xC3\xA9sum\xC3\xA9"}) {
    const std::string temporary = platform::temporary_name_for(name);
    // Hidden by its leading dot.
    EXPECT_TRUE(temporary.starts_with(".")) << temporary;
    // 30 bytes: one dot, 16 hex digits and the 13-byte ".corvella-tmp" suffix, the shape the next
    // test spells out.
    EXPECT_EQ(temporary.size(), 30U) << temporary;
    EXPECT_TRUE(platform::is_temporary_name(temporary)) << temporary;
    // No input name is itself recognised as a temporary, so clearing temporaries never removes
    // these files.
    EXPECT_FALSE(platform::is_temporary_name(name)) << name;
    // The same target always gives the same name, so a partial file left by an earlier attempt is
    // found again.
    EXPECT_EQ(temporary, platform::temporary_name_for(name));
  }
  // The name depends on the whole input: "x" and "x.part" differ, and so do two 256-byte names
  // that differ only in their last byte.
  EXPECT_NE(platform::temporary_name_for("x"), platform::temporary_name_for("x.part"));
  EXPECT_NE(platform::temporary_name_for(longest + "1"), platform::temporary_name_for(longest + "2"));
}

// The shape is exact: a leading dot, exactly 16 lowercase hex digits, the suffix and nothing after
// it; each false row breaks one of these.
TEST(DownloadRulesTest, TheShapeOfTheTemporariesIsExact) {
  for (const auto& [name, temporary] : std::vector<std::pair<std::string, bool>>{
           {".0123456789abcdef.corvella-tmp", true},
           {".0123456789ABCDEF.corvella-tmp", false},
           {"0123456789abcdef.corvella-tmp", false},
           {".0123456789abcde.corvella-tmp", false},
           {".0123456789abcdefa.corvella-tmp", false},
           {".0123456789abcdeg.corvella-tmp", false},
           {".0123456789abcdef.corvella-tmp.part", false},
           {"a.corvella-tmp", false},
       }) {
    // The name is streamed so a failing row can be read at once.
    EXPECT_EQ(platform::is_temporary_name(name), temporary) << name;
  }
}

// A remote file of exactly that shape would take the place of another file's temporary.
TEST(DownloadRulesTest, ATargetNamedLikeATemporaryIsRefused) {
  // The target's final name has exactly the temporary shape; the root and credentials are valid so
  // only that name can fail.
  DownloadArgs args{
      "/home/u/In/.0123456789abcdef.corvella-tmp",     kProxied,     "proxied",    std::string("token"),
      std::string("https://eu.storage.corvella.test"), std::nullopt, std::nullopt, std::string("/home/u/In")};
  // Refused before any transfer, so the download could never overwrite or be cleared as another
  // target's temporary.
  EXPECT_EQ(check_download(args, kDomain).error(),
            "Download path has the form of the program's temporary files");
  // Anything after the suffix breaks the shape, so this name is an ordinary file.
  args.localPath = "/home/u/In/.0123456789abcdef.corvella-tmp.part";
  EXPECT_TRUE(check_download(args, kDomain).ok());
}

}  // namespace
}  // namespace corvella::download

namespace corvella::download {
namespace {

// Each wrongly typed value must fail with a message that names the key in backticks and the
// command, so a caller can tell which argument of which call was wrong.
TEST(DownloadArgsTest, UnreadableArgumentsNameTheArgumentAndTheCommand) {
  // Only the three required fields; every loop run changes just one key of a fresh copy.
  const nlohmann::json base = {{"localPath", "/a"}, {"downloadUrl", "https://x"}, {"authMode", "direct"}};
  // A fractional size, a size in a string, a null path, a numeric mode and a boolean key: wrong
  // JSON types, not wrong values.
  for (auto [key, value] : std::vector<std::pair<std::string, nlohmann::json>>{{"expectedSize", 2.5},
                                                                               {"expectedSize", "12"},
                                                                               {"localPath", nullptr},
                                                                               {"authMode", 1},
                                                                               {"apiKey", false}}) {
    nlohmann::json args = base;
    args[key] = value;
    auto read = read_download_args(bridge::Args(args, "download_remote_file"));
    ASSERT_FALSE(read.ok()) << key;
    // The key is searched with its backticks, so the message must quote it exactly.
    EXPECT_NE(read.error().find("`" + key + "`"), std::string::npos) << read.error();
    EXPECT_NE(read.error().find("download_remote_file"), std::string::npos) << read.error();
  }
  nlohmann::json args = base;
  // A negative integer has the right type and is read as it is;
  // ExpectedSizeAndDeclaredLengthChecks shows -1 later treated as an unknown size.
  args["expectedSize"] = -5;
  // Presence is decided by the key, not by the value, so an empty key is kept as given.
  args["apiKey"] = "";  // an empty string counts as present
  auto read = read_download_args(bridge::Args(args, "download_remote_file"));
  ASSERT_TRUE(read.ok()) << read.error();
  EXPECT_EQ(read->expectedSize, -5);
  EXPECT_EQ(read->apiKey, "");
}

// Rows give only the first byte or nullopt: an unsatisfied range ("*"), an unknown total, a last
// below the first, a last not below the total (1-9 of 9), another unit, a sign and an empty text
// all give none.
TEST(DownloadRulesTest, ContentRanges) {
  const std::vector<std::pair<std::string_view, std::optional<std::uint64_t>>> starts{
      {"bytes 100-199/200", 100},
      {"bytes 0-0/1", 0},
      {"bytes */200", std::nullopt},
      {"bytes 100-199/*", std::nullopt},
      {"bytes 5-4/9", std::nullopt},
      {"bytes 1-9/9", std::nullopt},
      {"items 1-2/3", std::nullopt},
      {"bytes -1-2/3", std::nullopt},
      {"", std::nullopt}};
  for (const auto& [text, first] : starts) {
    const auto range = parse_content_range(text);
    // A parse failure compares as nullopt, so one column covers both outcomes.
    EXPECT_EQ(range ? std::optional<std::uint64_t>(range->first) : std::nullopt, first) << text;
  }
  // For "bytes 100-199/200": first 100, last 199 inclusive, total 200.
  const auto full = parse_content_range("bytes 100-199/200");
  ASSERT_TRUE(full.has_value());
  EXPECT_EQ(full->last, 199U);
  EXPECT_EQ(full->total, 200U);
}

// tm_year counts from 1900 and tm_mon from zero, so 11 prints as month 12 in the expected names.
TEST(DownloadRulesTest, LocalCopyNames) {
  std::tm when{};
  when.tm_year = 2026 - 1900;
  when.tm_mon = 11;
  when.tm_mday = 14;
  when.tm_hour = 10;
  when.tm_min = 22;
  // The copy mark goes before the last extension only, so "archive.tar.gz" keeps ".tar" in the
  // stem; number 1 adds no counter, 3 appends " 3"; a name without an extension, or only a leading
  // dot, gets the mark at its end.
  const std::vector<std::tuple<std::string_view, int, std::string_view>> cases{
      {"report.pdf", 1, "report (local copy 2026-12-14 10-22).pdf"},
      {"report.pdf", 3, "report (local copy 2026-12-14 10-22 3).pdf"},
      {"archive.tar.gz", 1, "archive.tar (local copy 2026-12-14 10-22).gz"},
      {"README", 1, "README (local copy 2026-12-14 10-22)"},
      {".profile", 1, ".profile (local copy 2026-12-14 10-22)"},
  };
  // One call per row, no shared state between them.
  for (const auto& [name, number, expected] : cases) EXPECT_EQ(local_copy_name(name, when, number), expected);
}

}  // namespace
}  // namespace corvella::download

namespace corvella::platform {
namespace {

// The mark's hash is taken while a download streams in pieces of any size and again later by
// reading the file: both must agree, and a changed byte anywhere must show.
TEST(ContentHashTest, TheSameBytesGiveTheSameValueHoweverTheyAreCut) {
  // Byte i holds i*31+7 cut to eight bits, so no long run of equal bytes hides a missed or doubled
  // piece.
  std::string bytes(1000, '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 31 + 7);
  ContentHash whole;
  whole.add(bytes);
  // Piece sizes straddle multiples of 8 and 32 and include a single byte and 999, so pieces end
  // both inside and on any block edge the hash keeps.
  for (const std::size_t piece : {1, 3, 7, 8, 31, 32, 33, 64, 999}) {
    ContentHash cut;
    // The last piece is shorter when the size does not divide 1000; substr clamps it.
    for (std::size_t at = 0; at < bytes.size(); at += piece)
      cut.add(std::string_view(bytes).substr(at, piece));
    EXPECT_EQ(cut.value(), whole.value()) << piece;
  }
  // One low bit flipped at the first byte, around the 32-byte edge, the middle and the last byte.
  for (const std::size_t changed : {0, 31, 32, 500, 999}) {
    std::string other = bytes;
    other[changed] = static_cast<char>(other[changed] ^ 1);
    ContentHash hash;
    hash.add(other);
    EXPECT_NE(hash.value(), whole.value()) << changed;
  }
  // A trailing zero byte is not the same file as one without it.
  ContentHash shorter;
  // 999 bytes against the same 999 followed by two zero bytes: the length itself must change the
  // value.
  shorter.add(std::string_view(bytes).substr(0, 999));
  ContentHash longer;
  longer.add(bytes.substr(0, 999) + std::string(2, '\0'));
  EXPECT_NE(shorter.value(), longer.value());
}

// Marks already stored on users' files hold these values: a hash that changes makes every file the
// program wrote look edited, and each would then be kept aside instead of replaced.
TEST(ContentHashTest, TheValuesOfStoredMarksNeverChange) {
  // Same pattern as the test above, so these fixed values tie the hash to the values stored in
  // existing marks.
  std::string bytes(1000, '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 31 + 7);
  // Lengths: empty input, under one 32-byte span, exactly one, one past it, and the whole buffer.
  const std::vector<std::pair<std::size_t, std::uint64_t>> cases{{0, 0x66471A59606DADD5ULL},
                                                                 {5, 0x32290AC48C270672ULL},
                                                                 {32, 0xC48E418DA32097E0ULL},
                                                                 {33, 0xE3737196C9C324F1ULL},
                                                                 {1000, 0x586D587B9AAE4C04ULL}};
  // Each length is hashed in one piece; the previous test showed the cut does not matter.
  for (const auto& [length, expected] : cases) {
    ContentHash hash;
    hash.add(std::string_view(bytes).substr(0, length));
    EXPECT_EQ(hash.value(), expected) << length;
  }
}

}  // namespace
}  // namespace corvella::platform
