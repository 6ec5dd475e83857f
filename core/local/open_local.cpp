// SPDX-License-Identifier: MIT
#include "local/open_local.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "download/local_path.h"
#include "platform/posix/process.h"

namespace corvella::local {

namespace {

// The path is validated first, then every link is resolved; `std::filesystem::canonical` fails
// when the path does not exist.
Result<std::filesystem::path> canonical(std::string_view text) {
  auto valid = download::validate_local_path(text);
  if (!valid.ok()) return fail(valid.failure());
  std::error_code error;
  auto resolved = std::filesystem::canonical(std::filesystem::path(valid.value()), error);
  if (error) return fail_text(platform::system_error_text(error.value()));
  return resolved;
}

}  // namespace

Result<std::string> resolve_inside(std::string_view root, std::string_view path) {
  // Both sides are resolved before comparison, so a link inside the root that points outside it
  // ends up outside and is refused.
  auto base = canonical(root);
  if (!base.ok()) return fail(base.failure());
  auto target = canonical(path);
  if (!target.ok()) return fail(target.failure());
  // Compared by whole components, so "/data/in" does not hold "/data/inbox".
  auto [base_end, target_at] =
      std::mismatch(base.value().begin(), base.value().end(), target.value().begin(), target.value().end());
  // If any component of the root is left unmatched, the target is outside. For example, a root of
  // /data/in against /data fails at "in", while a target equal to the root passes.
  if (base_end != base.value().end()) return fail_text("Path is outside the local folder");
  // The resolved target is returned, not the text that was given, so the desktop receives the path
  // that was checked.
  return target.value().string();
}

void register_open_local_commands(bridge::CommandRegistry& registry,
                                  const std::shared_ptr<platform::Platform>& platform) {
  using Action = Status (platform::Platform::*)(const std::string&);
  // `add` registers one command per Platform member. It captures the registry by reference, which
  // is used only while register_open_local_commands runs.
  auto add = [&registry, weak = std::weak_ptr(platform)](std::string name, Action action) {
    registry.add_simple(std::move(name), [weak, action](const bridge::Args& args) -> Result<bridge::Json> {
      auto path = args.required_string("path");
      if (!path.ok()) return fail(path.failure());
      auto root = args.required_string("root");
      if (!root.ok()) return fail(root.failure());
      // Paths are checked before the platform is locked, so a path outside the root fails the same
      // way whether or not the platform still exists.
      auto inside = resolve_inside(root.value(), path.value());
      if (!inside.ok()) return fail(inside.failure());
      auto live = weak.lock();
      if (!live) return fail_text("no platform");
      // Calls the chosen Platform member through the member pointer on the live platform.
      if (auto done = ((*live).*action)(inside.value()); !done) return fail(done.failure());
      return bridge::Json(nullptr);
    });
  };
  add("open_local_path", &platform::Platform::open_local_path);
  add("show_in_folder", &platform::Platform::show_in_folder);
}

}  // namespace corvella::local
