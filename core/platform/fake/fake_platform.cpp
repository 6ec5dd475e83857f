// SPDX-License-Identifier: MIT
#include "platform/fake/fake_platform.h"

#include <algorithm>

namespace corvella::platform {

Status FakePlatform::create_window(const WindowSpec& spec) {
  if (spec.label == failing_window) return fail("cannot create window " + spec.label);
  windows_created.push_back(spec);
  open_windows_.push_back(spec.label);
  return {};
}

bool FakePlatform::has_window(std::string_view label) const {
  return std::find(open_windows_.begin(), open_windows_.end(), label) != open_windows_.end();
}

std::vector<std::string> FakePlatform::bridge_windows() const {
  std::vector<std::string> labels;
  for (const auto& spec : windows_created) {
    if (spec.bridge && has_window(spec.label)) labels.push_back(spec.label);
  }
  return labels;
}

void FakePlatform::deliver_event(std::string_view label, std::string_view event,
                                 std::string_view payload_json) {
  std::lock_guard lock(mutex_);
  events_.push_back({std::string(label), std::string(event), std::string(payload_json)});
}

std::vector<FakePlatform::DeliveredEvent> FakePlatform::events() const {
  std::lock_guard lock(mutex_);
  return events_;
}

void FakePlatform::post_to_main(std::function<void()> task) {
  std::lock_guard lock(mutex_);
  posted_.push_back(std::move(task));
}

Result<int> FakePlatform::run_process(const std::string& program, const std::vector<std::string>& args) {
  processes_run.push_back({program, args});
  auto outcome = process_outcomes.find(program);
  if (outcome == process_outcomes.end()) return fail("No such file or directory (os error 2)");
  return outcome->second;
}

int FakePlatform::run() {
  run_pending();
  return exit_code.value_or(0);
}

void FakePlatform::quit(int code) {
  exit_code = code;
}

int FakePlatform::run_pending() {
  int ran = 0;
  for (;;) {
    std::function<void()> task;
    {
      std::lock_guard lock(mutex_);
      if (posted_.empty()) return ran;
      task = std::move(posted_.front());
      posted_.pop_front();
    }
    task();
    ++ran;
  }
}

FakePlatform::Answer FakePlatform::call(const CallOrigin& origin, std::string_view name,
                                        std::string_view args_json) {
  auto answer = std::make_shared<std::optional<Result<std::string>>>();
  call_handler_(origin, name, args_json, [answer](Result<std::string> reply) { *answer = std::move(reply); });
  return answer;
}

void FakePlatform::close_window(std::string_view label) {
  std::erase(open_windows_, std::string(label));
}

}  // namespace corvella::platform
