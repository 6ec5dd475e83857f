// SPDX-License-Identifier: MIT
#include "signin/completion.h"

#include <gtest/gtest.h>

#include "signin/page_load.h"

namespace corvella::signin {
namespace {

using bridge::Json;

struct CompletionCase {
  const char* json;
  bool completion;
};

class CompletionTest : public ::testing::TestWithParam<CompletionCase> {};

TEST_P(CompletionTest, AcceptsAnErrorOrATokenAtTheThreeDepths) {
  EXPECT_EQ(is_oauth_completion(Json::parse(GetParam().json)), GetParam().completion) << GetParam().json;
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, CompletionTest,
    ::testing::Values(CompletionCase{R"({"tokens":{"accessToken":"t"}})", true},
                      CompletionCase{R"({"data":{"tokens":{"accessToken":"t"}}})", true},
                      CompletionCase{R"({"data":{"data":{"tokens":{"accessToken":"t"}}}})", true},
                      // One level deeper is not a shape the provider sends.
                      CompletionCase{R"({"data":{"data":{"data":{"tokens":{"accessToken":"t"}}}}})", false},
                      CompletionCase{R"({"tokens":{"accessToken":""}})", false},
                      CompletionCase{R"({"tokens":{"accessToken":42}})", false},
                      CompletionCase{R"({"tokens":"t"})", false},
                      CompletionCase{R"({"data":"{\"tokens\":{\"accessToken\":\"t\"}}"})", false},
                      // Any error that is not null counts, even ones a script would call falsy.
                      CompletionCase{R"({"error":{"message":"no account"}})", true},
                      CompletionCase{R"({"error":false})", true}, CompletionCase{R"({"error":""})", true},
                      CompletionCase{R"({"error":null})", false},
                      CompletionCase{R"({"data":{"error":"x"}})", false},
                      CompletionCase{R"([{"error":"x"}])", false}, CompletionCase{R"("tokens")", false},
                      CompletionCase{"null", false}, CompletionCase{"{}", false}));

// A captured wrapper as the page script builds it, percent-encoded the way it puts it in the
// fragment (encodeURIComponent).
constexpr const char* kEncodedWrapper =
    "%7B%22data%22%3A%7B%22data%22%3A%7B%22member%22%3A%7B%22id%22%3A%22mem_1%22%7D%2C%22tokens%22%3A%7B%"
    "22accessToken%22%3A%22tok%C3%A9n%22%7D%7D%7D%2C%22origin%22%3A%22https%3A%2F%2Fwww.example.test%22%7D";

struct TextCase {
  std::string name;
  std::string text;
  std::optional<std::string> payload;  // the JSON that is forwarded, or nothing
};

class CompletionFromTextTest : public ::testing::TestWithParam<TextCase> {};

TEST_P(CompletionFromTextTest, FindsThePayloadOrNothing) {
  auto payload = completion_from_text(GetParam().text);
  if (!GetParam().payload) {
    EXPECT_FALSE(payload.has_value()) << payload->dump();
    return;
  }
  ASSERT_TRUE(payload.has_value());
  EXPECT_EQ(*payload, Json::parse(*GetParam().payload));
}

INSTANTIATE_TEST_SUITE_P(
    Texts, CompletionFromTextTest,
    ::testing::Values(
        TextCase{"EncodedWrapper", kEncodedWrapper,
                 R"({"data":{"member":{"id":"mem_1"},"tokens":{"accessToken":"tokén"}}})"},
        TextCase{"PlainWrapper", R"({"data":{"tokens":{"accessToken":"t"}},"origin":"x"})",
                 R"({"tokens":{"accessToken":"t"}})"},
        // The error result reaches the page as the inner object, which it shows.
        TextCase{"ErrorResult", "%7B%22data%22%3A%7B%22error%22%3A%7B%22code%22%3A%22no-account%22%7D%7D%7D",
                 R"({"error":{"code":"no-account"}})"},
        TextCase{"BareTokens", R"({"tokens":{"accessToken":"t"}})", R"({"tokens":{"accessToken":"t"}})"},
        // A literal "%" that is not an escape stays as it is.
        TextCase{"StrayPercent", R"({"data":{"tokens":{"accessToken":"100%"}}})",
                 R"({"tokens":{"accessToken":"100%"}})"},
        // "%25" decodes to "%" and breaks nothing; a decoded text that is not JSON falls back.
        TextCase{"EncodedPercent", "%7B%22tokens%22%3A%7B%22accessToken%22%3A%22a%2525b%22%7D%7D",
                 R"({"tokens":{"accessToken":"a%25b"}})"},
        // Bytes that are not UTF-8 leave the text undecoded, which is JSON here.
        TextCase{"NotUtf8", R"({"tokens":{"accessToken":"%FF%FE"}})",
                 R"({"tokens":{"accessToken":"%FF%FE"}})"},
        TextCase{"Null", "null", std::nullopt}, TextCase{"Empty", "", std::nullopt},
        TextCase{"EncodedNull", "null%20", std::nullopt},
        TextCase{"NoToken", R"({"data":{"member":{}}})", std::nullopt},
        TextCase{"NotJson", "access_token=abc", std::nullopt},
        // Nesting that would exhaust the stack while the payload is copied to the page is refused.
        TextCase{"TooDeep",
                 R"({"tokens":{"accessToken":"t"},"x":)" + std::string(100000, '[') +
                     std::string(100000, ']') + "}",
                 std::nullopt}),
    [](const auto& test) { return test.param.name; });

struct DecodeCase {
  const char* text;
  const char* decoded;
};

class PercentDecodeTest : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(PercentDecodeTest, DecodesOnlyWholeEscapesAndOnlyToUtf8) {
  EXPECT_EQ(percent_decode_text(GetParam().text), GetParam().decoded);
}

INSTANTIATE_TEST_SUITE_P(Table, PercentDecodeTest,
                         ::testing::Values(DecodeCase{"a%20b", "a b"}, DecodeCase{"%7b%7D", "{}"},
                                           DecodeCase{"%", "%"}, DecodeCase{"%4", "%4"},
                                           DecodeCase{"%zz", "%zz"}, DecodeCase{"50%%41", "50%A"},
                                           DecodeCase{"%C3%A9", "é"}, DecodeCase{"%C3", "%C3"},
                                           DecodeCase{"%C0%AF", "%C0%AF"},
                                           DecodeCase{"%ED%A0%80", "%ED%A0%80"}, DecodeCase{"", ""}));

struct ProbeCase {
  const char* json;
  const char* text;
};

class UnwrapProbeTest : public ::testing::TestWithParam<ProbeCase> {};

TEST_P(UnwrapProbeTest, DecodesAStringLiteralElseStripsQuotes) {
  EXPECT_EQ(unwrap_probe_result(GetParam().json), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Table, UnwrapProbeTest,
    ::testing::Values(ProbeCase{R"("{\"data\":{\"a\":\"\\\"q\\\"\"}}")", R"({"data":{"a":"\"q\""}})"},
                      ProbeCase{"\"null\"", "null"}, ProbeCase{"\"abc\"  \n", "abc"},
                      ProbeCase{"null", "null"}, ProbeCase{"\"abc\" x", "abc\" x"}, ProbeCase{"\"\"\"", ""},
                      ProbeCase{"", ""}, ProbeCase{"\"%7B%7D\"", "%7B%7D"}));

struct PreviewCase {
  std::string text;
  std::string preview;
};

class MaskedPreviewTest : public ::testing::TestWithParam<PreviewCase> {};

TEST_P(MaskedPreviewTest, MasksLongTokenRunsAndCutsAt120Characters) {
  EXPECT_EQ(masked_preview(GetParam().text), GetParam().preview);
}

const std::string kToken = "eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiJtZW1fMSJ9.c2lnbmF0dXJl";

INSTANTIATE_TEST_SUITE_P(
    Table, MaskedPreviewTest,
    ::testing::Values(PreviewCase{"short words stay", "short words stay"},
                      PreviewCase{"{\"accessToken\":\"" + kToken + "\"}",
                                  "{\"accessToken\":\"" + std::string(kToken.size(), '*') + "\"}"},
                      // Encoded "+", "/" and "=" do not split a token into short, visible pieces.
                      PreviewCase{"%22abcdefgh%2Bijklmnop%2F%3D%22", "%22" + std::string(25, '*') + "%22"},
                      // Other escapes separate words, and their digits never join a run.
                      PreviewCase{"%7B%22accessToken%22%3A%22", "%7B%22accessToken%22%3A%22"},
                      PreviewCase{std::string(200, 'x'), std::string(120, '*')},
                      // A token cut by the limit is still masked: masking happens before the cut.
                      PreviewCase{std::string(110, ' ') + kToken,
                                  std::string(110, ' ') + std::string(10, '*')},
                      PreviewCase{std::string(119, ' ') + "éé", std::string(119, ' ') + "é"}));

struct PageLoadCase {
  std::string url;
  bool sign_in_page;
  PageLoad::Kind kind;
  std::string fragment;
};

class PageLoadTest : public ::testing::TestWithParam<PageLoadCase> {};

TEST_P(PageLoadTest, TellsSignInPagesBlankPagesAndTheCallback) {
  const SignInHosts hosts{"members.example.test", "google.com"};
  const PageLoad load = classify_page_load(GetParam().url, hosts);
  EXPECT_EQ(load.sign_in_page, GetParam().sign_in_page) << GetParam().url;
  EXPECT_EQ(load.kind, GetParam().kind) << GetParam().url;
  EXPECT_EQ(load.fragment, GetParam().fragment) << GetParam().url;
}

using Kind = PageLoad::Kind;
INSTANTIATE_TEST_SUITE_P(
    Table, PageLoadTest,
    ::testing::Values(PageLoadCase{"https://accounts.google.com/o/oauth2/v2/auth?x=1", true, Kind::other, ""},
                      PageLoadCase{"https://www.google.com/", true, Kind::other, ""},
                      PageLoadCase{"https://google.com/", false, Kind::other, ""},
                      PageLoadCase{"https://notgoogle.com/", false, Kind::other, ""},
                      PageLoadCase{"https://google.com.evil.test/", false, Kind::other, ""},
                      PageLoadCase{"https://members.example.test:8445/auth-provider/login?provider=google",
                                   true, Kind::other, ""},
                      PageLoadCase{"https://MEMBERS.example.test/auth/callback/google?code=1", true,
                                   Kind::callback, ""},
                      PageLoadCase{"https://members.example.test/auth/callbacks", true, Kind::callback, ""},
                      PageLoadCase{"https://members.example.test/member", false, Kind::other, ""},
                      PageLoadCase{"https://other.example.test/auth/callback", false, Kind::other, ""},
                      PageLoadCase{"about:blank", false, Kind::blank, ""},
                      PageLoadCase{"about:blank#", false, Kind::blank, ""},
                      PageLoadCase{"about:blank#%7B%22a%22%7D", false, Kind::blank, "%7B%22a%22%7D"},
                      PageLoadCase{"about:blank#null", false, Kind::blank, "null"},
                      PageLoadCase{"corvella://app/index.html", false, Kind::other, ""},
                      PageLoadCase{"not a url", false, Kind::other, ""}));

}  // namespace
}  // namespace corvella::signin
