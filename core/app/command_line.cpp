// SPDX-License-Identifier: MIT
#include "app/command_line.h"

#include <charconv>

namespace corvella {

namespace {
constexpr std::string_view kTestPauseOption = "--test-pause-ms=";
}  // namespace

Result<CommandLine> parse_command_line(std::span<const std::string_view> args, bool automation_allowed) {
  CommandLine line;
  for (std::string_view arg : args) {
    if (arg == "--help" || arg == "-h") {
      line.help = true;
    } else if (arg == "--version") {
      line.version = true;
    } else if (arg == "--background") {
      line.background = true;
    } else if (arg == "--automation" && automation_allowed) {
      line.automation = true;
    } else if (arg.starts_with(kTestPauseOption) && automation_allowed) {
      const std::string_view digits = arg.substr(kTestPauseOption.size());
      long long ms = 0;
      const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), ms);
      if (digits.empty() || error != std::errc() || end != digits.data() + digits.size() || ms <= 0) {
        return fail_text("'" + std::string(arg) + "' needs a positive whole number of milliseconds");
      }
      line.test_pause_ms = ms;
    } else if (arg.starts_with("-")) {
      return fail_text("unknown option '" + std::string(arg) + "'");
    } else {
      return fail_text("unexpected argument '" + std::string(arg) + "'");
    }
  }
  return line;
}

std::string usage_text(std::string_view program, const AppIdentity& identity) {
  std::string text = "Usage: " + std::string(program) + " [--background]\n\n";
  text += std::string(identity.name) +
          " watches a folder of your cloud storage and downloads new files into a local folder.\n"
          "A second start shows the window of the one already running.\n\n"
          "Options:\n"
          "  --background  start without showing the window (when a tray icon can show it)\n"
          "  --version     print the version and exit\n"
          "  -h, --help    print this help and exit\n";
  return text;
}

}  // namespace corvella
