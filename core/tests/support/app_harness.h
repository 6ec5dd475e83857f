// SPDX-License-Identifier: MIT
#pragma once

#include <memory>
#include <string_view>

#include "app/application.h"
#include "bridge/reply.h"
#include "platform/fake/fake_platform.h"

namespace corvella::testing {

// The application as the program wires it, on the fake platform, called as the main page calls it.
struct AppHarness {
  // `prepare` adjusts the fake before the application is built from it.
  explicit AppHarness(const std::function<void(platform::FakePlatform&)>& prepare = {},
                      Application::Options options = {}) {
    if (prepare) prepare(*fake);
    app = std::make_unique<Application>(AppIdentity{}, fake, std::move(options));
  }

  // Calls and waits for the answer; a JSON value, or the error's message (the page gets the
  // message with its code and status as one JSON object).
  Result<bridge::Json> call(std::string_view name, const bridge::Json& args = bridge::Json::object()) {
    auto answer = start(name, args);
    fake->run_pending();
    if (!answer->has_value()) return fail_text("no answer yet");
    if (!answer->value().ok()) return fail_text(message_of(answer->value().error()));
    return bridge::Json::parse(answer->value().value());
  }

  // Calls without waiting: the answer is filled in when it comes.
  platform::FakePlatform::Answer start(std::string_view name,
                                       const bridge::Json& args = bridge::Json::object()) {
    return fake->call({"main", "corvella://app/index.html"}, name, args.dump());
  }

  static std::string message_of(const std::string& failure) {
    const auto decoded = bridge::Json::parse(failure, nullptr, /*allow_exceptions=*/false);
    if (!decoded.is_object() || !decoded.contains("message")) return failure;
    return decoded["message"].get<std::string>();
  }

  std::shared_ptr<platform::FakePlatform> fake = std::make_shared<platform::FakePlatform>();
  std::unique_ptr<Application> app;
};

}  // namespace corvella::testing
