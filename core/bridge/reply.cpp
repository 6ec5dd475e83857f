// SPDX-License-Identifier: MIT
#include "bridge/reply.h"

#include <atomic>

namespace corvella::bridge {

struct Reply::State {
  State(platform::Platform& target, platform::ReplyFn reply) : platform(target), fn(std::move(reply)) {}

  platform::Platform& platform;
  platform::ReplyFn fn;
  std::atomic<bool> answered{false};

  void deliver(Result<std::string> answer) {
    if (answered.exchange(true)) return;
    if (platform.on_main_thread()) {
      fn(std::move(answer));
      return;
    }
    platform.post_to_main(
        [fn = std::move(fn), answer = std::move(answer)]() mutable { fn(std::move(answer)); });
  }
};

Reply::Reply(platform::Platform& platform, platform::ReplyFn fn)
    : state_(std::make_shared<State>(platform, std::move(fn))) {}

void Reply::ok(const Json& value) const {
  // Invalid UTF-8 in a value must not throw across threads; replace it rather than lose the answer.
  state_->deliver(value.dump(-1, ' ', false, Json::error_handler_t::replace));
}

void Reply::error(std::string text) const {
  state_->deliver(fail(std::move(text)));
}

void Reply::finish(Result<Json> result) const {
  if (result.ok()) {
    ok(result.value());
  } else {
    error(result.error());
  }
}

}  // namespace corvella::bridge
