// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <thread>

#include "app/application.h"
#include "bridge/access.h"
#include "bridge/json_limits.h"
#include "bridge/raw_json.h"
#include "bridge/reply.h"
#include "platform/fake/fake_platform.h"

namespace corvella {
namespace {

using platform::CallOrigin;
using platform::FakePlatform;

const CallOrigin kMainPage{"main", "corvella://app/index.html"};

struct AccessCase {
  CallOrigin origin;
  bool granted;
};

class AccessTest : public ::testing::TestWithParam<AccessCase> {};

// Every granted row has the window label exactly "main", a page URL whose host is exactly "app"
// followed by a path, a document origin equal to kApp and top_frame true. Changing any one of
// these is refused. The failure message prints all four fields so the failing row can be found.
TEST_P(AccessTest, OnlyTheTopDocumentOfTheEmbeddedOriginInTheMainWindowIsGranted) {
  const auto& origin = GetParam().origin;
  EXPECT_EQ(bridge::is_call_granted(origin), GetParam().granted)
      << origin.window_label << " " << origin.page_url << " " << origin.document_origin << " "
      << origin.top_frame;
}

constexpr const char* kApp = "corvella://app";

// The first three rows show that the page URL may carry a path, a query or a fragment. The refused
// rows cover another window, a label that differs only in case, hosts that merely begin with "app"
// or carry user-info, a URL with no path, about:blank and an empty URL. The later rows keep the
// page URL right and vary only the document origin or top_frame.
INSTANTIATE_TEST_SUITE_P(
    Table, AccessTest,
    ::testing::Values(
        AccessCase{{"main", "corvella://app/index.html", kApp, true}, true},
        AccessCase{{"main", "corvella://app/", kApp, true}, true},
        AccessCase{{"main", "corvella://app/index.html?x=1#y", kApp, true}, true},
        AccessCase{{"oauth-signin", "corvella://app/index.html", kApp, true}, false},
        AccessCase{{"oauth-signin", "https://accounts.google.com/", "https://accounts.google.com", true},
                   false},
        AccessCase{{"main", "https://www.corvella.com/index.html", kApp, true}, false},
        AccessCase{{"main", "corvella://app.example.com/index.html", kApp, true}, false},
        AccessCase{{"main", "corvella://app@example.com/", kApp, true}, false},
        AccessCase{{"main", "corvella://appx/", kApp, true}, false},
        AccessCase{{"main", "corvella://app", kApp, true}, false},
        AccessCase{{"main", "about:blank", kApp, true}, false}, AccessCase{{"main", "", kApp, true}, false},
        AccessCase{{"Main", "corvella://app/index.html", kApp, true}, false},
        // A remote document still running while the view already names our page.
        AccessCase{{"main", "corvella://app/index.html", "http://127.0.0.1:8000", true}, false},
        AccessCase{{"main", "corvella://app/index.html", "null", true}, false},
        AccessCase{{"main", "corvella://app/index.html", "", true}, false},
        AccessCase{{"main", "corvella://app/index.html", "corvella://app.evil", true}, false},
        AccessCase{{"main", "corvella://app/index.html", "corvella://app/", true}, false},
        // A frame of our own origin inside the page.
        AccessCase{{"main", "corvella://app/index.html", kApp, false}, false}));

// One row: the text, the depth limit, and whether nests_deeper_than must report that the text goes
// past that limit.
struct NestingCase {
  std::string text;
  std::size_t limit;
  bool deeper;
};

class NestingTest : public ::testing::TestWithParam<NestingCase> {};

// Depth counts open arrays and objects outside string literals. A limit of 0 therefore refuses any
// container at all: "{}" has depth 1, which is more than 0. Scalars and empty text have depth 0.
TEST_P(NestingTest, CountsArraysAndObjectsButNotBracketsInStrings) {
  EXPECT_EQ(bridge::nests_deeper_than(GetParam().text, GetParam().limit), GetParam().deeper)
      << GetParam().text;
}

// Worked cases: {"a":[{}]} reaches depth 3 (object, array, object), so it is deeper than 2 but not
// deeper than 3. In "[[],[],[]]" each inner array closes before the next opens, so the depth stays
// at 2. In the last row the two openers still reach depth 2 after four stray closers, so stray
// closers do not cancel later openers.
INSTANTIATE_TEST_SUITE_P(
    Table, NestingTest,
    ::testing::Values(NestingCase{"", 0, false}, NestingCase{"1", 0, false}, NestingCase{"{}", 0, true},
                      NestingCase{"{}", 1, false}, NestingCase{R"({"a":[{}]})", 2, true},
                      NestingCase{R"({"a":[{}]})", 3, false},
                      NestingCase{"[[],[],[]]", 2, false},  // siblings do not add up
                      NestingCase{R"(["[[[", "{{"])", 1, false},
                      NestingCase{R"(["\"[[["])", 1, false},    // an escaped quote stays in the string
                      NestingCase{R"(["\\", [[]]])", 2, true},  // an escaped backslash ends nothing
                      NestingCase{"]]]][[", 1, true}));         // malformed: the parser refuses it later

// One row: a candidate text for RawJson::check and whether it must be accepted.
struct RawCase {
  std::string text;
  bool passes;
};

class RawJsonTest : public ::testing::TestWithParam<RawCase> {};

// What passes is written into a reply as it is, so nothing may pass that ends the member early,
// adds another, or that the page's JSON.parse reads differently or refuses (the whole reply lost).
TEST_P(RawJsonTest, OnlyOneWellFormedValueIsTakenAndItEndsInsideTheMemberItStandsFor) {
  // check takes text as a mutable lvalue. The copy in before lets the test show that a refused
  // text comes back unchanged and that an accepted one keeps the same content.
  std::string text = GetParam().text;
  const std::string before = text;
  auto raw = bridge::RawJson::check(text);
  ASSERT_EQ(raw.has_value(), GetParam().passes) << before;
  if (!raw) {
    EXPECT_EQ(text, before) << "a refused text is left to the caller as it was";
    return;
  }
  EXPECT_EQ(raw->text(), before);
  // The accepted value is spliced into a real reply as member "json", next to "status" and
  // "unchanged". The reply's callback stores the finished string in answer.
  std::string answer;
  FakePlatform fake;
  const bridge::Reply reply(fake, [&answer](Result<std::string> result) { answer = result.value(); });
  reply.ok(bridge::Json{{"status", 200}, {"unchanged", false}}, "json", std::move(*raw));
  // Passing false for allow_exceptions makes a parse error return a discarded value instead of
  // throwing, so the is_object assertion reports bad output.
  const auto parsed = nlohmann::json::parse(answer, nullptr, false);
  ASSERT_TRUE(parsed.is_object()) << answer;
  // Exactly three members must be present. A text that closed the member early and added keys
  // would raise this count or change "status".
  EXPECT_EQ(parsed.size(), 3U) << answer;
  EXPECT_EQ(parsed["status"], 200);
  // Parsing before on its own and comparing shows that the page reads the same value that was
  // checked.
  EXPECT_EQ(parsed["json"], nlohmann::json::parse(before));
}

// Accepted rows include surrounding space, tab, CR and LF, escapes, and bare literals. Refused
// rows include texts that would close the member and add others, trailing content, empty or blank
// input, trailing commas, single quotes, NaN, a number beyond double range, lone surrogate
// escapes, bytes that are not valid UTF-8, raw control characters, comments, and non-ASCII bytes
// before the value. The NUL row is built with an explicit length of 7 so that the NUL stays in the
// text. The last two rows set the limit: 64 nested arrays pass and 65 are refused.
INSTANTIATE_TEST_SUITE_P(
    Table, RawJsonTest,
    ::testing::Values(
        RawCase{R"([{"name":"a.pdf","size":3,"mode":420,"last_modified":"2026-12-01T10:00:00Z"}])", true},
        RawCase{" \t\r\n{\"a\":[1,-0.5e3,true,null]} \n", true},
        RawCase{"\"caf\xC3\xA9 \\u00e9\\ud83d\\ude00\"", true}, RawCase{"null", true}, RawCase{"[]", true},
        RawCase{"{}", true},
        // Ways out of the member, or texts JSON.parse reads otherwise or not at all.
        RawCase{R"(1],"status":0,"x":[1)", false}, RawCase{R"("a"},{"b":"c")", false},
        RawCase{R"({"a":1}})", false}, RawCase{"[] []", false}, RawCase{"[]x", false}, RawCase{"", false},
        RawCase{"  ", false}, RawCase{"[", false}, RawCase{"[1,]", false}, RawCase{"'a'", false},
        RawCase{"\xEF\xBB\xBF[]", false}, RawCase{"NaN", false}, RawCase{"[1e400]", false},
        RawCase{R"(["\ud800"])", false}, RawCase{R"(["\udc00x"])", false}, RawCase{"[\"\xFF\"]", false},
        RawCase{"[\"\xED\xA0\x80\"]", false}, RawCase{"[\"\xC0\xAF\"]", false},
        RawCase{std::string("[\"a\0b\"]", 7), false}, RawCase{"[\"a\x01\"]", false},
        RawCase{"[1] // more", false}, RawCase{"/* c */ []", false}, RawCase{"\xC2\xA0[]", false},
        RawCase{std::string(64, '[') + std::string(64, ']'), true},
        RawCase{std::string(65, '[') + std::string(65, ']'), false}));

// The registry as the program wires it, on the fake platform.
class RegistryTest : public ::testing::Test {
 protected:
  // An ASSERT in SetUp stops the test before its body if setup fails, so no call reaches an
  // unwired registry.
  void SetUp() override { ASSERT_TRUE(app.setup().ok()); }

  // The same fake is handed to the application, so the tests drive calls, time and pending work on
  // the platform that the registry is wired to.
  std::shared_ptr<FakePlatform> fake = std::make_shared<FakePlatform>();
  // Two pool workers let worker_pool commands run off the test thread.
  Application app{AppIdentity{}, fake, {.workers = 2}};
};

// Window label, page URL and top_frame all match the main page; only the document origin differs,
// and that alone causes the refusal. A heartbeat generation that stays at 0 shows the command
// never ran.
TEST_F(RegistryTest, ACallFromAForeignDocumentIsRefusedWhateverTheViewShows) {
  const CallOrigin remote{"main", "corvella://app/index.html", "https://attacker.example", true};
  // The refusal is already present when call returns, without run_pending.
  auto answer = fake->call(remote, "start_watch_heartbeat", "{}");
  ASSERT_TRUE(answer->has_value());
  EXPECT_NE((*answer)->error().find("not allowed"), std::string::npos);
  EXPECT_EQ(app.state().heartbeat->generation, 0U);
}

// Repeated refusals leave the heartbeat stopped at generation 0. They also queue nothing: after
// run_pending, no event has been emitted.
TEST_F(RegistryTest, ACallFromTheSignInWindowIsRefusedEveryTimeWithNoEffect) {
  for (int attempt = 0; attempt < 3; ++attempt) {
    auto answer = fake->call({"oauth-signin", "corvella://app/index.html"}, "start_watch_heartbeat", "{}");
    ASSERT_TRUE(answer->has_value());
    EXPECT_FALSE((*answer)->ok());
    EXPECT_NE((*answer)->error().find("not allowed"), std::string::npos);
  }
  EXPECT_FALSE(app.state().heartbeat->running);
  EXPECT_EQ(app.state().heartbeat->generation, 0U);
  fake->run_pending();
  EXPECT_TRUE(fake->events().empty());
}

// Either both answers mention "not allowed" or neither does. The access check therefore does not
// depend on whether the command name exists.
TEST_F(RegistryTest, ARefusedCallerCannotTellWhichNamesExist) {
  auto known = fake->call({"main", "https://example.com/"}, "stop_watch_heartbeat", "{}");
  auto unknown = fake->call({"main", "https://example.com/"}, "no_such_command", "{}");
  EXPECT_EQ((*known)->error().find("not allowed") != std::string::npos,
            (*unknown)->error().find("not allowed") != std::string::npos);
}

// The unknown-name error reaches the page as a JSON object string holding the message and the code
// "failed".
TEST_F(RegistryTest, UnknownNamesAndMalformedArgumentsFailWithTheCommandsName) {
  auto unknown = fake->call(kMainPage, "format_disk", "{}");
  // The page gets the message with its kind, as one JSON object.
  EXPECT_EQ((*unknown)->error(), R"({"message":"command `format_disk` not found","code":"failed"})");

  // Each of these is not a JSON object (an array, a string, a number, malformed text), and every
  // failure names the command.
  for (const char* args : {"[1,2]", "\"text\"", "42", "{not json"}) {
    auto answer = fake->call(kMainPage, "stop_watch_heartbeat", args);
    ASSERT_FALSE((*answer)->ok()) << args;
    EXPECT_NE((*answer)->error().find("stop_watch_heartbeat"), std::string::npos) << args;
  }
  // No arguments at all reads as an empty object.
  EXPECT_TRUE((*fake->call(kMainPage, "stop_watch_heartbeat", ""))->ok());
}

// Nested arrays inside the argument object: `levels` counts the object itself.
std::string nested_args(std::size_t levels) {
  // For levels = 3 this gives {"intervalMs":5000,"deep":[[]]}: the object plus two arrays make
  // depth 3. levels must be at least 1, because levels - 1 is unsigned.
  return R"({"intervalMs":5000,"deep":)" + std::string(levels - 1, '[') + std::string(levels - 1, ']') + "}";
}

TEST_F(RegistryTest, DeepOrLargeArgumentsAreRefusedNamingTheCommandAndTheNextCallIsAnswered) {
  struct Case {
    std::string args;
    const char* reason;
  };
  // The refusals are 65 levels, 100000 levels, and a string of kMaxMessageBytes characters plus
  // its wrapper, which exceeds the message size. The reason appears together with the command name
  // in backticks.
  const std::vector<Case> refused = {
      {nested_args(65), "nested deeper than 64 levels"},
      {nested_args(100'000), "nested deeper than 64 levels"},
      {R"({"a":")" + std::string(bridge::kMaxMessageBytes, 'x') + R"("})", "larger than"},
  };
  for (const auto& [args, reason] : refused) {
    auto answer = fake->call(kMainPage, "start_watch_heartbeat", args);
    ASSERT_TRUE(answer->has_value());
    ASSERT_FALSE((*answer)->ok());
    EXPECT_NE((*answer)->error().find("`start_watch_heartbeat`"), std::string::npos) << (*answer)->error();
    EXPECT_NE((*answer)->error().find(reason), std::string::npos) << (*answer)->error();
    // The generation stays at 0 after each refusal, so none of the refused calls started the
    // heartbeat.
    EXPECT_EQ(app.state().heartbeat->generation, 0U);
  }
  // Brackets inside strings are text, and 64 levels are still fine.
  EXPECT_TRUE(
      (*fake->call(kMainPage, "stop_watch_heartbeat", R"({"text":")" + std::string(1000, '[') + R"("})"))
          ->ok());
  // event.emit wraps the payload in its argument object, so 63 arrays inside it make 64 levels,
  // which is accepted.
  EXPECT_TRUE(
      (*fake->call(kMainPage, "event.emit",
                   R"({"event":"deep","payload":)" + std::string(63, '[') + std::string(63, ']') + "}"))
          ->ok());
  // This emit is the only event so far; the refused calls and the stop emitted nothing.
  ASSERT_EQ(fake->events().size(), 1U);
  // nested_args(64) sits exactly at the limit and is accepted.
  EXPECT_TRUE((*fake->call(kMainPage, "start_watch_heartbeat", nested_args(64)))->ok());
}

// {"event":"many","payload":{"0":0,"1":0,...}} with `keys` keys.
std::string many_keys_args(int keys) {
  // For keys = 2 this gives {"event":"many","payload":{"0":0,"1":0}}.
  std::string args = R"({"event":"many","payload":{)";
  // Only the first key gets no leading comma.
  for (int i = 0; i < keys; ++i) args += (i == 0 ? "\"" : ",\"") + std::to_string(i) + "\":0";
  return args + "}}";
}

// A linear lookup per key made these take minutes; the suite's time limit catches that, and
// bench/bridge times it.
TEST_F(RegistryTest, ObjectsOfVeryManyKeysAreRefusedBySizeOrReadInLinearTime) {
  // A million keys are refused under the message size limit, and the error names the command.
  auto refused = fake->call(kMainPage, "event.emit", many_keys_args(1'000'000));
  ASSERT_FALSE((*refused)->ok());
  EXPECT_NE((*refused)->error().find("`event.emit`: larger than"), std::string::npos) << (*refused)->error();

  // 200000 keys fit within the size limit and must be read without slowing per key.
  auto answer = fake->call(kMainPage, "event.emit", many_keys_args(200'000));
  ASSERT_TRUE((*answer)->ok()) << (*answer)->error();
  ASSERT_EQ(fake->events().size(), 1U);
  const auto payload = bridge::Json::parse(fake->events()[0].payload_json);
  ASSERT_EQ(payload.size(), 200'000U);
  // The first and last keys show that the payload keeps the order in which the keys were written.
  // A lexicographically sorted object would end with "99999", not "199999".
  EXPECT_EQ(payload.begin().key(), "0");
  EXPECT_EQ((--payload.end()).key(), "199999");
  EXPECT_EQ(payload.at("123456"), 0);
}

// One row: the command, its arguments, and the argument name that the error must mention.
struct BadArgument {
  const char* command;
  const char* args;
  const char* argument;
};

class ArgumentErrorTest : public RegistryTest, public ::testing::WithParamInterface<BadArgument> {};

TEST_P(ArgumentErrorTest, NamesTheArgumentAndTheCommandAndChangesNothing) {
  // A heartbeat runs first, so the test can show that a failed call neither stops it (running
  // stays true) nor restarts it (the generation is unchanged).
  ASSERT_TRUE((*fake->call(kMainPage, "start_watch_heartbeat", R"({"intervalMs":5000})"))->ok());
  const auto generation = app.state().heartbeat->generation.load();

  auto answer = fake->call(kMainPage, GetParam().command, GetParam().args);
  ASSERT_FALSE((*answer)->ok());
  const std::string& text = (*answer)->error();
  EXPECT_NE(text.find(GetParam().argument), std::string::npos) << text;
  EXPECT_NE(text.find(GetParam().command), std::string::npos) << text;
  EXPECT_TRUE(app.state().heartbeat->running);
  EXPECT_EQ(app.state().heartbeat->generation, generation);
}

// intervalMs is refused when it is negative, fractional, a string, a boolean or an object.
// event.emit without an event is refused. Paths with an embedded NUL are refused in notifications
// and dialogs. An event name containing quotes and parentheses is refused.
INSTANTIATE_TEST_SUITE_P(
    Table, ArgumentErrorTest,
    ::testing::Values(BadArgument{"start_watch_heartbeat", R"({"intervalMs":-1})", "intervalMs"},
                      BadArgument{"start_watch_heartbeat", R"({"intervalMs":2.5})", "intervalMs"},
                      BadArgument{"start_watch_heartbeat", R"({"intervalMs":"5000"})", "intervalMs"},
                      BadArgument{"start_watch_heartbeat", R"({"intervalMs":true})", "intervalMs"},
                      BadArgument{"start_watch_heartbeat", R"({"intervalMs":{}})", "intervalMs"},
                      BadArgument{"event.emit", R"({"payload":1})", "event"},
                      // A path the system would cut at its NUL names another place.
                      BadArgument{"notification.notify", R"({"title":"t","path":"/tmp/a\u0000b"})", "path"},
                      BadArgument{"dialog.open", R"({"defaultPath":"/tmp/a\u0000b"})", "defaultPath"},
                      BadArgument{"dialog.save", R"({"defaultPath":"/tmp/a\u0000b"})", "defaultPath"},
                      BadArgument{"event.emit", R"({"event":"x\"); alert(1); (\"","payload":1})", "event"}));

TEST_F(RegistryTest, HeartbeatsReachTheMainWindowAtOnceAndThenEveryInterval) {
  using std::chrono::milliseconds;
  struct Case {
    const char* args;
    milliseconds interval;
  };
  // Each start replaces the heartbeat before it: only the newest interval counts.
  for (const auto& [args, interval] :
       {Case{R"({})", milliseconds(10000)}, Case{R"({"intervalMs":null})", milliseconds(10000)},
        Case{R"({"intervalMs":0})", milliseconds(2000)}}) {
    // Each start emits one heartbeat as soon as pending work runs, then the next exactly one
    // interval later: none at interval minus 1 ms, the second at the interval itself. A missing or
    // null intervalMs gives 10000 ms; 0 gives 2000 ms.
    const std::size_t before = fake->events().size();
    ASSERT_TRUE((*fake->call(kMainPage, "start_watch_heartbeat", args))->ok()) << args;
    fake->run_pending();
    EXPECT_EQ(fake->events().size(), before + 1) << args;
    fake->advance(interval - milliseconds(1));
    EXPECT_EQ(fake->events().size(), before + 1) << args;
    fake->advance(milliseconds(1));
    EXPECT_EQ(fake->events().size(), before + 2) << args;
  }
  // After the stop, 60 s of fake time add no events, so stop cancels the newest timer.
  ASSERT_TRUE((*fake->call(kMainPage, "stop_watch_heartbeat", "{}"))->ok());
  const std::size_t stopped = fake->events().size();
  fake->advance(milliseconds(60000));
  EXPECT_EQ(fake->events().size(), stopped);

  // Every heartbeat went to the main window as watch-heartbeat with a null payload.
  for (const auto& event : fake->events()) {
    EXPECT_EQ(event.label, "main");
    EXPECT_EQ(event.event, "watch-heartbeat");
    EXPECT_EQ(event.payload_json, "null");
  }
}

TEST_F(RegistryTest, EventsReachOnlyOpenWindowsWithTheBridge) {
  ASSERT_TRUE((*fake->call(kMainPage, "event.emit", R"({"event":"demo-event","payload":{"n":1}})"))->ok());
  ASSERT_EQ(fake->events().size(), 1U);  // not the sign-in window
  EXPECT_EQ(fake->events()[0].label, "main");
  EXPECT_EQ(fake->events()[0].payload_json, R"({"n":1})");

  // Emitted from another thread while the window is open, delivered after it has closed.
  const bridge::EventBus bus(fake);
  std::thread([&] { bus.emit_all("late", nullptr); }).join();
  EXPECT_EQ(fake->events().size(), 1U);
  // Closing main before run_pending: the queued task still runs (run_pending returns 1), but no
  // window receives it.
  fake->close_window("main");
  EXPECT_EQ(fake->run_pending(), 1);
  EXPECT_EQ(fake->events().size(), 1U);
}

// The emit is queued and never run. Once the bus and the test's shared_ptr are gone, the weak_ptr
// expires, so the queued work holds no owning reference to the platform.
TEST(EventBusTest, AnEventStillQueuedAtTheEndDoesNotKeepThePlatformAlive) {
  auto fake = std::make_shared<FakePlatform>();
  const std::weak_ptr<FakePlatform> watched = fake;
  {
    const bridge::EventBus bus(fake);
    std::thread([&] { bus.emit_all("never-delivered", nullptr); }).join();
  }
  fake.reset();
  EXPECT_TRUE(watched.expired());
}

TEST_F(RegistryTest, WorkerCommandsRunOffTheMainThreadAndAnswerOnIt) {
  std::thread::id ran_on;
  // The row's function reads the arguments on the calling thread and returns a Job that a pool
  // worker runs with a Reply.
  app.registry().add(bridge::CommandRow{
      "slow_echo", bridge::RunsOn::worker_pool, [&](const bridge::Args& args) -> Result<bridge::Job> {
        auto text = args.required_string("text");
        if (!text.ok()) return fail(text.failure());
        // text is copied into the job; ran_on is captured by reference so the test can read which
        // thread ran it.
        return bridge::Job([&, text = text.value()](const bridge::Reply& reply) {
          ran_on = std::this_thread::get_id();
          reply.ok(text);
          // Only the first answer counts: the value below is the text "hello", and the error is
          // dropped.
          reply.error(plain_error("a second answer is ignored"));
        });
      }});

  // Arguments are read before the job is queued, so their error is immediate.
  auto bad = fake->call(kMainPage, "slow_echo", "{}");
  ASSERT_TRUE(bad->has_value());
  EXPECT_NE((*bad)->error().find("`text`"), std::string::npos);

  auto answer = fake->call(kMainPage, "slow_echo", R"({"text":"hello"})");
  // Polls at most 500 times with 2 ms sleeps, running pending main-thread work so the worker's
  // answer is delivered into answer.
  for (int i = 0; i < 500 && !answer->has_value(); ++i) {
    fake->run_pending();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  ASSERT_TRUE(answer->has_value());
  // The string answer arrives serialized as a JSON string, quotes included.
  EXPECT_EQ((*answer)->value(), "\"hello\"");
  EXPECT_NE(ran_on, std::this_thread::get_id());
  // Nothing is left queued: the ignored second answer did not schedule another delivery.
  EXPECT_EQ(fake->run_pending(), 0);
}

}  // namespace
}  // namespace corvella
