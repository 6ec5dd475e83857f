// SPDX-License-Identifier: MIT
#include "signin/sign_in_window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <mutex>

#include "platform/fake/fake_platform.h"
#include "signin/scripts.h"
#include "signin/signin_window_settings.h"

namespace corvella::signin {
namespace {

using bridge::Json;
using platform::FakePlatform;
using std::chrono::milliseconds;

constexpr const char* kApiOrigin = "https://members.example.test";
constexpr const char* kLoginPage = "https://members.example.test/auth-provider/login?provider=google";
constexpr const char* kCallbackPage = "https://members.example.test/auth/callback/google?code=1";

// The address the page script moves to once it has captured `message`, as encodeURIComponent
// writes it.
std::string captured_address(const Json& message, const std::string& origin = "https://www.example.test") {
  Json wrapper = Json::object();
  wrapper["data"] = message;
  wrapper["origin"] = origin;
  std::string encoded;
  for (unsigned char c : wrapper.dump()) {
    if (std::isalnum(c) != 0 ||
        std::string_view("-_.!~*'()").find(static_cast<char>(c)) != std::string_view::npos) {
      encoded.push_back(static_cast<char>(c));
    } else {
      static constexpr char kHex[] = "0123456789ABCDEF";
      encoded += {'%', kHex[c >> 4U], kHex[c & 15U]};
    }
  }
  return "about:blank#" + encoded;
}

Json signed_in() {
  return Json::parse(R"({"data":{"member":{"id":"mem_1"},"tokens":{"accessToken":"secret-token"}}})");
}

// The window on the fake platform, with the main window beside it, time moved by hand and the
// pause between navigations run when the test says.
class SignInWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::WindowSettings main;
    main.label = "main";
    main.bridge = true;
    ASSERT_TRUE(fake->create_window(main).ok());
    ASSERT_TRUE(fake->create_window(sign_in_window_settings()).ok());
    window = make_window();
  }
  // A pause still waiting holds the window, and the window the platform: let it run out so that
  // nothing of the test outlives it.
  void TearDown() override {
    window.reset();
    fake->advance(std::chrono::minutes(1));
  }
  std::shared_ptr<SignInWindow> make_window() {
    auto log = [this](const std::string& line) {
      std::lock_guard lock(log_mutex);
      lines.push_back(line);
    };
    return SignInWindow::create(
        {fake, events, log},
        {kSignInWindowLabel, kApiOrigin, {"members.example.test", "google.com"}, sign_in_window_settings()});
  }

  struct Answer {
    std::optional<Result<std::string>> value;
  };
  std::shared_ptr<Answer> open(const std::string& url) {
    auto answer = std::make_shared<Answer>();
    window->open(url, bridge::Reply(*fake, [answer](Result<std::string> result) { answer->value = result; }));
    fake->run_pending();
    return answer;
  }
  // Lets the pause between the two navigations pass.
  void end_pause() {
    const std::size_t before = fake->navigations.size();
    fake->advance(milliseconds(249));
    EXPECT_EQ(fake->navigations.size(), before) << "navigated before the pause was over";
    fake->advance(milliseconds(1));
  }
  // A sign-in attempt whose provider page has loaded.
  void start_attempt() {
    auto answer = open(kLoginPage);
    end_pause();
    ASSERT_TRUE(answer->value.has_value() && answer->value->ok());
    fake->evaluations.clear();  // the reset script
    fake->fire_page_load(kSignInWindowLabel, "about:blank");
    fake->fire_page_load(kSignInWindowLabel, kLoginPage);
  }
  // The probe looks at the page `delay` after its load, not before; answers whether it did.
  bool probe_after(milliseconds delay) {
    fake->advance(delay - milliseconds(1));
    if (!fake->evaluations.empty()) return false;
    fake->advance(milliseconds(1));
    return fake->evaluations.size() == 1;
  }

  std::vector<FakePlatform::DeliveredEvent> events_named(const std::string& name) const {
    std::vector<FakePlatform::DeliveredEvent> found;
    for (auto& event : fake->events()) {
      if (event.event == name) found.push_back(event);
    }
    return found;
  }
  bool logged(const std::string& line) {
    std::lock_guard lock(log_mutex);
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  }
  bool visible() const { return fake->window_states.at(kSignInWindowLabel).visible; }

  std::shared_ptr<FakePlatform> fake = std::make_shared<FakePlatform>();
  std::shared_ptr<bridge::EventBus> events = std::make_shared<bridge::EventBus>(fake);
  std::mutex log_mutex;
  std::vector<std::string> lines;
  std::shared_ptr<SignInWindow> window;
};

