// SPDX-License-Identifier: MIT
#include "app/app_commands.h"

#include <algorithm>

namespace corvella {

namespace {
// Event names are lower-case words joined by hyphens in this program; allow a little more, as
// pages commonly do, but nothing that could mean something inside a script.
bool is_valid_event_name(std::string_view name) {
  // Accepts 1 to 128 characters, each an ASCII letter, digit, '-', '/', ':' or '_'; for example
  // "download-progress" passes, while "a b" fails on the space and an empty name fails.
  return !name.empty() && name.size() <= 128 && std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '/' || c == ':' || c == '_';
  });
}

// Passes any failure from required_string through unchanged, then adds the character check, so
// both event commands reject names the same way.
Result<std::string> read_event_name(const bridge::Args& args) {
  auto name = args.required_string("event");
  if (!name.ok()) return name;
  if (!is_valid_event_name(name.value())) {
    return args.invalid("event", "event names use only letters, digits, '-', '/', ':' and '_'");
  }
  return name;
}
}  // namespace

void register_app_services(bridge::CommandRegistry& registry, const AppIdentity& identity,
                           const std::shared_ptr<const bridge::EventBus>& events) {
  // Each app.* command copies its identity field into a std::string it owns, so the reply does not
  // depend on the identity's string views outliving the registry.
  registry.add_simple("app.getName",
                      [name = std::string(identity.name)](const bridge::Args&) -> Result<bridge::Json> {
                        return bridge::Json(name);
                      });
  registry.add_simple("app.getVersion",
                      [version = std::string(identity.version)](const bridge::Args&) -> Result<bridge::Json> {
                        return bridge::Json(version);
                      });
  registry.add_simple("app.getIdentifier",
                      [id = std::string(identity.identifier)](const bridge::Args&) -> Result<bridge::Json> {
                        return bridge::Json(id);
                      });

  // The name must be valid, but the payload need not be present: when required_value fails, null
  // is emitted instead and the call still succeeds with null.
  registry.add_simple("event.emit", [events](const bridge::Args& args) -> Result<bridge::Json> {
    auto name = read_event_name(args);
    if (!name.ok()) return fail(name.failure());
    auto payload = args.required_value("payload");
    events->emit_all(name.value(), payload.ok() ? payload.value() : bridge::Json(nullptr));
    return bridge::Json(nullptr);
  });
  registry.add_simple("event.emitTo", [events](const bridge::Args& args) -> Result<bridge::Json> {
    // The target is read before the event name, so a call missing both reports the target.
    auto target = args.required_string("target");
    if (!target.ok()) return fail(target.failure());
    auto name = read_event_name(args);
    if (!name.ok()) return fail(name.failure());
    auto payload = args.required_value("payload");
    events->emit_to(target.value(), name.value(), payload.ok() ? payload.value() : bridge::Json(nullptr));
    return bridge::Json(nullptr);
  });
}

}  // namespace corvella
