// SPDX-License-Identifier: MIT
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/platform.h"

namespace corvella::platform {

// Records what the core asked of the platform, so logic above it is tested without a display.
// The thread that creates it is its main thread; posted tasks run when the test calls run_pending().
class FakePlatform final : public Platform {
 public:
  struct DeliveredEvent {
    std::string label;
    std::string event;
    std::string payload_json;
  };
  struct ProcessRun {
    std::string program;
    std::vector<std::string> args;
  };

  void set_call_handler(CallHandler handler) override { call_handler_ = std::move(handler); }
  void set_resource_provider(ResourceProvider provider) override { resource_provider_ = std::move(provider); }

  Status create_window(const WindowSpec& spec) override;
  [[nodiscard]] bool has_window(std::string_view label) const override;
  [[nodiscard]] std::vector<std::string> bridge_windows() const override;
  void deliver_event(std::string_view label, std::string_view event, std::string_view payload_json) override;

  void post_to_main(std::function<void()> task) override;
  [[nodiscard]] bool on_main_thread() const override { return std::this_thread::get_id() == main_thread_; }

  Result<int> run_process(const std::string& program, const std::vector<std::string>& args) override;

  int run() override;
  void quit(int exit_code) override;

  // --- test side ---
  // Runs posted tasks until none is left; answers how many ran.
  int run_pending();
  // A call from a page, as the platform would pass it on. The answer is filled in when the reply
  // arrives, which for a worker command is after run_pending().
  using Answer = std::shared_ptr<std::optional<Result<std::string>>>;
  Answer call(const CallOrigin& origin, std::string_view name, std::string_view args_json);
  void close_window(std::string_view label);

  std::vector<WindowSpec> windows_created;
  std::vector<ProcessRun> processes_run;
  std::map<std::string, Result<int>> process_outcomes;  // by program; absent: "No such file or directory"
  std::string failing_window;                           // a label whose creation fails
  std::optional<int> exit_code;

  [[nodiscard]] std::vector<DeliveredEvent> events() const;
  [[nodiscard]] const ResourceProvider& resources() const { return resource_provider_; }

 private:
  std::thread::id main_thread_ = std::this_thread::get_id();
  CallHandler call_handler_;
  ResourceProvider resource_provider_;
  std::vector<std::string> open_windows_;
  mutable std::mutex mutex_;  // guards the two below; every other member is main-thread only
  std::deque<std::function<void()>> posted_;
  std::vector<DeliveredEvent> events_;
};

}  // namespace corvella::platform