TEST_F(SignInWindowTest, OpenResetsThePageLoadsBlankThenAfterThePauseShowsTheAddressFocused) {
  auto answer = open(kLoginPage);
  EXPECT_TRUE(logged(std::string("[oauth] navigate to ") + kLoginPage));
  EXPECT_TRUE(window->flags().popup_resetting);
  EXPECT_FALSE(window->flags().login_flow_started);
  EXPECT_FALSE(window->flags().message_forwarded);
  ASSERT_EQ(fake->evaluations.size(), 1U);
  EXPECT_EQ(fake->evaluations.front().script, sign_in_reset_script());
  ASSERT_EQ(fake->navigations.size(), 1U);
  EXPECT_EQ(fake->navigations[0].url, "about:blank");
  EXPECT_FALSE(answer->value.has_value()) << "answers only after the second navigation";
  EXPECT_FALSE(visible());

  end_pause();
  ASSERT_EQ(fake->navigations.size(), 2U);
  EXPECT_EQ(fake->navigations[1].label, kSignInWindowLabel);
  EXPECT_EQ(fake->navigations[1].url, kLoginPage);
  EXPECT_TRUE(visible());
  EXPECT_EQ(fake->window_states.at(kSignInWindowLabel).focus_requests, 1);
  ASSERT_TRUE(answer->value.has_value());
  ASSERT_TRUE(answer->value->ok()) << answer->value->error();
  EXPECT_EQ(answer->value->value(), "null");
}

TEST_F(SignInWindowTest, OpenFailuresAnswerTheirTexts) {
  auto relative = open("/auth-provider/login");
  ASSERT_TRUE(relative->value.has_value());
  EXPECT_EQ(relative->value->error(), "Invalid sign-in URL: relative URL without a base");
  for (const char* address : {"http://members.example.test/auth-provider/login", "javascript:alert(1)",
                              "file:///etc/passwd", "data:text/html,<form>"}) {
    auto other = open(address);
    ASSERT_TRUE(other->value.has_value()) << address;
    EXPECT_EQ(other->value->error(), "Sign-in URL must use HTTPS") << address;
  }
  EXPECT_TRUE(fake->navigations.empty());
  EXPECT_FALSE(visible());

  fake->navigate_failure = plain_error("load refused");
  auto reset = open(kLoginPage);
  ASSERT_TRUE(reset->value.has_value());
  EXPECT_EQ(reset->value->error(), "Could not reset sign-in window: load refused");
  EXPECT_EQ(fake->timers_waiting(), 0U);

  fake->navigate_failure.reset();
  auto second = open(kLoginPage);
  fake->navigate_failure = plain_error("load refused");
  end_pause();
  ASSERT_TRUE(second->value.has_value());
  EXPECT_EQ(second->value->error(), "Could not navigate sign-in window: load refused");
  EXPECT_FALSE(visible());

  fake->close_window(kSignInWindowLabel);
  auto missing = open(kLoginPage);
  ASSERT_TRUE(missing->value.has_value());
  EXPECT_EQ(missing->value->error(), "Sign-in window is not ready. Quit and reopen the app.");
  EXPECT_TRUE(window->flags().popup_resetting) << "the flags stay as the start left them";
}

TEST_F(SignInWindowTest, FocusAndHide) {
  ASSERT_TRUE(window->focus().ok());
  EXPECT_TRUE(visible());
  ASSERT_TRUE(window->hide().ok());
  EXPECT_FALSE(visible());
  fake->close_window(kSignInWindowLabel);
  EXPECT_EQ(window->focus().error(), "Sign-in window is not ready.");
  EXPECT_TRUE(window->hide().ok()) << "a missing window is no error";
}

TEST_F(SignInWindowTest, TheBlankPageOfTheResetNeverCountsAsACompletion) {
  open(kLoginPage);
  // The previous attempt's result, still in the window while it resets.
  fake->fire_page_load(kSignInWindowLabel, captured_address(signed_in()));
  EXPECT_TRUE(logged("[oauth] ignoring completion while popup is resetting"));
  EXPECT_TRUE(events_named(kOAuthMessageEvent).empty());
  EXPECT_EQ(fake->timers_waiting(), 1U) << "the open's pause, and no probe";
}

