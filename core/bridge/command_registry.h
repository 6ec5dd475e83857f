// SPDX-License-Identifier: MIT
#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/args.h"
#include "bridge/reply.h"
#include "platform/platform.h"
#include "util/worker_pool.h"

namespace corvella::bridge {

// A command's own code, ready to run with its arguments already read.
using Job = std::function<void(const Reply& reply)>;
// Reads the arguments; runs on the main thread before the job, whatever thread the job runs on.
using Prepare = std::function<Result<Job>(const Args& args)>;

enum class RunsOn { main_thread, worker_pool };

struct CommandRow {
  std::string name;
  RunsOn runs_on = RunsOn::main_thread;
  Prepare prepare;
};

// One table of everything the page may call: the core's commands and the services' operations
// ("area.operation"). The access check and the argument reading happen here, once, before any row
// runs.
class CommandRegistry {
 public:
  CommandRegistry(platform::Platform& platform, WorkerPool& workers)
      : platform_(platform), workers_(workers) {}

  void add(CommandRow row);
  // A row whose job answers at once on the main thread.
  void add_simple(std::string name, std::function<Result<Json>(const Args& args)> run);

  [[nodiscard]] bool contains(std::string_view name) const;
  [[nodiscard]] std::vector<std::string> names() const;

  // The platform's call handler.
  void dispatch(const platform::CallOrigin& origin, std::string_view name, std::string_view args_json,
                platform::ReplyFn reply_fn);

 private:
  platform::Platform& platform_;
  WorkerPool& workers_;
  std::map<std::string, CommandRow, std::less<>> rows_;
};

}  // namespace corvella::bridge
