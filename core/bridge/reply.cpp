// SPDX-License-Identifier: MIT
#include "bridge/reply.h"

#include <atomic>
#include <cassert>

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

std::string failure_json(const Error& error) {
  Json out{{"message", error.message}, {"code", std::string(code_name(error.code))}};
  if (error.status) out["status"] = *error.status;
  return out.dump(-1, ' ', false, Json::error_handler_t::replace);
}

platform::ReplyFn with_coded_failures(platform::ReplyFn fn) {
  return [fn = std::move(fn)](Result<std::string> answer) {
    if (answer.ok()) {
      fn(std::move(answer));
    } else {
      fn(fail_text(failure_json(answer.failure())));
    }
  };
}

Reply::Reply(platform::Platform& platform, platform::ReplyFn fn)
    : state_(std::make_shared<State>(platform, std::move(fn))) {}

void Reply::ok(const Json& value) const {
  // Invalid UTF-8 in a value must not throw across threads; replace it rather than lose the answer.
  state_->deliver(value.dump(-1, ' ', false, Json::error_handler_t::replace));
}

void Reply::ok(const Json& object, std::string_view key, RawJson raw) const {
  assert(object.is_object());
  std::string head = object.dump(-1, ' ', false, Json::error_handler_t::replace);
  head.pop_back();  // the object's closing brace
  if (head.size() > 1) head += ',';
  head += Json(std::string(key)).dump();
  head += ':';
  // A large text already has room to spare at its end more often than not: the head is moved in
  // before it rather than the whole text copied after the head.
  std::string text = std::move(raw).release();
  text.insert(0, head);
  text += '}';
  state_->deliver(std::move(text));
}

void Reply::error(Error error) const {
  state_->deliver(fail(std::move(error)));
}

void Reply::finish(Result<Json> result) const {
  if (result.ok()) {
    ok(result.value());
  } else {
    error(result.failure());
  }
}

}  // namespace corvella::bridge
