// SPDX-License-Identifier: MIT
#include "autostart/autostart.h"

#include <filesystem>
#include <fstream>

#include "platform/posix/files.h"
#include "platform/posix/temporaries.h"

namespace corvella {

std::string desktop_exec_argument(std::string_view argument) {
  static constexpr std::string_view kReserved = " \t\n\"'\\><~|&;$*?#()`";
  std::string quoted;
  const bool needs_quotes = argument.empty() || argument.find_first_of(kReserved) != std::string_view::npos;
  if (needs_quotes) quoted += '"';
  for (char c : argument) {
    if (needs_quotes && (c == '"' || c == '`' || c == '$' || c == '\\')) quoted += '\\';
    if (c == '%') quoted += '%';  // a lone % would be a field code
    quoted += c;
  }
  if (needs_quotes) quoted += '"';
  // The Exec value is itself a string value, whose own escape character is the backslash.
  std::string escaped;
  for (char c : quoted) {
    if (c == '\\') escaped += '\\';
    escaped += c;
  }
  return escaped;
}

namespace {

// A desktop entry's string value: one line, backslash as its escape character.
std::string desktop_string(std::string_view text) {
  std::string escaped;
  for (char c : text) {
    if (c == '\\')
      escaped += "\\\\";
    else if (c == '\n')
      escaped += "\\n";
    else if (c == '\r')
      escaped += "\\r";
    else if (c == '\t')
      escaped += "\\t";
    else
      escaped += c;
  }
  return escaped;
}

}  // namespace

std::string autostart_entry(const AutostartConfig& config) {
  std::string entry = "[Desktop Entry]\n";
  entry += "Type=Application\n";
  entry += "Name=" + config.app_name + "\n";
  entry += "Comment=Downloads new files of your cloud folder as they arrive\n";
  // Once the program is removed the session skips the entry instead of failing to start it.
  entry += "TryExec=" + desktop_string(config.executable) + "\n";
  entry += "Exec=" + desktop_exec_argument(config.executable) + " --background\n";
  entry += "Icon=" + config.identifier + "\n";
  entry += "Terminal=false\n";
  entry += "X-GNOME-Autostart-enabled=true\n";
  return entry;
}

std::string autostart_path(const AutostartConfig& config) {
  return config.dir + "/" + config.identifier + ".desktop";
}

bool autostart_enabled(const AutostartConfig& config) {
  std::ifstream file(autostart_path(config));
  if (!file) return false;
  // Session settings switch an entry off in place rather than removing it.
  for (std::string line; std::getline(file, line);) {
    if (line == "Hidden=true" || line == "X-GNOME-Autostart-enabled=false") return false;
  }
  return true;
}

Status set_autostart(const AutostartConfig& config, bool enabled) {
  // The user's configuration folder is theirs, wherever their own links put it; a link at the
  // autostart folder itself is not followed.
  const std::string own_root = std::filesystem::path(config.dir).parent_path().string();
  const std::string name = config.identifier + ".desktop";
  if (!enabled) {
    auto folder = platform::Folder::open_existing(config.dir, own_root);
    if (!folder) return {};  // no folder, no entry
    folder->remove_quietly(name);
    if (folder->exists(name)) return fail_text("cannot remove " + autostart_path(config));
    return folder->sync();
  }
  auto folder = platform::Folder::open_or_create(config.dir, own_root);
  if (!folder) return fail(folder.failure());
  const std::string temporary = platform::temporary_name_for(name);
  auto file = folder->create_fresh(temporary);
  if (!file) return fail(file.failure());
  Status written = file->write(autostart_entry(config));
  if (written) written = folder->put_in_place(*file, temporary, name);
  if (!written) folder->remove_quietly(temporary);
  return written;
}

void register_autostart_command(bridge::CommandRegistry& registry, AutostartConfig config) {
  registry.add_simple("start_at_login", [config](const bridge::Args& args) -> Result<bridge::Json> {
    auto enabled = args.optional_bool("enabled");
    if (!enabled.ok()) return fail(enabled.failure());
    if (enabled.value()) {
      if (auto set = set_autostart(config, *enabled.value()); !set) return fail(set.failure());
    }
    return bridge::Json(autostart_enabled(config));
  });
}

}  // namespace corvella