TEST_F(SignInWindowTest, ACapturedResultIsForwardedOnceAlthoughFragmentAndProbeBothDeliverIt) {
  start_attempt();
  EXPECT_TRUE(window->flags().login_flow_started);
  EXPECT_FALSE(window->flags().popup_resetting);

  fake->fire_page_load(kSignInWindowLabel, kCallbackPage);
  const std::string captured = captured_address(signed_in(), "https://elsewhere.example.test");
  fake->fire_page_load(kSignInWindowLabel, captured);

  auto messages = events_named(kOAuthMessageEvent);
  ASSERT_EQ(messages.size(), 1U);
  EXPECT_EQ(messages[0].label, "main");
  // Whatever origin the page posted to, the event names the membership API's.
  EXPECT_EQ(
      Json::parse(messages[0].payload_json),
      Json::parse(R"({"data":{"data":{"member":{"id":"mem_1"},"tokens":{"accessToken":"secret-token"}}},)"
                  R"("origin":"https://members.example.test"})"));
  EXPECT_TRUE(logged("[oauth] forwarded login message to main window"));
  EXPECT_FALSE(visible());

  // The callback page's probe, 800 ms later, finds the same result in the blank page.
  ASSERT_TRUE(probe_after(milliseconds(800)));
  EXPECT_EQ(fake->evaluations.front().script, payload_probe_script());
  ASSERT_TRUE(fake->answer_evaluation(Json(captured.substr(captured.find('#') + 1)).dump()));
  EXPECT_TRUE(logged("[oauth] skipping duplicate forward to main window"));
  EXPECT_EQ(events_named(kOAuthMessageEvent).size(), 1U);
}

TEST_F(SignInWindowTest, AProbeReadsTheCapturedWrapperFromTheBlankPage) {
  start_attempt();
  fake->fire_page_load(kSignInWindowLabel, "about:blank");
  ASSERT_TRUE(probe_after(milliseconds(150)));
  Json wrapper = Json::object();
  wrapper["data"] = Json::parse(R"({"error":{"code":"no-account"}})");
  wrapper["origin"] = "https://www.example.test";
  fake->answer_evaluation(Json(wrapper.dump()).dump());

  auto messages = events_named(kOAuthMessageEvent);
  ASSERT_EQ(messages.size(), 1U);
  EXPECT_EQ(Json::parse(messages[0].payload_json)["data"], Json::parse(R"({"error":{"code":"no-account"}})"));
}

struct EmptyFragmentCase {
  const char* address;
  const char* probe_answer;
};

class EmptyResultTest : public SignInWindowTest, public ::testing::WithParamInterface<EmptyFragmentCase> {};

TEST_P(EmptyResultTest, IsNotForwardedAndTheBlankPageIsProbed) {
  start_attempt();
  fake->fire_page_load(kSignInWindowLabel, GetParam().address);
  ASSERT_TRUE(probe_after(milliseconds(150)));
  fake->answer_evaluation(std::string(GetParam().probe_answer));
  EXPECT_TRUE(logged("[oauth] completion page has no OAuth payload yet"));
  EXPECT_TRUE(events_named(kOAuthMessageEvent).empty());
  EXPECT_FALSE(window->flags().message_forwarded);
}

INSTANTIATE_TEST_SUITE_P(Table, EmptyResultTest,
                         ::testing::Values(EmptyFragmentCase{"about:blank", "\"null\""},
                                           EmptyFragmentCase{"about:blank#", "null"},
                                           EmptyFragmentCase{"about:blank#null", "\"null\""},
                                           EmptyFragmentCase{"about:blank#null", ""}));

TEST_F(SignInWindowTest, AFailedProbeEvaluationIsLoggedAsNoPayloadYet) {
  start_attempt();
  fake->fire_page_load(kSignInWindowLabel, "about:blank");
  ASSERT_TRUE(probe_after(milliseconds(150)));
  fake->answer_evaluation(fail_text("the page went away"));
  EXPECT_TRUE(logged("[oauth] completion page has no OAuth payload yet"));
}

TEST_F(SignInWindowTest, AProbeOfAnAttemptThatWasRestartedEndsWithoutLookingAtThePage) {
  start_attempt();
  fake->fire_page_load(kSignInWindowLabel, kCallbackPage);
  open(kLoginPage);  // a new attempt while the probe waits
  fake->advance(milliseconds(800));
  ASSERT_EQ(fake->evaluations.size(), 1U);
  EXPECT_EQ(fake->evaluations.front().script, sign_in_reset_script());
}

TEST_F(SignInWindowTest, AResultBeforeAnySignInPageLoadedIsIgnored) {
  // The window was never opened for a sign-in: a page posting a result to its opener is not one.
  fake->fire_page_load(kSignInWindowLabel, captured_address(signed_in()));
  EXPECT_TRUE(logged("[oauth] ignoring OAuth payload before login flow started"));
  EXPECT_TRUE(events_named(kOAuthMessageEvent).empty());
  EXPECT_FALSE(window->flags().message_forwarded);
}

TEST_F(SignInWindowTest, AFailedEmitLeavesTheResultUnclaimedForTheNextDelivery) {
  start_attempt();
  fake->close_window("main");
  const std::string captured = captured_address(signed_in());
  fake->fire_page_load(kSignInWindowLabel, captured);
  EXPECT_TRUE(logged("[oauth] emit to main failed: no window labelled main"));
  EXPECT_FALSE(window->flags().message_forwarded);
  EXPECT_TRUE(visible()) << "the window stays for the user to see";
}

TEST_F(SignInWindowTest, AnUnreadableResultIsLoggedWithItsTokenMasked) {
  start_attempt();
  const std::string token = "eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiJtZW1fMSJ9";
  // Cut short, so it is no JSON at all: the token is still in it.
  const std::string address = captured_address(signed_in()).substr(0, 60) + "%22" + token;
  fake->fire_page_load(kSignInWindowLabel, address);
  std::lock_guard lock(log_mutex);
  auto line = std::find_if(lines.begin(), lines.end(), [](const std::string& text) {
    return text.rfind("[oauth] completion payload is not valid OAuth JSON (preview: ", 0) == 0;
  });
  ASSERT_NE(line, lines.end());
  EXPECT_EQ(line->find(token.substr(0, 16)), std::string::npos) << *line;
  EXPECT_EQ(line->back(), ')');
}

TEST_F(SignInWindowTest, ClosingBeforeASignInPageLoadedSaysNothing) {
  open(kLoginPage);
  end_pause();
  fake->fire_page_load(kSignInWindowLabel, "about:blank");
  fake->request_close(kSignInWindowLabel);
  EXPECT_FALSE(visible());
  EXPECT_TRUE(fake->has_window(kSignInWindowLabel)) << "hidden, never destroyed";
  EXPECT_TRUE(events_named(kOAuthCancelledEvent).empty());
  EXPECT_FALSE(logged("[oauth] sign-in window closed before completion"));
}

TEST_F(SignInWindowTest, ClosingAfterASignInPageLoadedCancelsOnce) {
  start_attempt();
  fake->request_close(kSignInWindowLabel);
  auto cancelled = events_named(kOAuthCancelledEvent);
  ASSERT_EQ(cancelled.size(), 1U);
  EXPECT_EQ(cancelled[0].payload_json, "null");
  EXPECT_TRUE(logged("[oauth] sign-in window closed before completion"));
  EXPECT_FALSE(window->flags().login_flow_started);
  EXPECT_FALSE(window->flags().popup_resetting);
  EXPECT_FALSE(window->flags().message_forwarded);
  EXPECT_TRUE(fake->has_window(kSignInWindowLabel));

  ASSERT_TRUE(window->focus().ok());
  fake->request_close(kSignInWindowLabel);
  EXPECT_EQ(events_named(kOAuthCancelledEvent).size(), 1U);
}

TEST_F(SignInWindowTest, TheOfflinePagesCloseHidesTheWindowAndCancelsLikeTheCloseButton) {
  EXPECT_EQ(sign_in_window_settings().offline_page, "app:/signin-offline.html");
  start_attempt();
  ASSERT_TRUE(window->focus().ok());
  fake->fire_page_load(kSignInWindowLabel, "corvella://app/signin-offline.html?retry=https%3A%2F%2Fx%2F");
  EXPECT_TRUE(visible());
  EXPECT_TRUE(events_named(kOAuthCancelledEvent).empty());
  fake->fire_page_load(kSignInWindowLabel, "corvella://app/signin-offline.html?close");
  EXPECT_FALSE(visible());
  EXPECT_EQ(events_named(kOAuthCancelledEvent).size(), 1U);
}

TEST_F(SignInWindowTest, TheCancellationGoesToEveryListener) {
  platform::WindowSettings other;
  other.label = "other";
  other.bridge = true;
  ASSERT_TRUE(fake->create_window(other).ok());
  start_attempt();
  fake->request_close(kSignInWindowLabel);
  EXPECT_EQ(events_named(kOAuthCancelledEvent).size(), 2U);
}

}  // namespace
}  // namespace corvella::signin
