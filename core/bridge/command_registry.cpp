// SPDX-License-Identifier: MIT
#include "bridge/command_registry.h"

#include <cassert>

#include "bridge/access.h"
#include "bridge/json_limits.h"

namespace corvella::bridge {

// Names are unique: the assert stops a second registration in debug builds, and emplace never
// replaces an existing row.
void CommandRegistry::add(CommandRow row) {
  assert(!rows_.contains(row.name) && "a command is registered once");
  // The key is copied out before the row is moved into the map, so it does not rely on reading a
  // moved-from name.
  std::string name = row.name;
  rows_.emplace(std::move(name), std::move(row));
}

// The command itself runs while its job is prepared, on the main thread, and the job only delivers
// the stored result; a failed run is finished through reply.finish, not reported as an argument
// error.
void CommandRegistry::add_simple(std::string name, std::function<Result<Json>(const Args& args)> run) {
  add(CommandRow{std::move(name), RunsOn::main_thread,
                 [run = std::move(run)](const Args& args) -> Result<Job> {
                   auto result = run(args);
                   return Job([result = std::move(result)](const Reply& reply) { reply.finish(result); });
                 }});
}

// Takes a string_view without building a std::string, the same lookup dispatch uses.
bool CommandRegistry::contains(std::string_view name) const {
  return rows_.find(name) != rows_.end();
}

std::vector<std::string> CommandRegistry::names() const {
  std::vector<std::string> names;
  names.reserve(rows_.size());
  // Names come back in the map's order.
  for (const auto& [name, row] : rows_) names.push_back(name);
  return names;
}

namespace {

Error invalid_args(std::string text) {
  return fail(ErrorCode::invalid_argument, std::move(text)).error;
}

}  // namespace

void CommandRegistry::dispatch(const platform::CallOrigin& origin, std::string_view name,
                               std::string_view args_json, platform::ReplyFn reply_fn) {
  // Every path below answers through this reply once, either with an error or by handing it to the
  // job.
  const Reply reply(platform_, std::move(reply_fn));
  // Refuse before looking the name up, so an ungranted caller learns nothing about what exists.
  if (!is_call_granted(origin)) {
    reply.error(plain_error("command `" + std::string(name) + "` is not allowed from this window"));
    return;
  }
  auto row = rows_.find(name);
  if (row == rows_.end()) {
    reply.error(plain_error("command `" + std::string(name) + "` not found"));
    return;
  }

  // Both checked on the text, before the parser or anything recursive sees it.
  if (args_json.size() > kMaxMessageBytes) {
    reply.error(invalid_args("invalid args for command `" + std::string(name) + "`: larger than " +
                             std::to_string(kMaxMessageBytes) + " bytes"));
    return;
  }
  if (nests_deeper_than(args_json, kMaxJsonNesting)) {
    reply.error(invalid_args("invalid args for command `" + std::string(name) + "`: nested deeper than " +
                             std::to_string(kMaxJsonNesting) + " levels"));
    return;
  }
  // An empty argument text reads as null and, like a literal null, becomes an empty object;
  // parsing without exceptions marks bad text as discarded instead of throwing.
  Json args = args_json.empty() ? Json(nullptr) : Json::parse(args_json, nullptr, /*allow_exceptions=*/false);
  if (args.is_discarded()) {
    reply.error(invalid_args("invalid args for command `" + std::string(name) + "`: not JSON"));
    return;
  }
  if (args.is_null()) args = Json::object();
  // Arrays, strings and numbers such as "[1]" or "5" are refused, since every command reads named
  // keys.
  if (!args.is_object()) {
    reply.error(
        invalid_args("invalid args for command `" + std::string(name) + "`: expected one JSON object"));
    return;
  }

  // Args keeps a reference to the local args value, so prepare must read every argument it needs
  // before returning; the job it yields cannot reach Args later.
  auto job = row->second.prepare(Args(args, name));
  if (!job.ok()) {
    reply.error(job.failure());
    return;
  }
  if (row->second.runs_on == RunsOn::main_thread) {
    job.value()(reply);
  } else {
    // Worker jobs take their own copy of reply, since dispatch returns before they run.
    workers_.submit([job = std::move(job.value()), reply] { job(reply); });
  }
}

}  // namespace corvella::bridge
