// SPDX-License-Identifier: MIT
#pragma once

#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "bridge/raw_json.h"
#include "platform/platform.h"
#include "util/indexed_ordered_map.h"

namespace corvella::bridge {

// Keys keep the order they were given in; lookups are hashed.
using Json = nlohmann::basic_json<IndexedOrderedMap>;

// The answer to one call. Copies share one answer: the first of ok() or error() wins and the rest
// are ignored. Callable from any thread; the answer itself is always delivered on the main thread.
// A failure as the page receives it: {"message", "code", "status"}, the status only when there is one.
[[nodiscard]] std::string failure_json(const Error& error);

// Hands failures on to `fn` as failure_json() texts, for the page; answers pass unchanged.
[[nodiscard]] platform::ReplyFn with_coded_failures(platform::ReplyFn fn);

class Reply {
 public:
  Reply(platform::Platform& platform, platform::ReplyFn fn);

  void ok(const Json& value) const;
  // `object` with `raw` as one more member named `key`, written as it is.
  void ok(const Json& object, std::string_view key, RawJson raw) const;
  // Takes an Error, not a text, so that a failure passed on keeps its kind and status for the page.
  void error(Error error) const;
  void finish(Result<Json> result) const;

 private:
  struct State;
  std::shared_ptr<State> state_;
};

}  // namespace corvella::bridge
