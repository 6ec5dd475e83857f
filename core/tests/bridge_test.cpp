// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <thread>

#include "app/application.h"
#include "bridge/access.h"
#include "platform/fake/fake_platform.h"
#include "support/manual_clock.h"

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

TEST_P(AccessTest, OnlyTheMainWindowShowingTheEmbeddedPageIsGranted) {
  EXPECT_EQ(bridge::is_call_granted(GetParam().origin), GetParam().granted)
      << GetParam().origin.window_label << " " << GetParam().origin.page_url;
}

INSTANTIATE_TEST_SUITE_P(
    Table, AccessTest,
    ::testing::Values(AccessCase{{"main", "corvella://app/index.html"}, true},
                      AccessCase{{"main", "corvella://app/"}, true},
                      AccessCase{{"main", "corvella://app/index.html?x=1#y"}, true},
                      AccessCase{{"oauth-signin", "corvella://app/index.html"}, false},
                      AccessCase{{"oauth-signin", "https://accounts.google.com/"}, false},
                      AccessCase{{"main", "https://www.corvella.com/index.html"}, false},
                      AccessCase{{"main", "corvella://app.example.com/index.html"}, false},
                      AccessCase{{"main", "corvella://app@example.com/"}, false},
                      AccessCase{{"main", "corvella://appx/"}, false},
                      AccessCase{{"main", "corvella://app"}, false},
                      AccessCase{{"main", "about:blank"}, false}, AccessCase{{"main", ""}, false},
                      AccessCase{{"Main", "corvella://app/index.html"}, false}));

// The registry as the program wires it, on the fake platform.
class RegistryTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(app.setup().ok()); }
  void TearDown() override { clock->release_all(); }

  std::shared_ptr<FakePlatform> fake = std::make_shared<FakePlatform>();
  std::shared_ptr<testing::ManualClock> clock = std::make_shared<testing::ManualClock>();
  Application app{AppIdentity{}, fake, {.clock = clock, .workers = 2}};
};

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

TEST_F(RegistryTest, ARefusedCallerCannotTellWhichNamesExist) {
  auto known = fake->call({"main", "https://example.com/"}, "stop_watch_heartbeat", "{}");
  auto unknown = fake->call({"main", "https://example.com/"}, "no_such_command", "{}");
  EXPECT_EQ((*known)->error().find("not allowed") != std::string::npos,
            (*unknown)->error().find("not allowed") != std::string::npos);
}

TEST_F(RegistryTest, UnknownNamesAndMalformedArgumentsFailWithTheCommandsName) {
  auto unknown = fake->call(kMainPage, "format_disk", "{}");
  EXPECT_EQ((*unknown)->error(), "command `format_disk` not found");

  for (const char* args : {"[1,2]", "\"text\"", "42", "{not json"}) {
    auto answer = fake->call(kMainPage, "stop_watch_heartbeat", args);
    ASSERT_FALSE((*answer)->ok()) << args;
    EXPECT_NE((*answer)->error().find("stop_watch_heartbeat"), std::string::npos) << args;
  }
  // No arguments at all reads as an empty object.
  EXPECT_TRUE((*fake->call(kMainPage, "stop_watch_heartbeat", ""))->ok());
}

struct BadArgument {
  const char* command;
  const char* args;
  const char* argument;
};

class ArgumentErrorTest : public RegistryTest, public ::testing::WithParamInterface<BadArgument> {};

TEST_P(ArgumentErrorTest, NamesTheArgumentAndTheCommandAndChangesNothing) {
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

INSTANTIATE_TEST_SUITE_P(
    Table, ArgumentErrorTest,
    ::testing::Values(BadArgument{"start_watch_heartbeat", R"({"intervalMs":-1})", "intervalMs"},
                      BadArgument{"start_watch_heartbeat", R"({"intervalMs":2.5})", "intervalMs"},
                      BadArgument{"start_watch_heartbeat", R"({"intervalMs":"5000"})", "intervalMs"},
                      BadArgument{"start_watch_heartbeat", R"({"intervalMs":true})", "intervalMs"},
                      BadArgument{"start_watch_heartbeat", R"({"intervalMs":{}})", "intervalMs"},
                      BadArgument{"event.emit", R"({"payload":1})", "event"},
                      BadArgument{"event.emit", R"({"event":"x\"); alert(1); (\"","payload":1})", "event"}));

TEST_F(RegistryTest, HeartbeatsReachTheMainWindowOnTheMainThread) {
  std::size_t started = 0;
  for (const char* args : {R"({})", R"({"intervalMs":null})", R"({"intervalMs":0})"}) {
    ASSERT_TRUE((*fake->call(kMainPage, "start_watch_heartbeat", args))->ok()) << args;
    ASSERT_TRUE(clock->await_sleeps(++started)) << args;
  }
  EXPECT_EQ(clock->requested()[0], std::chrono::milliseconds(10000));
  EXPECT_EQ(clock->requested()[1], std::chrono::milliseconds(10000));
  EXPECT_EQ(clock->requested()[2], std::chrono::milliseconds(2000));

  // The beats were posted from the heartbeat threads; they arrive once the main loop runs.
  EXPECT_EQ(fake->run_pending(), 3);
  const auto events = fake->events();
  ASSERT_EQ(events.size(), 3U);
  for (const auto& event : events) {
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
  fake->close_window("main");
  EXPECT_EQ(fake->run_pending(), 1);
  EXPECT_EQ(fake->events().size(), 1U);
}

TEST_F(RegistryTest, WorkerCommandsRunOffTheMainThreadAndAnswerOnIt) {
  std::thread::id ran_on;
  app.registry().add(bridge::CommandRow{
      "slow_echo", bridge::RunsOn::worker_pool, [&](const bridge::Args& args) -> Result<bridge::Job> {
        auto text = args.required_string("text");
        if (!text.ok()) return fail(text.error());
        return bridge::Job([&, text = text.value()](const bridge::Reply& reply) {
          ran_on = std::this_thread::get_id();
          reply.ok(text);
          reply.error("a second answer is ignored");
        });
      }});

  // Arguments are read before the job is queued, so their error is immediate.
  auto bad = fake->call(kMainPage, "slow_echo", "{}");
  ASSERT_TRUE(bad->has_value());
  EXPECT_NE((*bad)->error().find("`text`"), std::string::npos);

  auto answer = fake->call(kMainPage, "slow_echo", R"({"text":"hello"})");
  for (int i = 0; i < 500 && !answer->has_value(); ++i) {
    fake->run_pending();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  ASSERT_TRUE(answer->has_value());
  EXPECT_EQ((*answer)->value(), "\"hello\"");
  EXPECT_NE(ran_on, std::this_thread::get_id());
  EXPECT_EQ(fake->run_pending(), 0);
}

}  // namespace
}  // namespace corvella
